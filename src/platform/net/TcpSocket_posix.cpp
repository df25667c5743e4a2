#include "platform/net/TcpSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/system/Ticks.h"

namespace TcpSocket {
namespace {
int Descriptor(Handle handle) { return static_cast<int>(handle); }

std::string ErrorText(int error)
{
    char buffer[128];
    // The GNU strerror_r: the text may or may not be in the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

ConnectReason ReasonOf(int error)
{
    switch (error) {
    case ECONNREFUSED: return ConnectReason::Refused;
    case ETIMEDOUT: return ConnectReason::NoAnswer;
    case ENETUNREACH:
    case ENETDOWN: return ConnectReason::NetworkUnreachable;
    case EHOSTUNREACH:
    case EHOSTDOWN: return ConnectReason::HostUnreachable;
    case EADDRINUSE:
    case EADDRNOTAVAIL:
    case EAGAIN:  // connect: no local port left
    case ENOBUFS:
    case ENOMEM:
    case EMFILE:
    case ENFILE: return ConnectReason::NoResources;
    default: return ConnectReason::Other;
    }
}

ConnectFailure FailureOf(int error) { return {ReasonOf(error), error, ErrorText(error)}; }

ConnectFailure ResolveFailure(int code)
{
    if (code == EAI_SYSTEM) return {ConnectReason::Unresolved, errno, ErrorText(errno)};
    return {ConnectReason::Unresolved, code, gai_strerror(code)};
}

// Waits until the handshake a non-blocking connect started has ended, for
// at most timeoutMs; 0 once connected, else the error (ETIMEDOUT when no
// answer came in time).
int WaitConnected(int socket, std::uint32_t timeoutMs)
{
    const std::uint32_t started = TickCountMs();
    pollfd p{socket, POLLOUT, 0};
    for (;;) {
        const std::uint32_t elapsed = TickCountMs() - started;
        if (elapsed >= timeoutMs) return ETIMEDOUT;
        const std::uint32_t left = std::min<std::uint32_t>(timeoutMs - elapsed, INT_MAX);
        const int rc = ::poll(&p, 1, static_cast<int>(left));
        if (rc == 0) return ETIMEDOUT;
        if (rc == -1) {
            if (errno == EINTR) continue;
            return errno;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == -1) return errno;
        return error;
    }
}

// A blocking connect may wait for minutes on an address that swallows
// the handshake: connect without blocking and wait for the outcome
// ourselves, then go back to blocking calls for the link. 0 or the error.
int ConnectWithin(int socket, const sockaddr* address, socklen_t length, std::uint32_t timeoutMs)
{
    const int flags = fcntl(socket, F_GETFL);
    if (flags == -1 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) == -1) return errno;
    int error = 0;
    if (::connect(socket, address, length) == -1) {
        error = errno;
        // Interrupted, the handshake goes on by itself: wait for it as well.
        if (error == EINPROGRESS || error == EINTR) error = WaitConnected(socket, timeoutMs);
    }
    if (error == 0 && fcntl(socket, F_SETFL, flags) == -1) error = errno;
    return error;
}
}  // namespace

ConnectResult Connect(const char* host, const char* port, std::uint32_t timeoutMs, Handle& socket,
                      ConnectFailure& failure)
{
    socket = Invalid;
    failure = {};
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    const int resolved = getaddrinfo(host, port, &hints, &list);
    if (resolved != 0) {
        failure = ResolveFailure(resolved);
        return ConnectResult::ResolveFailed;
    }

    ConnectResult result = ConnectResult::NoneConnected;
    for (addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        const int s = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC,
                               entry->ai_protocol);
        if (s == -1) {
            failure = FailureOf(errno);
            result = ConnectResult::SocketFailed;
            break;
        }
        const int error = ConnectWithin(s, entry->ai_addr, entry->ai_addrlen, timeoutMs);
        if (error == 0) {
            socket = s;
            failure = {};
            result = ConnectResult::Connected;
            break;
        }
        failure = FailureOf(error);
        ::close(s);
    }
    freeaddrinfo(list);
    return result;
}

bool SetReceiveTimeout(Handle handle, std::uint32_t ms)
{
    const int socket = Descriptor(handle);
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

Io SendAll(Handle handle, const std::uint8_t* bytes, std::size_t length)
{
    const int socket = Descriptor(handle);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::send(socket, bytes + done, length - done, MSG_NOSIGNAL);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? Io::TimedOut : Io::Failed;
    }
    return Io::Done;
}

Io WaitReadable(Handle handle, std::uint32_t ms)
{
    const int socket = Descriptor(handle);
    pollfd p{socket, POLLIN, 0};
    for (;;) {
        const int rc = ::poll(&p, 1, static_cast<int>(ms > 0x7FFFFFFFu ? 0x7FFFFFFFu : ms));
        if (rc > 0) return Io::Done;  // readable, hung up or in error: the receive will tell
        if (rc == 0) return Io::TimedOut;
        if (errno != EINTR) return Io::Failed;
    }
}

Io ReceiveSome(Handle handle, std::uint8_t* into, std::size_t max, std::size_t& got)
{
    const int socket = Descriptor(handle);
    got = 0;
    for (;;) {
        const ssize_t n = ::recv(socket, into, max, 0);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return Io::Done;
        }
        if (n == 0) return Io::Closed;
        if (errno == EINTR) continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? Io::TimedOut : Io::Failed;
    }
}

std::size_t DiscardPending(Handle handle, std::size_t maxBytes, std::uint32_t maxMs)
{
    const int socket = Descriptor(handle);
    std::uint8_t sink[4096];
    std::size_t total = 0;
    const std::uint32_t started = TickCountMs();
    while (total < maxBytes && TickCountMs() - started <= maxMs) {
        const ssize_t n = ::recv(socket, sink, std::min(sizeof sink, maxBytes - total), MSG_DONTWAIT);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            continue;
        }
        if (n == -1 && errno == EINTR) continue;
        // Nothing more waiting (EAGAIN), the peer closed, or an error: the
        // next send or receive meets the last two and reports them.
        return total;
    }
    return total;
}

void Close(Handle handle)
{
    if (handle != Invalid) ::close(Descriptor(handle));
}

int LastError() { return errno; }

}  // namespace TcpSocket
