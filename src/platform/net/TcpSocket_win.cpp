#include "platform/net/TcpSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <mutex>

#include "platform/net/TcpSocketSystem.h"
#include "platform/system/WideText_win.h"

namespace TcpSocket {
namespace {

SOCKET Native(Handle handle) { return static_cast<SOCKET>(handle); }

timeval Interval(std::uint32_t ms)
{
    timeval tv{};
    tv.tv_sec = static_cast<long>(ms / 1000);
    tv.tv_usec = static_cast<long>((ms % 1000) * 1000);
    return tv;
}

}  // namespace

namespace System {

std::string ErrorText(int error) { return SystemErrorText(static_cast<unsigned long>(error)); }

ConnectReason ReasonOf(int error)
{
    switch (error) {
    case WSAECONNREFUSED: return ConnectReason::Refused;
    case WSAETIMEDOUT: return ConnectReason::NoAnswer;
    case WSAENETUNREACH:
    case WSAENETDOWN: return ConnectReason::NetworkUnreachable;
    case WSAEHOSTUNREACH:
    case WSAEHOSTDOWN: return ConnectReason::HostUnreachable;
    case WSAEADDRINUSE:
    case WSAEADDRNOTAVAIL:
    case WSAENOBUFS:
    case WSAEMFILE: return ConnectReason::NoResources;
    default: return ConnectReason::Other;
    }
}

// Winsock is started once for the whole run and never stopped: a link
// that stopped it would pull it from under another link of the process.
bool Start(ConnectFailure& failure)
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        WSADATA data{};
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    if (!started) failure = {ReasonOf(WSASYSNOTREADY), WSASYSNOTREADY, ErrorText(WSASYSNOTREADY)};
    return started;
}

ConnectFailure ResolveFailure(int code) { return {ConnectReason::Unresolved, code, ErrorText(code)}; }

Handle Open(const addrinfo& address)
{
    const SOCKET s = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (s == INVALID_SOCKET) return Invalid;
    // Not handed down to programs this one starts.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return static_cast<Handle>(s);
}

int Error() { return WSAGetLastError(); }
const ErrorCodes Codes = {WSAEINTR, WSAEWOULDBLOCK};

int StartConnect(Handle socket, const addrinfo& address)
{
    u_long nonBlocking = 1;
    if (ioctlsocket(Native(socket), FIONBIO, &nonBlocking) != 0) return WSAGetLastError();
    if (::connect(Native(socket), address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) return 0;
    const int error = WSAGetLastError();
    return error == WSAEWOULDBLOCK ? -1 : error;
}

int WaitConnected(Handle socket, std::uint32_t ms)
{
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_SET(Native(socket), &writable);
    failed = writable;
    timeval wait = Interval(ms);
    const int ready = ::select(0, nullptr, &writable, &failed, &wait);
    if (ready == 0) return WSAETIMEDOUT;
    if (ready < 0) return WSAGetLastError();
    // A handshake that failed shows in the "failed" set; its error is the
    // socket's, and a refusal where the socket has none.
    if (FD_ISSET(Native(socket), &failed) && PendingError(socket) == 0) return WSAECONNREFUSED;
    return 0;
}

int PendingError(Handle socket)
{
    int error = 0;
    int size = sizeof error;
    getsockopt(Native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
    return error;
}

int SetBlocking(Handle socket)
{
    u_long blocking = 0;
    return ioctlsocket(Native(socket), FIONBIO, &blocking) != 0 ? WSAGetLastError() : 0;
}

long SendSome(Handle socket, const std::uint8_t* bytes, std::size_t length)
{
    const int chunk = static_cast<int>(std::min<std::size_t>(length, 0x10000));
    return ::send(Native(socket), reinterpret_cast<const char*>(bytes), chunk, 0);
}

long ReceiveOnce(Handle socket, std::uint8_t* into, std::size_t max)
{
    const int want = static_cast<int>(std::min<std::size_t>(max, 0x7FFFFFFF));
    return ::recv(Native(socket), reinterpret_cast<char*>(into), want, 0);
}

long ReceiveArrived(Handle socket, std::uint8_t* into, std::size_t max)
{
    // Only what has arrived: a receive for no more than that never waits.
    u_long waiting = 0;
    if (ioctlsocket(Native(socket), FIONREAD, &waiting) != 0 || waiting == 0) return 0;
    const std::size_t want = std::min<std::size_t>(max, waiting);
    const int n = ::recv(Native(socket), reinterpret_cast<char*>(into), static_cast<int>(want), 0);
    // The peer closed, or an error: the next send or receive meets it.
    return n < 0 ? 0 : n;
}

}  // namespace System

bool SetReceiveTimeout(Handle handle, std::uint32_t ms)
{
    // Winsock takes the time-out as a DWORD of milliseconds; 0 would mean
    // "wait forever".
    const DWORD value = ms == 0 ? 1 : ms;
    return setsockopt(Native(handle), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value),
                      sizeof value) == 0;
}

Io WaitReadable(Handle handle, std::uint32_t ms)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Native(handle), &readable);
    fd_set failed = readable;
    timeval tv = Interval(std::min<std::uint32_t>(ms, 0x7FFFFFFFu));
    const int rc = ::select(0, &readable, nullptr, &failed, &tv);
    if (rc > 0) return Io::Done;  // readable, closed or in error: the receive will tell
    if (rc == 0) return Io::TimedOut;
    return Io::Failed;
}

void Close(Handle handle)
{
    if (handle != Invalid) closesocket(Native(handle));
}

int LastError() { return WSAGetLastError(); }

}  // namespace TcpSocket
