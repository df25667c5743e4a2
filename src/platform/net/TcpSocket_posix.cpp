/*
 * Supplies the Linux side of the socket layer: the System functions that the shared connect, send
 * and receive loops call, and the few public functions that need no shared loop. A connect runs in
 * steps: Open, StartConnect, WaitConnected if the handshake is still going on, PendingError for
 * its outcome, then SetBlocking. The connect steps return an error code directly, while the
 * transfers return -1 and leave the code in errno for Error, to be read before another call
 * changes it.
 */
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

#include "platform/net/TcpSocketSystem.h"
#include "platform/system/Ticks.h"

namespace TcpSocket {
namespace {
// Handle is wide enough for either system; here it holds an int descriptor, so nothing is lost.
int Descriptor(Handle handle) { return static_cast<int>(handle); }

}  // namespace

namespace System {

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
    // Comes from the kernel or from WaitConnected when our own limit runs out; both read as no
    // answer.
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

// Nothing needs setting up here, so the failure is left untouched.
bool Start(ConnectFailure&) { return true; }

ConnectFailure ResolveFailure(int code)
{
    // With EAI_SYSTEM the real cause is in errno, so this must run before any other call can
    // change it. Other codes belong to the resolver and have their own texts.
    if (code == EAI_SYSTEM) return {ConnectReason::Unresolved, errno, ErrorText(errno)};
    return {ConnectReason::Unresolved, code, gai_strerror(code)};
}

Handle Open(const addrinfo& address)
{
    return ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
}

int Error() { return errno; }
// EAGAIN is EWOULDBLOCK here (also what a receive time-out gives).
const ErrorCodes Codes = {EINTR, EWOULDBLOCK};

int StartConnect(Handle socket, const addrinfo& address)
{
    const int fd = Descriptor(socket);
    const int flags = fcntl(fd, F_GETFL);
    // The other flags are read first and kept; only O_NONBLOCK is added.
    if (flags == -1 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1) return errno;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
    // Interrupted, the handshake goes on by itself: wait for it as well.
    return errno == EINPROGRESS || errno == EINTR ? -1 : errno;
}

int WaitConnected(Handle socket, std::uint32_t ms)
{
    const std::uint32_t started = TickCountMs();
    pollfd p{Descriptor(socket), POLLOUT, 0};
    for (;;) {
        const std::uint32_t elapsed = TickCountMs() - started;
        // Worked out anew each round, so signals cannot stretch the wait: with 3000 ms and a
        // signal after 1200, the next poll gets 1800. A limit of 0 times out without polling.
        if (elapsed >= ms) return ETIMEDOUT;
        const std::uint32_t left = std::min<std::uint32_t>(ms - elapsed, INT_MAX);
        const int rc = ::poll(&p, 1, static_cast<int>(left));
        if (rc == 0) return ETIMEDOUT;
        // The socket also turns ready when the handshake fails, so this says that it ended, not
        // that it succeeded.
        if (rc > 0) return 0;
        if (errno != EINTR) return errno;
    }
}

int PendingError(Handle socket)
{
    int error = 0;
    socklen_t length = sizeof error;
    // Reading SO_ERROR also clears it, so the outcome can be fetched once.
    if (getsockopt(Descriptor(socket), SOL_SOCKET, SO_ERROR, &error, &length) == -1) return errno;
    return error;
}

int SetBlocking(Handle socket)
{
    const int fd = Descriptor(socket);
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) return errno;
    return 0;
}

long SendSome(Handle socket, const std::uint8_t* bytes, std::size_t length)
{
    // Never SIGPIPE on a connection the peer dropped: the error says so.
    return ::send(Descriptor(socket), bytes, length, MSG_NOSIGNAL);
}

long ReceiveOnce(Handle socket, std::uint8_t* into, std::size_t max)
{
    return ::recv(Descriptor(socket), into, max, 0);
}

long ReceiveArrived(Handle socket, std::uint8_t* into, std::size_t max)
{
    const ssize_t n = ::recv(Descriptor(socket), into, max, MSG_DONTWAIT);
    // Nothing waiting becomes 0, which ends DiscardPending just as a closed peer does; an
    // interrupted call stays -1 and is made again there.
    return n == -1 && errno == EAGAIN ? 0 : n;
}

}  // namespace System

bool SetReceiveTimeout(Handle handle, std::uint32_t ms)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    // The rest below a full second, in microseconds: 2500 ms gives 2 s and 500000 us. Zero in both
    // fields means no time-out.
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return setsockopt(Descriptor(handle), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

Io WaitReadable(Handle handle, std::uint32_t ms)
{
    pollfd p{Descriptor(handle), POLLIN, 0};
    for (;;) {
        // A value above the greatest int would turn negative, and poll would then wait without
        // end.
        const int rc = ::poll(&p, 1, static_cast<int>(ms > 0x7FFFFFFFu ? 0x7FFFFFFFu : ms));
        if (rc > 0) return Io::Done;  // readable, hung up or in error: the receive will tell
        if (rc == 0) return Io::TimedOut;
        if (errno != EINTR) return Io::Failed;
    }
}

void Close(Handle handle)
{
    // Invalid is passed over, so a handle that never got connected may be closed too.
    if (handle != Invalid) ::close(Descriptor(handle));
}

int LastError() { return errno; }

}  // namespace TcpSocket
