// Under Wine: children are Linux programs, started and stopped by peer_host
// on the Linux side, over a connection on 127.0.0.1 (see ChildProcess.h)
// that shows the host its token first.
#include "support/ChildProcess.h"
#include "support/PeerHost_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

// Upper bound only: peer_host stops a child within its own limit.
constexpr DWORD AnswerLimitMs = 60000;

SOCKET Native(std::intptr_t channel) { return static_cast<SOCKET>(channel); }

// send may take only part of the bytes, so the loop carries on from done until all are out. An
// error ends it with false, and part of the request may then have gone out already.
bool SendAll(SOCKET s, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const int n = send(s, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads one byte per recv, so that nothing after the newline is taken from the socket; Output
// relies on this, since the child's raw bytes follow the size line. A close, an error or the
// receive limit gives false, with the partial text left in line.
bool ReadLine(SOCKET s, std::string& line)
{
    line.clear();
    char c = 0;
    for (;;) {
        if (recv(s, &c, 1, 0) != 1) return false;
        if (c == '\n') return true;
        line += c;
    }
}

bool ReadBytes(SOCKET s, std::size_t count, std::string& bytes)
{
    bytes.resize(count);
    std::size_t done = 0;
    while (done < count) {
        const int n = recv(s, bytes.data() + done, static_cast<int>(count - done), 0);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

SOCKET ConnectToPeerHost(std::string& problem)
{
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    const char* port = std::getenv("QUORVANE_PEER_HOST");
    if (!started || port == nullptr) {
        problem = "no peer host: QUORVANE_PEER_HOST names the port of peer_host on 127.0.0.1";
        return INVALID_SOCKET;
    }
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(std::atoi(port)));
    if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        problem = "cannot reach peer_host on 127.0.0.1:" + std::string(port);
        if (s != INVALID_SOCKET) closesocket(s);
        return INVALID_SOCKET;
    }
    // The limit holds for each recv, not for a whole answer. It is set before the token goes out,
    // so that the wait for the first answer is bounded too.
    const DWORD limit = AnswerLimitMs;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
    // A process started from here must not inherit the socket: its copy would keep the connection
    // open after closesocket.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    // The script that started the host gave us both the same secret.
    const char* token = std::getenv("QUORVANE_PEER_TOKEN");
    std::string answer;
    // The null test comes first, since a std::string must not be made from a null pointer.
    if (token == nullptr || !SendAll(s, "TOKEN " + std::string(token) + "\n") || !ReadLine(s, answer) ||
        answer != "OK") {
        problem = token == nullptr ? "no token for peer_host: QUORVANE_PEER_TOKEN is not set"
                                   : "peer_host did not take the token: " + answer;
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

}  // namespace

bool AskPeerHost(const std::string& request, std::string& answer, std::string& problem)
{
    const SOCKET s = ConnectToPeerHost(problem);
    if (s == INVALID_SOCKET) return false;
    const bool answered = SendAll(s, request + "\n") && ReadLine(s, answer);
    closesocket(s);
    if (!answered) problem = "peer_host did not answer";
    return answered;
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::Start(const std::vector<std::string>& args, const std::string& readyWord, int limitMs)
{
    const SOCKET s = ConnectToPeerHost(Problem);
    if (s == INVALID_SOCKET) return false;
    // Kept from here on, even when the start fails below, so that Stop still closes the socket.
    Channel = static_cast<std::intptr_t>(s);
    // Tabs part the fields and a newline ends the request, so no argument may hold either. Limit
    // 20000, word READY and arguments a and b give START 20000, READY, a and b with a tab between
    // each two.
    std::string request = "START " + std::to_string(limitMs) + "\t" + readyWord;
    for (const std::string& arg : args) request += "\t" + arg;
    std::string answer;
    if (!SendAll(s, request + "\n") || !ReadLine(s, answer)) {
        Problem = "peer_host did not answer";
        return false;
    }
    if (answer.rfind("OK ", 0) != 0) {
        Problem = answer.rfind("ERR ", 0) == 0 ? answer.substr(4) : answer;
        return false;
    }
    // Skips the three characters of the prefix: "OK 412" gives 412.
    Child = std::atol(answer.c_str() + 3);
    return true;
}

std::string ChildProcess::Output() const
{
    std::string size, output;
    if (Channel == -1) return output;
    const SOCKET s = Native(Channel);
    if (SendAll(s, "OUTPUT\n") && ReadLine(s, size)) ReadBytes(s, std::strtoul(size.c_str(), nullptr, 10), output);
    return output;
}

// True only when the host answers the STOP with "EXIT 1". Without a started child no STOP is sent,
// but the socket is still closed. Resetting Channel makes a second call, such as the destructor's
// after an explicit Stop, return false at once.
bool ChildProcess::Stop()
{
    if (Channel == -1) return false;
    const SOCKET s = Native(Channel);
    std::string answer;
    const bool ended = Child > 0 && SendAll(s, "STOP\n") && ReadLine(s, answer) && answer == "EXIT 1";
    closesocket(s);
    Channel = -1;
    Child = -1;
    return ended;
}

TempDir::TempDir()
{
    // Under /tmp, so that the Linux peers find the folder by the same name
    // (Wine's drive Z: is the Linux root, and a test runs from it).
    std::random_device random;
    std::error_code error;
    // create_directory gives false for a name that exists already, so another number is tried, up
    // to 100 times; if none works, Dir stays empty.
    for (int attempt = 0; attempt < 100 && Dir.empty(); ++attempt) {
        const std::string name = "/tmp/quorvane-pty-" + std::to_string(random());
        if (std::filesystem::create_directory(name, error)) Dir = name;
    }
}

TempDir::~TempDir()
{
    std::error_code ignored;
    if (!Dir.empty()) std::filesystem::remove_all(Dir, ignored);
}

