// Opening the port: a port that cannot be had shows the one error box, with
// the reason as its detail, and stays closed; a port that opens carries the
// line settings asked for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include "platform/serial/SerialDevice.h"
#include "platform/serial/SerialSpeed_posix.h"
#include "support/ChildProcess.h"
#include "support/MessageBoxRecorder.h"
#include "support/PtyPair.h"
#include "transactions/Serial.h"
#include "transactions/SerialOpenBox.h"

namespace {

TEST(SerialOpen, AMissingDeviceShowsTheBoxOnceAndStaysClosed)
{
    const std::vector<std::string> names = {"/dev/quorvane-no-such-port", "COM250", "no-such-dir/ttyX"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        MessageBoxRecorder boxes;
        SerialPort port;
        port.PortPath = SerialDevicePath(name);
        port.Open();
        EXPECT_FALSE(port.IsOpen);
        port.Close();
        port.Close();
        EXPECT_FALSE(port.IsOpen);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        ExpectNotAvailable(boxes.Boxes().front());
    }
}

TEST(SerialOpen, APortInUseIsRefusedUntilItsUserClosesIt)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.Ready());
    MessageBoxRecorder boxes;
    SerialPort first;
    first.PortPath = peer.Path();
    first.Open();
    ASSERT_TRUE(first.IsOpen);

    SerialPort second;
    second.PortPath = peer.Path();
    second.Open();
    EXPECT_FALSE(second.IsOpen);
    const std::vector<RecordedBox> shown = boxes.Take();
    ASSERT_EQ(shown.size(), 1u);
    ExpectNotAvailable(shown.front());
    second.Close();
    EXPECT_TRUE(first.IsOpen);

    first.Close();
    second.Open();
    EXPECT_TRUE(second.IsOpen);
    EXPECT_TRUE(boxes.Empty());
}

// ---------------------------------------------------------------------------
// Why a port did not open: real files, real processes, the real open path.

// A pseudo-terminal whose controlling side the test holds; nobody has the
// port side open until a row arranges it.
class FreePty {
public:
    FreePty()
    {
        Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (Master >= 0 && grantpt(Master) == 0 && unlockpt(Master) == 0) {
            char name[128] = {};
            if (ptsname_r(Master, name, sizeof name) == 0) Path = name;
        }
    }
    ~FreePty()
    {
        if (Master >= 0) close(Master);
    }
    FreePty(const FreePty&) = delete;
    FreePty& operator=(const FreePty&) = delete;
    std::string Path;

private:
    int Master = -1;
};

// Another process holding a device, as another Quorvane, ModemManager or
// brltty would: it goes by the given command name and keeps the device
// open with an advisory lock or with the terminal's exclusive mode until
// the object goes away.
class Holder : public NamedProcess {
public:
    enum class Hold { Lock, Exclusive };

    Holder(const std::string& path, const std::string& name, Hold hold)
        : NamedProcess(name, [path, hold] {
              const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
              return fd >= 0 &&
                     (hold == Hold::Lock ? flock(fd, LOCK_EX | LOCK_NB) == 0 : ioctl(fd, TIOCEXCL) == 0);
          })
    {
    }
};

// Opens the port as Connect does, in a child process that runs as user
// nobody with no extra groups; the box it showed, or none if the child
// could not run as nobody.
std::optional<RecordedBox> OpenAsNobody(const std::string& path)
{
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) return std::nullopt;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(1);
        const RecordedBox box = OpenAndTakeBox(path);
        const std::string message = box.Text + '\0' + box.Title + '\0' + box.Detail;
        const ssize_t size = static_cast<ssize_t>(message.size());
        const bool sent = write(out[1], message.data(), message.size()) == size;
        _exit(sent ? 0 : 1);
    }
    close(out[1]);
    std::string message;
    char chunk[4096];
    for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) {
        message.append(chunk, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    const std::size_t first = message.find('\0');
    const std::size_t second = message.find('\0', first + 1);
    return RecordedBox{message.substr(0, first), message.substr(first + 1, second - first - 1),
                       message.substr(second + 1)};
}

std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos;) {
        text.replace(at, what.size(), with);
        at = text.find(what, at + with.size());
    }
    return text;
}

// What a row sets up; the pty, its holder and the scratch files live as
// long as the row's check.
struct Scene {
    FreePty Pty;
    std::optional<Holder> HeldBy;
    TempDir Scratch;
    std::string Path;
};

enum class Opener { Test, Nobody };

struct ReasonCase {
    const char* Name;
    std::function<void(Scene&)> Arrange;
    Opener OpensAs;
    // Pieces the detail says; {path} is the device, {pid} the holder.
    std::vector<std::string> Says;
};

void OnPty(Scene& scene) { scene.Path = scene.Pty.Path; }
void HeldWith(Scene& scene, const char* name, Holder::Hold hold, mode_t mode)
{
    OnPty(scene);
    // Others may reach the device; only the holder keeps them out.
    chmod(scene.Path.c_str(), mode);
    scene.HeldBy.emplace(scene.Path, name, hold);
}

const std::vector<ReasonCase>& ReasonCases()
{
    static const std::vector<ReasonCase> cases = {
        {"AMissingDeviceNamesTheDevicesPresent",
         [](Scene& s) { s.Path = "/dev/quorvane-no-such-port"; }, Opener::Test,
         {"/dev/quorvane-no-such-port does not exist.\n", "erial device",
          "/dev/serial/by-id/ stays the same"}},
        {"AMissingBuiltInPortGoesByItsComName", [](Scene& s) { s.Path = SerialDevicePath("COM250"); },
         Opener::Test, {"COM250 (/dev/ttyS249) does not exist."}},
        {"ARegularFile",
         [](Scene& s) {
             s.Path = s.Scratch.Path("port");
             close(open(s.Path.c_str(), O_CREAT | O_WRONLY, 0666));
         },
         Opener::Test, {"{path} is not a serial device: it is a regular file."}},
        {"AFolder", [](Scene& s) { s.Path = s.Scratch.Path(""); }, Opener::Test,
         {"is not a serial device: it is a folder."}},
        {"ADeviceThatIsNoTerminal", [](Scene& s) { s.Path = "/dev/null"; }, Opener::Test,
         {"/dev/null is not a serial device: it is a character device that is no terminal."}},
        {"APtyLockedByAnotherProgram", [](Scene& s) { HeldWith(s, "pty-holder", Holder::Hold::Lock, 0620); },
         Opener::Test,
         {"{path} is in use by another program: pty-holder (process {pid}).\n",
          "Close it in the program that has it, then press Connect again."}},
        {"ModemManagerHoldsIt", [](Scene& s) { HeldWith(s, "ModemManager", Holder::Hold::Lock, 0620); },
         Opener::Test,
         {"in use by another program: ModemManager (process {pid}).\n", "sudo systemctl stop ModemManager",
          "sudo systemctl disable --now ModemManager"}},
        {"BrlttyHoldsIt", [](Scene& s) { HeldWith(s, "brltty", Holder::Hold::Lock, 0620); }, Opener::Test,
         {"in use by another program: brltty (process {pid}).\n", "sudo apt remove brltty",
          "plug the adapter in again"}},
        // Another user's lock is listed by the kernel for everyone.
        {"AnotherUsersLockIsNamed", [](Scene& s) { HeldWith(s, "ModemManager", Holder::Hold::Lock, 0666); },
         Opener::Nobody, {"in use by another program: ModemManager (process {pid}).\n", "systemctl stop"}},
        // Another user's open files are out of sight: the holder of the
        // exclusive mode cannot be named.
        {"AnotherUsersExclusivePortIsInUse",
         [](Scene& s) { HeldWith(s, "pty-holder", Holder::Hold::Exclusive, 0666); }, Opener::Nobody,
         {"{path} is in use by another program, which could not be named: it may run as another user.\n"}},
        {"NoPermission",
         [](Scene& s) {
             OnPty(s);
             const group* dialout = getgrnam("dialout");
             ASSERT_NE(dialout, nullptr);
             ASSERT_EQ(chown(s.Path.c_str(), 0, dialout->gr_gid), 0);
             ASSERT_EQ(chmod(s.Path.c_str(), 0660), 0);
         },
         Opener::Nobody,
         {"Permission denied: {path} (crw-rw---- root:dialout) may be opened by the members of group "
          "dialout. User nobody is not one of them.",
          "\n    sudo usermod -aG dialout nobody\n", "log out and in again"}},
    };
    return cases;
}

void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.Name; }

class SerialOpenReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(SerialOpenReason, TheBoxSaysWhyInItsDetail)
{
    const ReasonCase& c = GetParam();
    if (c.OpensAs == Opener::Nobody && geteuid() != 0) {
        GTEST_SKIP() << "only root can open the port as another user";
    }
    Scene scene;
    c.Arrange(scene);
    ASSERT_FALSE(scene.Path.empty());
    if (scene.HeldBy) {
        ASSERT_TRUE(scene.HeldBy->Ready());
    }

    const std::optional<RecordedBox> box =
        c.OpensAs == Opener::Test ? OpenAndTakeBox(scene.Path) : OpenAsNobody(scene.Path);
    ASSERT_TRUE(box.has_value());
    ExpectNotAvailable(*box);
    const std::string pid = scene.HeldBy ? std::to_string(scene.HeldBy->ProcessId()) : "";
    for (const std::string& piece : c.Says) {
        const std::string said = Replaced(Replaced(piece, "{path}", scene.Path), "{pid}", pid);
        EXPECT_NE(box->Detail.find(said), std::string::npos) << "detail:\n" << box->Detail;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SerialOpenReason, testing::ValuesIn(ReasonCases()),
                         [](const testing::TestParamInfo<ReasonCase>& info) { return info.param.Name; });

struct LineCase {
    std::uint8_t SpeedIndex;
    std::uint32_t Baud;
    std::uint8_t Parity;
    std::uint8_t StopBits;
    std::uint8_t Flow;
};

class SerialLineSettingsTest : public testing::TestWithParam<LineCase> {};

// A pty keeps the speed and stop bits it is given (it forces 8 bits and no
// parity enable itself), and whatever it cannot take must not fail the open.
TEST_P(SerialLineSettingsTest, OpensRawWithTheSpeedAndStopBits)
{
    const LineCase& c = GetParam();
    PtyPeer peer;
    ASSERT_TRUE(peer.Ready());
    MessageBoxRecorder boxes;
    SerialPort port;
    port.PortPath = peer.Path();
    SetLineFromLists(port, c.SpeedIndex, c.Parity, c.StopBits, c.Flow);
    port.Open();
    ASSERT_TRUE(port.IsOpen);
    EXPECT_TRUE(boxes.Empty());

    std::uint32_t baud = 0;
    ASSERT_TRUE(GetSerialLineSpeed(peer.TerminalFd(), baud));
    EXPECT_EQ(baud, c.Baud);
    termios t{};
    ASSERT_EQ(tcgetattr(peer.TerminalFd(), &t), 0);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.StopBits == 1 || c.StopBits == 2) << "1.5 stop bits send two";
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.Parity == 1);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << "output is never held on CTS";
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INPCK), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialLineSettingsTest,
    testing::Values(LineCase{0, 300, 0, 0, 0}, LineCase{5, 9600, 2, 0, 0},
                    LineCase{6, 14400, 1, 2, 1}, LineCase{10, 115200, 0, 1, 2},
                    LineCase{11, 128000, 2, 2, 255}, LineCase{12, 256000, 1, 0, 0},
                    LineCase{255, 9600, 3, 3, 7}));

}  // namespace
