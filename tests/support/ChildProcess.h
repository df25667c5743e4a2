#pragma once
// Child processes and scratch folders for tests: peers that a test starts
// (socat, the timing relay, the test slaves) and stops by process id.
//
// The peers are Linux programs. A test built for Windows runs under Wine
// and has them started on the Linux side by peer_host, a small server on
// 127.0.0.1 whose port the environment variable QUORVANE_PEER_HOST gives
// and which serves only a client that shows it the secret in
// QUORVANE_PEER_TOKEN; its scratch folders lie under /tmp, where both
// sides find them by the same name.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A child process whose first lines of output are watched for a word.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts args[0] with its stdout and stderr on one pipe and waits until
    // a line containing readyWord appears. False (Error() set) otherwise.
    bool Start(const std::vector<std::string>& args, const std::string& readyWord, int limitMs);
    // Everything it has printed so far (stdout and stderr).
    std::string Output() const;
    // SIGTERM, then SIGKILL if it lingers; waits for it. True when it ended
    // by itself with status 0.
    bool Stop();
    long Pid() const { return Child; }
    const std::string& Error() const { return Problem; }

private:
    long Child = -1;
    // The file the output goes to, or (Windows) the connection to the
    // peer host that runs the child.
    std::intptr_t Channel = -1;
    std::string Problem;
};

// A fresh directory for link names, removed with what is in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return Dir + "/" + name; }

private:
    std::string Dir;
};

// A forked copy of this process that goes by the given command name (as
// another program holding a device would: ModemManager, minicom), runs
// `hold` (opening or locking what it is to hold) and keeps all of it until
// the object goes away. Linux only.
class NamedProcess {
public:
    explicit NamedProcess(const std::string& name, const std::function<bool()>& hold = [] { return true; });
    ~NamedProcess();
    NamedProcess(const NamedProcess&) = delete;
    NamedProcess& operator=(const NamedProcess&) = delete;

    // Whether it runs and `hold` succeeded.
    bool Ready() const { return IsReady; }
    long ProcessId() const { return Pid; }

private:
    int Stop[2] = {-1, -1};
    long Pid = -1;
    bool IsReady = false;
};

// The whole content of a file; empty when it cannot be read.
std::string FileText(const std::string& path);
// Whether anything (a link included) has this name.
bool PathExists(const std::string& path);
