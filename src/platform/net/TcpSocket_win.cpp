#include "platform/net/TcpSocket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <mutex>

#include "platform/system/Ticks.h"
#include "platform/system/WideText_win.h"

namespace TcpSocket {
namespace {

SOCKET Native(Handle handle) { return static_cast<SOCKET>(handle); }

// Winsock is started once for the whole run and never stopped: a link
// that stopped it would pull it from under another link of the process.
bool StartWinsock()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        WSADATA data{};
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return started;
}

timeval Interval(std::uint32_t ms)
{
    timeval tv{};
    tv.tv_sec = static_cast<long>(ms / 1000);
    tv.tv_usec = static_cast<long>((ms % 1000) * 1000);
    return tv;
}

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

ConnectFailure FailureOf(int error)
{
    return {ReasonOf(error), error, SystemErrorText(static_cast<unsigned long>(error))};
}

// Connects without blocking and waits for the handshake at most ms: a
// host that never answers would otherwise hold the caller for the
// system's own retries (about 21 s). 0 when connected, else a WSA code.
int ConnectWithin(SOCKET s, const sockaddr* address, int length, std::uint32_t ms)
{
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return WSAGetLastError();
    int error = 0;
    if (::connect(s, address, length) != 0) {
        error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_SET(s, &writable);
            failed = writable;
            timeval wait = Interval(ms);
            const int ready = ::select(0, nullptr, &writable, &failed, &wait);
            if (ready == 0) {
                error = WSAETIMEDOUT;
            } else if (ready < 0) {
                error = WSAGetLastError();
            } else {
                // A failed handshake shows in the socket's error.
                int soError = 0;
                int size = sizeof soError;
                getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &size);
                error = FD_ISSET(s, &failed) && soError == 0 ? WSAECONNREFUSED : soError;
            }
        }
    }
    u_long blocking = 0;
    if (error == 0 && ioctlsocket(s, FIONBIO, &blocking) != 0) error = WSAGetLastError();
    return error;
}

}  // namespace

ConnectResult Connect(const char* host, const char* port, std::uint32_t timeoutMs, Handle& socket,
                      ConnectFailure& failure)
{
    socket = Invalid;
    failure = {};
    if (!StartWinsock()) {
        failure = FailureOf(WSASYSNOTREADY);
        return ConnectResult::SocketFailed;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    const int resolved = getaddrinfo(host, port, &hints, &list);
    if (resolved != 0) {
        failure = {ConnectReason::Unresolved, resolved, SystemErrorText(static_cast<unsigned long>(resolved))};
        return ConnectResult::ResolveFailed;
    }

    ConnectResult result = ConnectResult::NoneConnected;
    for (addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        const SOCKET s = ::socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
        if (s == INVALID_SOCKET) {
            failure = FailureOf(WSAGetLastError());
            result = ConnectResult::SocketFailed;
            break;
        }
        // Not handed down to programs this one starts.
        SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
        const int error = ConnectWithin(s, entry->ai_addr, static_cast<int>(entry->ai_addrlen), timeoutMs);
        if (error == 0) {
            socket = static_cast<Handle>(s);
            failure = {};
            result = ConnectResult::Connected;
            break;
        }
        failure = FailureOf(error);
        closesocket(s);
    }
    freeaddrinfo(list);
    return result;
}

bool SetReceiveTimeout(Handle handle, std::uint32_t ms)
{
    // Winsock takes the time-out as a DWORD of milliseconds; 0 would mean
    // "wait forever".
    const DWORD value = ms == 0 ? 1 : ms;
    return setsockopt(Native(handle), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&value),
                      sizeof value) == 0;
}

Io SendAll(Handle handle, const std::uint8_t* bytes, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        const int chunk = static_cast<int>(std::min<std::size_t>(length - done, 0x10000));
        const int n = ::send(Native(handle), reinterpret_cast<const char*>(bytes + done), chunk, 0);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        const int error = WSAGetLastError();
        if (error == WSAEINTR) continue;
        return (error == WSAETIMEDOUT || error == WSAEWOULDBLOCK) ? Io::TimedOut : Io::Failed;
    }
    return Io::Done;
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

Io ReceiveSome(Handle handle, std::uint8_t* into, std::size_t max, std::size_t& got)
{
    got = 0;
    const int want = static_cast<int>(std::min<std::size_t>(max, 0x7FFFFFFF));
    for (;;) {
        const int n = ::recv(Native(handle), reinterpret_cast<char*>(into), want, 0);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return Io::Done;
        }
        if (n == 0) return Io::Closed;
        const int error = WSAGetLastError();
        if (error == WSAEINTR) continue;
        return (error == WSAETIMEDOUT || error == WSAEWOULDBLOCK) ? Io::TimedOut : Io::Failed;
    }
}

std::size_t DiscardPending(Handle handle, std::size_t maxBytes, std::uint32_t maxMs)
{
    char sink[4096];
    std::size_t total = 0;
    const std::uint32_t started = TickCountMs();
    while (total < maxBytes && TickCountMs() - started <= maxMs) {
        // Only what has arrived: a receive for no more than that never waits.
        u_long waiting = 0;
        if (ioctlsocket(Native(handle), FIONREAD, &waiting) != 0 || waiting == 0) return total;
        const std::size_t want = std::min({sizeof sink, maxBytes - total, static_cast<std::size_t>(waiting)});
        const int n = ::recv(Native(handle), sink, static_cast<int>(want), 0);
        // The peer closed, or an error: the next send or receive meets it
        // and reports it.
        if (n <= 0) return total;
        total += static_cast<std::size_t>(n);
    }
    return total;
}

void Close(Handle handle)
{
    if (handle != Invalid) closesocket(Native(handle));
}

int LastError() { return WSAGetLastError(); }

}  // namespace TcpSocket
