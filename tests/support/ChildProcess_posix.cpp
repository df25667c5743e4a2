/*
 * Runs peer programs for tests, with their output going to a nameless temporary file that is
 * polled until a ready word turns up. Channel and Child hold -1 while there is nothing to close or
 * reap, and Stop puts both back, so the destructor may call it again after an explicit Stop.
 * Output has to be read before Stop, which closes the file. Scratch directories and a forked
 * process that holds a resource under another name follow the same pattern: the constructor
 * acquires and the destructor releases.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace {
// Upper bound only: a peer that ignores SIGTERM is killed after this.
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

// On a timeout the child is left running, so Output still works and Stop must end it. If the child
// ended early it has been reaped here, and Child is cleared so that Stop cannot signal a reused
// process id.
bool ChildProcess::Start(const std::vector<std::string>& args, const std::string& readyWord,
                         int limitMs)
{
    // The child's output goes to a file, not a pipe: a pipe nobody drains
    // would block (or kill) a child that talks more than expected.
    char pathTemplate[] = "/tmp/quorvane-child-XXXXXX";
    Channel = mkostemp(pathTemplate, O_CLOEXEC);
    if (Channel == -1) {
        Problem = "cannot make an output file: " + std::string(std::strerror(errno));
        return false;
    }
    // The file lives on without a name while a descriptor is open, so nothing is left in /tmp even
    // if the test crashes.
    unlink(pathTemplate);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, static_cast<int>(Channel), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, static_cast<int>(Channel), STDERR_FILENO);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so rc and not errno goes into the message.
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
        // The child shares this descriptor's file offset. pread leaves that offset alone, where
        // read would move the place the child writes to next.
        const ssize_t n = pread(static_cast<int>(Channel), chunk, sizeof chunk, static_cast<off_t>(output.size()));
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

std::string ChildProcess::Output() const
{
    std::string output;
    if (Channel == -1) return output;
    char chunk[512];
    for (ssize_t n; (n = pread(static_cast<int>(Channel), chunk, sizeof chunk, static_cast<off_t>(output.size()))) > 0;)
        output.append(chunk, static_cast<std::size_t>(n));
    return output;
}

bool ChildProcess::Stop()
{
    if (Channel != -1) {
        close(static_cast<int>(Channel));
        Channel = -1;
    }
    // Also keeps kill from getting -1, which would signal every process this user may signal.
    if (Child <= 0) return false;
    kill(Child, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::milliseconds(StopLimitMs);
    int status = 0;
    bool ended = false;
    for (;;) {
        const pid_t done = waitpid(Child, &status, WNOHANG);
        if (done == Child) {
            ended = true;
            break;
        }
        if (done == -1 && errno != EINTR) break;
        if (MsLeft(deadline) == 0) {
            kill(Child, SIGKILL);
            waitpid(Child, &status, 0);
            break;
        }
        usleep(2000);
    }
    Child = -1;
    // A child killed by the SIGTERM gives false; one that catches it and exits with 0 gives true.
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TempDir::TempDir()
{
    char pathTemplate[] = "/tmp/quorvane-pty-XXXXXX";
    if (mkdtemp(pathTemplate) != nullptr) Dir = pathTemplate;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // An empty Dir means that mkdtemp failed. The error_code overload reports file system errors
    // without throwing from the destructor.
    if (!Dir.empty()) std::filesystem::remove_all(Dir, ignored);
}

// The child reports over one pipe that hold succeeded, then blocks on the other until the parent
// closes its end.
NamedProcess::NamedProcess(const std::string& name, const std::function<bool()>& hold)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return;
    if (pipe2(Stop, O_CLOEXEC) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    Pid = fork();
    if (Pid == 0) {
        close(ready[0]);
        // With its own copy of the write end open, the child would never see end of file and would
        // not exit.
        close(Stop[1]);
        prctl(PR_SET_NAME, name.c_str());
        // _exit skips the exit handlers and the unflushed stdio buffers copied from the parent.
        if (!hold() || write(ready[1], "r", 1) != 1) _exit(1);
        char sink;
        while (read(Stop[0], &sink, 1) > 0) {
        }
        _exit(0);
    }
    // Without this close, the read below would block forever when the child exits without
    // reporting.
    close(ready[1]);
    close(Stop[0]);
    char word = 0;
    IsReady = Pid > 0 && read(ready[0], &word, 1) == 1;
    close(ready[0]);
}

NamedProcess::~NamedProcess()
{
    // Must come before waitpid, since end of file on this pipe is what lets the child exit.
    close(Stop[1]);
    if (Pid > 0) waitpid(Pid, nullptr, 0);
}

