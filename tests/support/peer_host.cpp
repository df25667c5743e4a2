// peer_host: starts the Linux test peers (the test slaves, the timing
// relay, socat) for tests that run under Wine, stops them again, and gives
// their pty ends the COM port names of the Wine prefix.
//
//   QUORVANE_PEER_TOKEN=<token> peer_host
//                        listens on 127.0.0.1, a port the system assigns,
//                        and prints "PEER_HOST <port>"
//
// It runs as the tester (root in CI) and listens where every local user
// can reach it, so it does only what the tests need, and only for them:
// - a connection is served only once it has shown the token the host was
//   given in its environment (a secret between the script that starts it
//   and the Windows tests, which get the same environment);
// - it starts only the peers of its own folder (the build's tests/support)
//   and socat only to join ptys in the tests' scratch folders
//   (/tmp/quorvane-pty-*) or to listen on 127.0.0.1;
// - it links only the COM ports of the pool it was given
//   (QUORVANE_COM_POOL), and only to a path in such a scratch folder.
// A request it cannot take gets "ERR <why>" and changes nothing.
//
// One connection runs one child; the child is stopped when the connection
// ends. Requests and answers are lines:
//   TOKEN <token>  -> "OK"; the first line, else "ERR ..." and the host
//                     hangs up
//   START <limit-ms> TAB <ready-word> TAB <program> TAB <arg1> ...
//                  -> "OK <pid>" once a line of its output holds the word,
//                     or "ERR <why>"
//   OUTPUT         -> "<n>" and the n bytes it has printed so far
//   STOP           -> "EXIT 1" when it ended by itself with status 0, else
//                     "EXIT 0"
//   LINK <path>    -> "OK COM<n>": the first free COM port of the pool now
//                     leads to the path
//   UNLINK COM<n>  -> "OK": the port is free again
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"

namespace {

// Longer lines are no request of ours: the host answers and hangs up.
constexpr std::size_t LineLimit = 16 * 1024;
constexpr int LongestReadyWaitMs = 600000;
constexpr int FirstComPort = 10, LastComPort = 60;

struct Setting {
    std::string Token;
    std::string Folder;   // where this program and its peers lie
    std::string ComPool;  // where the Wine prefix's COM ports lead; may be empty
};
Setting Host;

bool SendAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

enum class Read { Line, TooLong, Ended };
Read ReadLine(int fd, std::string& line)
{
    line.clear();
    char c = 0;
    for (;;) {
        if (recv(fd, &c, 1, 0) <= 0) return Read::Ended;
        if (c == '\n') return Read::Line;
        if (line.size() == LineLimit) return Read::TooLong;
        line += c;
    }
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

std::string OneLine(std::string text)
{
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

// Compares in a time that does not depend on where the texts differ.
bool SameSecret(const std::string& a, const std::string& b)
{
    unsigned char differ = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) differ |= a[i] ^ (i < b.size() ? b[i] : 0);
    return differ == 0;
}

// Digits only, from least to most.
bool ParseNumber(const std::string& text, int least, int most, int& number)
{
    if (text.empty() || text.size() > 9) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    number = std::atoi(text.c_str());
    return number >= least && number <= most;
}

// A path in one of the tests' scratch folders: /tmp/quorvane-pty-<letters
// or digits>/<a plain name>.
bool IsScratchPath(const std::string& path)
{
    const std::string prefix = "/tmp/quorvane-pty-";
    if (path.rfind(prefix, 0) != 0) return false;
    const std::size_t slash = path.find('/', prefix.size());
    if (slash == std::string::npos || slash == prefix.size() || slash + 1 == path.size()) return false;
    auto plain = [](char c, bool dotOk) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || (dotOk && c == '.');
    };
    for (std::size_t i = prefix.size(); i < slash; ++i) {
        if (!plain(path[i], false)) return false;
    }
    if (path[slash + 1] == '.') return false;
    for (std::size_t i = slash + 1; i < path.size(); ++i) {
        if (!plain(path[i], true)) return false;
    }
    return true;
}

// The peers the tests start, by their file name in the host's folder.
const char* const Peers[] = {"modbus_test_slave", "fault_slave", "timing_relay", "slave_reader"};

// The program to start for args[0], or why not: a peer named by its name or
// by a path that leads into the host's folder, or socat with arguments the
// tests use.
bool Admit(std::vector<std::string>& args, std::string& why)
{
    std::error_code error;
    for (const char* peer : Peers) {
        const std::string path = Host.Folder + "/" + peer;
        const bool named = args[0] == peer ||
                           (args[0].find('/') != std::string::npos &&
                            std::filesystem::weakly_canonical(args[0], error) == std::filesystem::path(path));
        if (named) {
            args[0] = path;
            return true;
        }
    }
    if (args[0] == "socat") {
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::string& a = args[i];
            const std::string pty = "pty,raw,echo=0,link=";
            const bool known = a == "-d" || a == "tcp-listen:0,bind=127.0.0.1" ||
                               (a.rfind(pty, 0) == 0 && IsScratchPath(a.substr(pty.size())));
            if (!known) {
                why = "socat is started only to join ptys in /tmp/quorvane-pty-* or to listen on 127.0.0.1";
                return false;
            }
        }
        return true;
    }
    why = "not a peer of " + Host.Folder;
    return false;
}

std::string Start(ChildProcess& child, const std::string& request)
{
    std::vector<std::string> fields = Split(request, '\t');
    int limitMs = 0;
    if (fields.size() < 3 || !ParseNumber(fields[0], 1, LongestReadyWaitMs, limitMs) || fields[1].empty() ||
        fields[2].empty())
        return "ERR malformed START: START <limit-ms> TAB <ready-word> TAB <program> [TAB <arg>]...";
    if (child.Pid() > 0) return "ERR a peer runs on this connection already";
    std::vector<std::string> args(fields.begin() + 2, fields.end());
    std::string why;
    if (!Admit(args, why)) return "ERR refused: " + why;
    if (!child.Start(args, fields[1], limitMs)) return "ERR " + OneLine(child.Error());
    return "OK " + std::to_string(child.Pid());
}

std::string ComLink(int number) { return Host.ComPool + "/com" + std::to_string(number); }

std::string Link(const std::string& target)
{
    if (Host.ComPool.empty()) return "ERR no COM pool: QUORVANE_COM_POOL was not set";
    if (!IsScratchPath(target)) return "ERR refused: only a path in /tmp/quorvane-pty-* gets a COM port";
    // The first free number: tests run side by side, and a link is made
    // by one of them only.
    for (int number = FirstComPort; number <= LastComPort; ++number) {
        if (symlink(target.c_str(), ComLink(number).c_str()) == 0) return "OK COM" + std::to_string(number);
    }
    return "ERR no free COM port in " + Host.ComPool;
}

std::string Unlink(const std::string& port)
{
    int number = 0;
    if (port.rfind("COM", 0) != 0 || !ParseNumber(port.substr(3), FirstComPort, LastComPort, number))
        return "ERR malformed UNLINK: UNLINK COM<" + std::to_string(FirstComPort) + " to " +
               std::to_string(LastComPort) + ">";
    if (Host.ComPool.empty()) return "ERR no COM pool: QUORVANE_COM_POOL was not set";
    struct stat state{};
    const std::string link = ComLink(number);
    if (lstat(link.c_str(), &state) != 0 || !S_ISLNK(state.st_mode) || unlink(link.c_str()) != 0)
        return "ERR " + port + " leads nowhere";
    return "OK";
}

void Serve(int connection)
{
    std::string line;
    const std::string token = "TOKEN ";
    if (ReadLine(connection, line) != Read::Line || line.rfind(token, 0) != 0 ||
        !SameSecret(line.substr(token.size()), Host.Token)) {
        SendAll(connection, "ERR show the token first: TOKEN <token>\n");
        close(connection);
        return;
    }
    bool sent = SendAll(connection, "OK\n");
    ChildProcess child;
    for (Read read; sent && (read = ReadLine(connection, line)) != Read::Ended;) {
        std::string answer;
        if (read == Read::TooLong) {
            // The rest of it would be read as requests: end here.
            SendAll(connection, "ERR no request is that long\n");
            break;
        } else if (line.rfind("START ", 0) == 0) {
            answer = Start(child, line.substr(6)) + "\n";
        } else if (line == "OUTPUT") {
            const std::string output = child.Output();
            answer = std::to_string(output.size()) + "\n" + output;
        } else if (line == "STOP") {
            answer = child.Stop() ? "EXIT 1\n" : "EXIT 0\n";
        } else if (line.rfind("LINK ", 0) == 0) {
            answer = Link(line.substr(5)) + "\n";
        } else if (line.rfind("UNLINK ", 0) == 0) {
            answer = Unlink(line.substr(7)) + "\n";
        } else {
            answer = "ERR unknown request\n";
        }
        sent = SendAll(connection, answer);
    }
    close(connection);
    // The child object stops what is still running.
}

bool Configure(std::string& problem)
{
    const char* token = std::getenv("QUORVANE_PEER_TOKEN");
    if (token == nullptr || std::strlen(token) < 16) {
        problem = "QUORVANE_PEER_TOKEN must hold a secret of at least 16 characters";
        return false;
    }
    Host.Token = token;
    // Not handed down to the peers.
    unsetenv("QUORVANE_PEER_TOKEN");
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        problem = "cannot find its own folder: " + error.message();
        return false;
    }
    Host.Folder = self.parent_path().string();
    if (const char* pool = std::getenv("QUORVANE_COM_POOL"); pool != nullptr) Host.ComPool = pool;
    return true;
}

}  // namespace

// The host and the peers it started form a process group of their own:
// a host that is told to end takes them along (its connections' threads,
// which would stop them, end with it).
pid_t Group = 0;
void EndTheGroup(int)
{
    signal(SIGTERM, SIG_DFL);
    kill(-Group, SIGTERM);
}

int main()
{
    signal(SIGPIPE, SIG_IGN);
    // Already a group of its own when started by setsid.
    setpgid(0, 0);
    Group = getpgrp();
    signal(SIGTERM, EndTheGroup);
    std::string problem;
    if (!Configure(problem)) {
        std::fprintf(stderr, "peer_host: %s\n", problem.c_str());
        return 2;
    }
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 64) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("peer_host: cannot listen on 127.0.0.1");
        return 1;
    }
    std::printf("PEER_HOST %u\n", ntohs(address.sin_port));
    std::fflush(stdout);
    for (;;) {
        const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::thread(Serve, connection).detach();
    }
}
