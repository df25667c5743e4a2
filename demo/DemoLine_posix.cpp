#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DemoLine.h"
#include "DemoServer.h"
#include "DemoSystem.h"

namespace {

constexpr int Baud = 19200;

// One end of the line: a pseudo-terminal whose master side the relay
// reads and writes. The program keeps its terminal side open too: when
// the user's program closes the port, the master would otherwise read
// only errors until the port is opened again.
struct PtyEnd {
    int Master = -1;
    int Held = -1;
    std::string Name;

    ~PtyEnd()
    {
        if (Held != -1) close(Held);
        if (Master != -1) close(Master);
    }

    bool Open()
    {
        Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (Master == -1 || grantpt(Master) == -1 || unlockpt(Master) == -1) return false;
        const char* name = ptsname(Master);
        if (name == nullptr) return false;
        Name = name;
        Held = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (Held == -1) return false;
        // Raw, without echo, until a program sets its own line up: bytes
        // pass as they are.
        termios raw{};
        if (tcgetattr(Held, &raw) == -1) return false;
        cfmakeraw(&raw);
        return tcsetattr(Held, TCSANOW, &raw) == 0;
    }
};

// Passes what is waiting on from's master on to to's; false when that
// end is gone.
bool Pass(const PtyEnd& from, const PtyEnd& to)
{
    char bytes[512];
    const ssize_t count = read(from.Master, bytes, sizeof bytes);
    if (count < 0) return errno == EINTR || errno == EAGAIN;
    if (count == 0) return false;
    for (ssize_t done = 0; done < count;) {
        const ssize_t written = write(to.Master, bytes + done, static_cast<std::size_t>(count - done));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += written;
    }
    return true;
}

// The user's runtime folder, made (private) when missing.
std::string RuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime != nullptr && runtime[0] != '\0') {
        folder = runtime;
    } else {
        const passwd* user = getpwuid(getuid());
        folder = std::string("/tmp/runtime-") + (user != nullptr ? user->pw_name : std::to_string(getuid()));
    }
    if (mkdir(folder.c_str(), 0700) == -1 && errno != EEXIST) return {};
    return folder;
}

void Fail(const std::string& what)
{
    std::fprintf(stderr, "quorvane-demo-slave: %s: %s\n", what.c_str(), std::strerror(errno));
}

}  // namespace

int ServeRtuLine(DemoServer& server)
{
    const std::string folder = RuntimeFolder();
    if (folder.empty()) {
        Fail("no runtime folder");
        return 1;
    }
    const std::string link = folder + "/quorvane-rtu";
    // One demo line at a time: the lock goes with the program.
    const int lock = open((link + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock == -1) {
        Fail(link + ".lock");
        return 1;
    }
    if (flock(lock, LOCK_EX | LOCK_NB) == -1) {
        std::fprintf(stderr, "quorvane-demo-slave: a demo RTU line is already running on %s\n", link.c_str());
        close(lock);
        return 1;
    }
    PtyEnd slaveEnd, userEnd;
    if (!slaveEnd.Open() || !userEnd.Open()) {
        Fail("pseudo-terminal");
        close(lock);
        return 1;
    }
    // A link left behind by a run that was killed outright goes first.
    unlink(link.c_str());
    if (symlink(userEnd.Name.c_str(), link.c_str()) == -1) {
        Fail(link);
        close(lock);
        return 1;
    }

    int status = 0;
    modbus_t* rtu = modbus_new_rtu(slaveEnd.Name.c_str(), Baud, 'N', 8, 1);
    if (rtu == nullptr || modbus_set_slave(rtu, 1) == -1 || modbus_connect(rtu) == -1) {
        std::fprintf(stderr, "quorvane-demo-slave: %s: %s\n", slaveEnd.Name.c_str(), modbus_strerror(errno));
        status = 1;
    } else {
        Say(std::string("Demo slave: Modbus RTU at 19200 baud, 8 data bits, no parity, 1 stop bit\n") +
            DemoMapText + "In Quorvane tick ModbusRTU, choose 19200 baud and type this port:\n  " + link + "\n");
        const int slaveSide = modbus_get_socket(rtu);
        std::vector<int> ready;
        while (status == 0 && !StopRequested()) {
            if (!WaitReadable({slaveSide, slaveEnd.Master, userEnd.Master}, ready)) status = 1;
            for (const int fd : ready) {
                bool alive = true;
                if (fd == userEnd.Master) alive = Pass(userEnd, slaveEnd);
                else if (fd == slaveEnd.Master) alive = Pass(slaveEnd, userEnd);
                else if (!server.AnswerOne(rtu)) modbus_flush(rtu);  // a damaged or foreign frame
                if (!alive) {
                    Fail("the line");
                    status = 1;
                }
            }
        }
    }
    if (rtu != nullptr) {
        modbus_close(rtu);
        modbus_free(rtu);
    }
    unlink(link.c_str());
    close(lock);
    return status;
}
