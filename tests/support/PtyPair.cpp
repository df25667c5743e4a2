#include "support/PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#ifndef QUORVANE_TIMING_RELAY
#error "QUORVANE_TIMING_RELAY must name the timing_relay binary"
#endif

extern char** environ;

namespace {
// Upper bound only: a loaded machine may take a while to start a process.
constexpr int ReadyLimitMs = 20000;
constexpr int StopLimitMs = 5000;

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}
}  // namespace

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Start(const std::vector<std::string>& args, const std::string& readyWord,
                         int limitMs)
{
    // The child's output goes to a file, not a pipe: a pipe nobody drains
    // would block (or kill) a child that talks more than expected.
    char pathTemplate[] = "/tmp/quorvane-child-XXXXXX";
    OutputFd = mkostemp(pathTemplate, O_CLOEXEC);
    if (OutputFd == -1) {
        Problem = "cannot make an output file: " + std::string(std::strerror(errno));
        return false;
    }
    unlink(pathTemplate);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, OutputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, OutputFd, STDERR_FILENO);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        Problem = "cannot start " + args[0] + ": " + std::strerror(rc);
        return false;
    }
    Child = pid;

    std::string output;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    while (output.find(readyWord) == std::string::npos) {
        char chunk[512];
        const ssize_t n = pread(OutputFd, chunk, sizeof chunk, static_cast<off_t>(output.size()));
        if (n > 0) {
            output.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        int status = 0;
        if (waitpid(Child, &status, WNOHANG) == Child) {
            Child = -1;
            Problem = args[0] + " ended before it was ready; it said: " + output;
            return false;
        }
        if (MsLeft(deadline) == 0) {
            Problem = args[0] + " did not get ready in time; it said: " + output;
            return false;
        }
        usleep(2000);  // a file gives no readiness to wait on
    }
    return true;
}

void ChildProcess::Stop()
{
    if (OutputFd != -1) {
        close(OutputFd);
        OutputFd = -1;
    }
    if (Child <= 0) return;
    kill(Child, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::milliseconds(StopLimitMs);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(Child, &status, WNOHANG);
        if (done == Child || (done == -1 && errno != EINTR)) break;
        if (MsLeft(deadline) == 0) {
            kill(Child, SIGKILL);
            waitpid(Child, &status, 0);
            break;
        }
        usleep(2000);
    }
    Child = -1;
}

TempDir::TempDir()
{
    char pathTemplate[] = "/tmp/quorvane-pty-XXXXXX";
    if (mkdtemp(pathTemplate) != nullptr) Dir = pathTemplate;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    if (!Dir.empty()) std::filesystem::remove_all(Dir, ignored);
}

PtyPair::PtyPair()
{
    IsReady = Process.Start({"socat", "-d", "-d", "pty,raw,echo=0,link=" + EndA(),
                             "pty,raw,echo=0,link=" + EndB()},
                            "starting data transfer loop", ReadyLimitMs);
}

TimingRelay::TimingRelay(const Options& options)
{
    IsReady = Process.Start({QUORVANE_TIMING_RELAY, "--link-a", EndA(), "--link-b", EndB(),
                             "--baud", std::to_string(options.Baud), "--gap-after",
                             std::to_string(options.GapAfter), "--gap-ms",
                             std::to_string(options.GapMs)},
                            "READY", ReadyLimitMs);
}

PtyPeer::PtyPeer()
{
    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    if (openpty(&Master, &Slave, name, &raw, nullptr) != 0) {
        Master = Slave = -1;
        return;
    }
    SlavePath = name;
}

PtyPeer::~PtyPeer()
{
    if (Master >= 0) close(Master);
    if (Slave >= 0) close(Slave);
}

std::vector<std::uint8_t> PtyPeer::Read(std::size_t count, int quietMs)
{
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        pollfd p{Master, POLLIN, 0};
        if (poll(&p, 1, quietMs) <= 0 || (p.revents & POLLIN) == 0) break;
        std::uint8_t chunk[1024];
        const std::size_t want = std::min(count - bytes.size(), sizeof chunk);
        const ssize_t n = read(Master, chunk, want);
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void PtyPeer::Write(const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(Master, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

bool PtyPeer::WaitDelivered(int limitMs) const
{
    pollfd p{Slave, POLLIN, 0};
    return poll(&p, 1, limitMs) > 0 && (p.revents & POLLIN) != 0;
}
