/*
 * Implements the test sockets on Winsock, converting between SOCKET and the signed Socket type at
 * each call. BindLoopback starts Winsock through Started, so it has to come before other socket
 * calls; ConnectedPair meets this by making its listener first. ConnectedPair takes one end from
 * connect and the other from Accept, and hands both to the caller to close.
 */
#include "support/TestSockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace TestSockets {
namespace {
SOCKET Native(Socket s) { return static_cast<SOCKET>(s); }

bool Started()
{
    // The static initializer runs WSAStartup on the first call only, and later calls return the
    // remembered result.
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
}  // namespace

Socket BindLoopback(std::uint16_t& port, bool listening)
{
    if (!Started()) return None;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return None;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (listening && listen(s, 4) != 0) || getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(s);
        return None;
    }
    // Keeps child processes from inheriting the socket, which would hold the port open after
    // Close.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    port = ntohs(address.sin_port);
    return static_cast<Socket>(s);
}

bool ConnectedPair(Socket& a, Socket& b)
{
    std::uint16_t port = 0;
    const Socket listener = BindLoopback(port, true);
    if (listener == None) return false;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected =
        s != INVALID_SOCKET && connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // The connect has already completed from the listen queue, so this accept does not need a
    // second thread.
    b = connected ? Accept(listener) : None;
    Close(listener);
    if (!connected || b == None) {
        if (s != INVALID_SOCKET) closesocket(s);
        return false;
    }
    a = static_cast<Socket>(s);
    return true;
}

Socket Accept(Socket listener)
{
    const SOCKET s = accept(Native(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET) return None;
    const BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    return static_cast<Socket>(s);
}

bool WaitReadable(Socket s, int ms)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Native(s), &readable);
    // Splits ms into seconds and microseconds: 1500 becomes 1 and 500000.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    // Winsock ignores the first argument. A timeout gives 0 and an error -1, and both read as not
    // readable.
    return select(0, &readable, nullptr, nullptr, &tv) > 0;
}

long Receive(Socket s, std::uint8_t* into, std::size_t max)
{
    // Winsock takes an int length, and its SOCKET_ERROR is -1, which matches the error value
    // callers expect.
    return recv(Native(s), reinterpret_cast<char*>(into), static_cast<int>(max), 0);
}

long Send(Socket s, const std::uint8_t* bytes, std::size_t length)
{
    return send(Native(s), reinterpret_cast<const char*>(bytes), static_cast<int>(length), 0);
}

void Close(Socket s)
{
    // Accepting None lets a caller close the result of a failed BindLoopback without checking it.
    if (s != None) closesocket(Native(s));
}

double ProcessCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    // FILETIME counts 100 ns units in two 32-bit halves; joined, 25000000 units make 2.5 seconds.
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
               1e7;
    };
    return seconds(kernel) + seconds(user);
}

bool ResetSeenAsClose() { return true; }

// Winsock under Wine takes no limit on unacknowledged data (nor does
// Windows on a shut window).
bool GiveUpAfter(Socket, int) { return false; }
// Does nothing, in step with GiveUpAfter returning false: a caller has to check that result before
// expecting a stalled connection to time out.
void FillUntilStalled(Socket) {}

}  // namespace TestSockets
