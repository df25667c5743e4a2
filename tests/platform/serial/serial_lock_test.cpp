// Serial lock files, on real files in a lock folder the test chooses and a
// pseudo-terminal as the port: a running holder keeps the port (named in
// the box's details), a stale or long-broken file is taken over, the
// port's own file is there while it is open and gone after closing, after
// exit and after a signal that ends the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <vector>

#include "platform/serial/SerialDevice.h"
#include "platform/serial/SerialLock.h"
#include "support/ChildProcess.h"
#include "support/MessageBoxRecorder.h"
#include "support/PtyPair.h"
#include "transactions/Serial.h"

namespace {

void Write(const std::string& file, const std::string& text, std::time_t ageSeconds = 0)
{
    std::ofstream(file, std::ios::binary) << text;
    if (ageSeconds > 0) {
        const timespec when[2] = {{std::time(nullptr) - ageSeconds, 0}, {std::time(nullptr) - ageSeconds, 0}};
        utimensat(AT_FDCWD, file.c_str(), when, 0);
    }
}

// The usual form: ten characters, right-aligned, and a newline.
std::string LockText(long pid)
{
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

// The id of a process that has ended.
pid_t EndedProcessId()
{
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// A lock folder of the test's own and a free port on a pty.
class SerialLockFiles : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Port.Ready());
        ASSERT_EQ(mkdir(Folder.c_str(), 0755), 0);
        SetSerialLockFolder(Folder);
        char* real = realpath(Port.Path().c_str(), nullptr);
        ASSERT_NE(real, nullptr);
        const std::string device = real;
        std::free(real);
        LockFile = Folder + "/LCK.." + device.substr(device.rfind('/') + 1);
    }
    void TearDown() override { SetSerialLockFolder("/var/lock"); }

    // Opens the port as the poller does; the box it showed, if any.
    std::vector<RecordedBox> OpenPort(SerialPort& port)
    {
        MessageBoxRecorder boxes;
        port.PortPath = Port.Path();
        port.Open();
        return boxes.Take();
    }

    void ExpectOursWhileOpenAndGoneAfterClose()
    {
        SerialPort port;
        EXPECT_TRUE(OpenPort(port).empty());
        ASSERT_TRUE(port.IsOpen);
        EXPECT_EQ(FileText(LockFile), LockText(getpid()));
        port.Close();
        EXPECT_FALSE(PathExists(LockFile));
    }

    TempDir Scratch;
    const std::string Folder = Scratch.Path("lock");
    PtyPeer Port;
    std::string LockFile;
};

TEST_F(SerialLockFiles, AnOpenPortHoldsItsLockFileUntilClosed) { ExpectOursWhileOpenAndGoneAfterClose(); }

// Every name of the device meets the same lock file.
TEST_F(SerialLockFiles, ALinkToTheDeviceMarksTheDeviceItself)
{
    const std::string link = Scratch.Path("by-id-link");
    ASSERT_EQ(symlink(Port.Path().c_str(), link.c_str()), 0);
    SerialDevice device;
    ASSERT_TRUE(device.Open(link, SerialLineSettings{}));
    EXPECT_EQ(FileText(LockFile), LockText(getpid()));
    device.Close();
    EXPECT_FALSE(PathExists(LockFile));
}

struct HolderCase {
    const char* Name;
    const char* ProcessName;
    std::function<std::string(long pid)> Content;
    std::vector<std::string> Says;  // {file}: the lock file, {pid}: the holder
};

void PrintTo(const HolderCase& c, std::ostream* out) { *out << c.Name; }

class SerialLockHolder : public SerialLockFiles, public testing::WithParamInterface<HolderCase> {};

std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

// A running process's lock file keeps the port: the usual box, the holder
// named in its details, and the file left as it was.
TEST_P(SerialLockHolder, KeepsThePortAndIsNamed)
{
    const HolderCase& c = GetParam();
    NamedProcess holder(c.ProcessName);
    ASSERT_TRUE(holder.Ready());
    const std::string content = c.Content(holder.ProcessId());
    Write(LockFile, content);

    SerialPort port;
    const std::vector<RecordedBox> boxes = OpenPort(port);
    EXPECT_FALSE(port.IsOpen);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, " The selected port is not available");
    EXPECT_EQ(boxes[0].Title, "Error !");
    for (const std::string& piece : c.Says) {
        const std::string said =
            Replaced(Replaced(piece, "{file}", LockFile), "{pid}", std::to_string(holder.ProcessId()));
        EXPECT_NE(boxes[0].Detail.find(said), std::string::npos) << "missing \"" << said << "\" in:\n"
                                                                 << boxes[0].Detail;
    }
    EXPECT_EQ(FileText(LockFile), content);
    port.Close();
    EXPECT_EQ(FileText(LockFile), content);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialLockHolder,
    testing::Values(
        HolderCase{"TenCharactersAndANewline", "minicom", LockText,
                   {"is in use by another program: minicom (process {pid}) holds its lock file {file}.\n",
                    "Close it in the program that has it, then press Connect again.", "    sudo rm {file}"}},
        HolderCase{"APlainNumber", "ModemManager", [](long pid) { return std::to_string(pid); },
                   {"ModemManager (process {pid}) holds its lock file {file}", "sudo systemctl stop ModemManager"}},
        HolderCase{"AnotherQuorvane", "quorvane", [](long pid) { return " " + std::to_string(pid) + "\r\n"; },
                   {"quorvane (process {pid})", "press Disconnect there first"}}),
    [](const testing::TestParamInfo<HolderCase>& info) { return info.param.Name; });

// A lock file whose process is gone, or that names no process and was
// left behind long ago, is stale: taken over, and removed on close.
struct StaleCase {
    const char* Name;
    std::function<std::string()> Content;
};

void PrintTo(const StaleCase& c, std::ostream* out) { *out << c.Name; }

class SerialLockStale : public SerialLockFiles, public testing::WithParamInterface<StaleCase> {};

TEST_P(SerialLockStale, IsTakenOver)
{
    Write(LockFile, GetParam().Content(), 60);
    ExpectOursWhileOpenAndGoneAfterClose();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialLockStale,
    testing::Values(StaleCase{"ItsProcessEnded", [] { return LockText(EndedProcessId()); }},
                    StaleCase{"Empty", [] { return std::string(); }},
                    StaleCase{"Words", [] { return std::string("locked by minicom\n"); }},
                    StaleCase{"DigitsAndLetters", [] { return std::string("12ab\n"); }},
                    StaleCase{"Negative", [] { return std::string("-5\n"); }},
                    StaleCase{"Zero", [] { return LockText(0); }},
                    StaleCase{"TooLargeForAProcessId", [] { return std::string("99999999999999\n"); }},
                    StaleCase{"TwoNumbers", [] { return std::string("12 34\n"); }}),
    [](const testing::TestParamInfo<StaleCase>& info) { return info.param.Name; });

// A file that names nobody yet but was made moments ago is another
// program's, still writing its process id into it.
TEST_F(SerialLockFiles, AFreshFileWithoutAProcessIdKeepsThePort)
{
    Write(LockFile, "");
    SerialPort port;
    const std::vector<RecordedBox> boxes = OpenPort(port);
    EXPECT_FALSE(port.IsOpen);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Detail.find("is being taken by another program: its lock file " + LockFile +
                                   " was made moments ago and names no process yet."),
              std::string::npos)
        << boxes[0].Detail;
    EXPECT_EQ(FileText(LockFile), "");
}

// A second port of this process on the same device is refused by the
// device, and the first one's lock file stays until the first closes.
TEST_F(SerialLockFiles, ASecondOpenInThisProcessLeavesTheFirstOnesFile)
{
    SerialPort first;
    ASSERT_TRUE(OpenPort(first).empty());
    SerialPort second;
    const std::vector<RecordedBox> boxes = OpenPort(second);
    EXPECT_FALSE(second.IsOpen);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Detail.find("is in use by another program"), std::string::npos) << boxes[0].Detail;
    second.Close();
    EXPECT_EQ(FileText(LockFile), LockText(getpid()));
    first.Close();
    EXPECT_FALSE(PathExists(LockFile));
}

// Two programs find the same stale lock file at once: both judge it stale,
// and each would remove it and make its own. Round after round, exactly
// one of them is given the port, and the file names that one. Each program
// is a child process that takes the lock as the port's open does.
class Racer {
public:
    // go: the pipe whose closing starts the race.
    Racer(const std::string& device, const int go[2])
    {
        int result[2], end[2];
        if (pipe2(result, O_CLOEXEC) != 0 || pipe2(end, O_CLOEXEC) != 0) return;
        Pid = fork();
        if (Pid == 0) {
            close(result[0]);
            close(end[1]);
            close(go[1]);
            char sink;
            (void)!read(go[0], &sink, 1);  // all start together when go closes
            SerialLock lock;
            const char won = lock.Take(device) ? 'W' : 'L';
            (void)!write(result[1], &won, 1);
            while (read(end[0], &sink, 1) > 0) {
            }
            lock.Release();
            _exit(0);
        }
        close(result[1]);
        close(end[0]);
        Result = result[0];
        End = end[1];
    }
    // 'W' when it was given the port, 'L' when not.
    char Outcome() const
    {
        char outcome = '?';
        return read(Result, &outcome, 1) == 1 ? outcome : '?';
    }
    long ProcessId() const { return Pid; }
    ~Racer()
    {
        close(End);
        close(Result);
        if (Pid > 0) waitpid(Pid, nullptr, 0);
    }

private:
    pid_t Pid = -1;
    int Result = -1;
    int End = -1;
};

TEST_F(SerialLockFiles, TwoProgramsRacingForOneStaleFileAreNeverBothGivenThePort)
{
    constexpr int Rounds = 400;
    std::vector<std::string> wrong;
    for (int round = 0; round < Rounds; ++round) {
        Write(LockFile, LockText(EndedProcessId()), 60);
        int go[2];
        ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
        std::fflush(nullptr);
        Racer first(Port.Path(), go);
        Racer second(Port.Path(), go);
        close(go[0]);
        close(go[1]);
        const char a = first.Outcome();
        const char b = second.Outcome();
        const std::string file = FileText(LockFile);
        const long winner = a == 'W' ? first.ProcessId() : second.ProcessId();
        if ((a == 'W') == (b == 'W') || file != LockText(winner)) {
            wrong.push_back("round " + std::to_string(round) + ": " + a + b + ", file \"" + file + "\"");
        }
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << Rounds << " rounds went wrong:\n"
                               << testing::PrintToString(wrong);
}

// A link planted at the lock file's name is never followed: what it leads
// to is not read as a lock file, not removed and not written. The link
// itself counts as a lock file that names no process: held while young,
// stale (and removed) when old.
struct PlantedCase {
    const char* Name;
    const char* Target;  // in the scratch folder; "" for none
    std::string Content;  // of the target; empty: no target made
    std::time_t LinkAge;  // seconds
    bool PortTaken;
};

void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.Name; }

class SerialLockPlantedLink : public SerialLockFiles, public testing::WithParamInterface<PlantedCase> {};

TEST_P(SerialLockPlantedLink, IsNeverFollowed)
{
    const PlantedCase& c = GetParam();
    const std::string target = Scratch.Path(c.Target);
    if (!c.Content.empty()) Write(target, c.Content);
    ASSERT_EQ(symlink(target.c_str(), LockFile.c_str()), 0);
    const timespec when[2] = {{std::time(nullptr) - c.LinkAge, 0}, {std::time(nullptr) - c.LinkAge, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, LockFile.c_str(), when, AT_SYMLINK_NOFOLLOW), 0);

    SerialPort port;
    const std::vector<RecordedBox> boxes = OpenPort(port);
    EXPECT_EQ(port.IsOpen, c.PortTaken);
    struct stat file {};
    ASSERT_EQ(lstat(LockFile.c_str(), &file), 0);
    if (c.PortTaken) {
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(S_ISREG(file.st_mode)) << "the port's own lock file is a plain file";
        EXPECT_EQ(FileText(LockFile), LockText(getpid()));
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].Detail.find("names no process yet"), std::string::npos) << boxes[0].Detail;
        EXPECT_TRUE(S_ISLNK(file.st_mode)) << "a young link stays";
    }
    port.Close();
    if (c.Content.empty()) {
        EXPECT_FALSE(PathExists(target)) << "nothing is made where the link leads";
    } else {
        EXPECT_EQ(FileText(target), c.Content) << "what the link leads to stays as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialLockPlantedLink,
    testing::Values(PlantedCase{"ToARunningProcessesFileYoung", "other-lock", LockText(1), 0, false},
                    PlantedCase{"ToARunningProcessesFileOld", "other-lock", LockText(1), 60, true},
                    PlantedCase{"ToAFileOfValue", "precious", "keep me\n", 60, true},
                    PlantedCase{"ToNothingYoung", "victim", "", 0, false},
                    PlantedCase{"ToNothingOld", "victim", "", 60, true}),
    [](const testing::TestParamInfo<PlantedCase>& info) { return info.param.Name; });

// Where no lock file can be made, the port opens all the same, and no box
// says anything about it.
TEST_F(SerialLockFiles, WithoutAUsableFolderThePortOpensUnmarked)
{
    for (const std::string& folder : {Scratch.Path("missing"), std::string("/proc/self")}) {
        SCOPED_TRACE(folder);
        SetSerialLockFolder(folder);
        SerialPort port;
        EXPECT_TRUE(OpenPort(port).empty());
        EXPECT_TRUE(port.IsOpen);
        port.Close();
    }
    EXPECT_FALSE(PathExists(Scratch.Path("missing")));
}

// The program ends without closing the port: by exit, or by a signal that
// ends it. The lock file goes with it, and a signal still ends it as the
// signal says. The program is a child process that opens the port.
class SerialLockAtTheEnd : public SerialLockFiles, public testing::WithParamInterface<int> {};

TEST_P(SerialLockAtTheEnd, TheLockFileGoesWithTheProgram)
{
    const int signal = GetParam();
    int ready[2], end[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(end, O_CLOEXEC), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        close(end[1]);
        // Whatever the test runner ignores, the program here ends by the
        // signal, as one started from a terminal would.
        if (signal != 0) std::signal(signal, SIG_DFL);
        static SerialDevice device;  // never closed
        if (!device.Open(Port.Path(), SerialLineSettings{})) _exit(3);
        (void)!write(ready[1], "r", 1);
        // Until the signal comes, or the test lets it exit.
        char sink;
        while (read(end[0], &sink, 1) > 0) {
        }
        std::exit(signal == 0 ? 0 : 4);
    }
    close(ready[1]);
    close(end[0]);
    char word = 0;
    const bool opened = read(ready[0], &word, 1) == 1;
    close(ready[0]);
    if (opened) {
        EXPECT_EQ(FileText(LockFile), LockText(child));
        if (signal != 0) kill(child, signal);
    }
    int status = 0;
    if (signal == 0 || !opened) close(end[1]);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (signal != 0 && opened) close(end[1]);
    ASSERT_TRUE(opened);
    if (signal == 0) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
    }
    EXPECT_FALSE(PathExists(LockFile));
}

INSTANTIATE_TEST_SUITE_P(Ends, SerialLockAtTheEnd, testing::Values(0, SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("Exit") : std::string(sigabbrev_np(info.param));
                         });

}  // namespace
