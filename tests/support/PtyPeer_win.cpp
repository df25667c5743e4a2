// Under Wine the test cannot hold a pty itself: socat joins a pty (which a
// COM port of the Wine prefix names) to a TCP connection the test holds,
// and the test plays the peer over that connection.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdlib>

#include "support/PeerHost_win.h"
#include "support/PtyPair.h"

namespace {
constexpr int ReadyLimitMs = 20000;

SOCKET Native(std::intptr_t s) { return static_cast<SOCKET>(s); }
}  // namespace

SerialEndName::~SerialEndName()
{
    std::string answer, problem;
    if (!Mapped.empty()) AskPeerHost("UNLINK " + Mapped, answer, problem);
}

bool SerialEndName::Map(const std::string& path)
{
    // peer_host points the first free port of the Wine prefix's COM10 to
    // COM60 at the path (their links lead into a folder of its own, made
    // before Wine started, which takes note of its ports only then).
    std::string answer;
    if (!AskPeerHost("LINK " + path, answer, Problem)) return false;
    if (answer.rfind("OK ", 0) != 0) {
        Problem = "no COM port for " + path + ": " + answer;
        return false;
    }
    Mapped = answer.substr(3);
    return true;
}

PtyPeer::PtyPeer()
{
    if (!Process.Start({"socat", "-d", "-d", "pty,raw,echo=0,link=" + Links.Path("port"),
                        "tcp-listen:0,bind=127.0.0.1"},
                       "listening on", ReadyLimitMs)) {
        return;
    }
    const std::string output = Process.Output();
    const std::size_t at = output.find("127.0.0.1:");
    if (at == std::string::npos || !PortName.Map(Links.Path("port"))) return;
    const int port = std::atoi(output.c_str() + at + 10);
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    if (s == INVALID_SOCKET || connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (s != INVALID_SOCKET) closesocket(s);
        return;
    }
    const BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    Master = static_cast<std::intptr_t>(s);
    SlavePath = PortName.Name();
}

PtyPeer::~PtyPeer()
{
    if (Master != -1) closesocket(Native(Master));
}

std::vector<std::uint8_t> PtyPeer::Read(std::size_t count, int quietMs)
{
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(Native(Master), &readable);
        timeval quiet{quietMs / 1000, (quietMs % 1000) * 1000};
        if (select(0, &readable, nullptr, nullptr, &quiet) <= 0) break;
        char chunk[1024];
        const int want = static_cast<int>(std::min(count - bytes.size(), sizeof chunk));
        const int n = recv(Native(Master), chunk, want, 0);
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void PtyPeer::Write(const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const int n = send(Native(Master), reinterpret_cast<const char*>(bytes.data() + done),
                           static_cast<int>(bytes.size() - done), 0);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

bool PtyPeer::WaitDelivered(int limitMs) const
{
    // The bytes pass socat and the pty on their way: give them the time.
    Sleep(static_cast<DWORD>(std::min(limitMs, 50)));
    return true;
}
