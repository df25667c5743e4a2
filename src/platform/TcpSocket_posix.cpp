/*
 * Opens, reads, writes and closes TCP connections with the POSIX calls, turning their return
 * values and errno into the ConnectResult and Io values. Connect yields a handle that the other
 * functions take; the caller owns it and must pass it to Close. No state is kept between calls
 * apart from what the kernel holds for the socket, such as the receive time-out.
 */
#include "platform/TcpSocket.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Ticks.h"

namespace TcpSocket {
namespace {
int Descriptor(Handle handle) { return static_cast<int>(handle); }
}  // namespace

ConnectResult Connect(const char* host, const char* port, Handle& socket)
{
    // Set first, so that every failing return leaves the caller with Invalid.
    socket = Invalid;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, port, &hints, &list) != 0) return ConnectResult::ResolveFailed;

    ConnectResult result = ConnectResult::NoneConnected;
    for (addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        const int s = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC,
                               entry->ai_protocol);
        if (s == -1) {
            result = ConnectResult::SocketFailed;
            break;
        }
        int rc;
        do {
            rc = ::connect(s, entry->ai_addr, entry->ai_addrlen);
        } while (rc == -1 && errno == EINTR);
        if (rc == 0) {
            socket = s;
            result = ConnectResult::Connected;
            break;
        }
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
    // The microseconds must stay below one million: 2500 ms becomes 2 s and 500000 us. A time of
    // zero switches the time-out off.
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
            // The kernel may take fewer bytes than offered: if 5 of 12 go, the next round starts
            // at byte 5 with 7 left.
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
        // poll takes an int and waits forever on a negative one, so larger values are capped at
        // the greatest int.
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
        // An orderly close by the peer. A receive of zero bytes would look the same, so max must
        // be above zero.
        if (n == 0) return Io::Closed;
        if (errno == EINTR) continue;
        // On a blocking socket EAGAIN is how an expired SetReceiveTimeout shows itself.
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? Io::TimedOut : Io::Failed;
    }
}

std::size_t DiscardPending(Handle handle, std::size_t maxBytes, std::uint32_t maxMs)
{
    const int socket = Descriptor(handle);
    std::uint8_t sink[4096];
    std::size_t total = 0;
    const std::uint32_t started = TickCountMs();
    // The unsigned difference stays right when the tick count wraps past zero.
    while (total < maxBytes && TickCountMs() - started <= maxMs) {
        // Asks for no more than the allowance still open: with maxBytes 5000 and 4096 already
        // read, at most 904. MSG_DONTWAIT keeps this one call from blocking on a blocking socket.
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

// Read it straight after the failure, since a later system call may overwrite errno.
int LastError() { return errno; }

}  // namespace TcpSocket
