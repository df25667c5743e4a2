/*
 * Implements the test sockets on POSIX calls, with file descriptors carried in the wider Socket
 * type. BindLoopback supplies the listener from which ConnectedPair builds both ends of a
 * connection, the second through Accept. Sockets made here are close-on-exec, so a program started
 * by a test does not hold them open. The caller owns each returned socket and ends it with Close.
 */
#include "support/TestSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace TestSockets {

Socket BindLoopback(std::uint16_t& port, bool listening)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd == -1) return None;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address still has port 0, which lets the system choose; getsockname then overwrites it
    // with the port chosen.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == -1 ||
        (listening && listen(fd, 4) == -1) ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == -1) {
        close(fd);
        return None;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// One thread is enough: the system completes the connect from the listen queue before Accept is
// called. On failure a is left untouched, while b may have been set to None.
bool ConnectedPair(Socket& a, Socket& b)
{
    std::uint16_t port = 0;
    const Socket listener = BindLoopback(port, true);
    if (listener == None) return false;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = fd != -1 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    b = connected ? Accept(listener) : None;
    // Closing the listener does not affect the connection already accepted.
    Close(listener);
    if (!connected || b == None) {
        if (fd != -1) close(fd);
        return false;
    }
    a = fd;
    return true;
}

Socket Accept(Socket listener)
{
    const int fd = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd == -1) return None;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool WaitReadable(Socket s, int ms)
{
    pollfd p{static_cast<int>(s), POLLIN, 0};
    for (;;) {
        const int rc = poll(&p, 1, ms);
        // A signal restarts the wait with the full ms, so the total can exceed it.
        if (rc == -1 && errno == EINTR) continue;
        return rc > 0;
    }
}

long Receive(Socket s, std::uint8_t* into, std::size_t max)
{
    return static_cast<long>(recv(static_cast<int>(s), into, max, 0));
}

long Send(Socket s, const std::uint8_t* bytes, std::size_t length)
{
    // MSG_NOSIGNAL turns a write to a closed connection into -1, where SIGPIPE would end the test
    // process.
    return static_cast<long>(send(static_cast<int>(s), bytes, length, MSG_NOSIGNAL));
}

void Close(Socket s)
{
    if (s != None) close(static_cast<int>(s));
}

// Adds user and system time over all threads; the difference between two calls gives the cost of
// what ran between them.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool ResetSeenAsClose() { return false; }

bool GiveUpAfter(Socket s, int ms)
{
    // Also when the peer's window is shut: the system probes it, and gives
    // up when the probes have gone on longer than ms.
    const unsigned limit = static_cast<unsigned>(ms);
    return setsockopt(static_cast<int>(s), IPPROTO_TCP, TCP_USER_TIMEOUT, &limit, sizeof limit) == 0;
}

void FillUntilStalled(Socket s)
{
    static const std::uint8_t filler[65536] = {};
    // MSG_DONTWAIT makes send return -1 once the buffers are full, which ends the loop instead of
    // blocking.
    while (send(static_cast<int>(s), filler, sizeof filler, MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
    }
}

}  // namespace TestSockets
