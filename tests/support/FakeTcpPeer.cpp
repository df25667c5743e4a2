/*
 * Plays a scripted peer on a thread of its own: the constructor opens the listener and a wake-up
 * pipe, then starts Run, which accepts one connection and takes the steps in turn. Lock guards the
 * progress shared with the test, and Changed tells either side that it moved on. A wait inside
 * poll cannot see Changed, so the destructor also writes to the pipe. UnansweredTcpPort shares the
 * loopback listener helper but needs no thread: it only fills the queue of waiting connections.
 */
#include "support/FakeTcpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace {
// Binding to port 0 lets the system pick a free port, and getsockname then tells which one it was.
// With listening false the socket is bound only.
int ListenOnLoopback(std::uint16_t& port, bool listening, int backlog = 4)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd == -1) throw std::runtime_error("FakeTcpPeer: socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == -1 ||
        (listening && listen(fd, backlog) == -1) ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == -1) {
        close(fd);
        throw std::runtime_error("FakeTcpPeer: cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}
}  // namespace

FakeTcpPeer::FakeTcpPeer(std::vector<Step> script) : Script(std::move(script))
{
    Listener = ListenOnLoopback(ListenPort, true);
    int wake[2];
    if (pipe(wake) == -1) throw std::runtime_error("FakeTcpPeer: pipe failed");
    WakeRead = wake[0];
    WakeWrite = wake[1];
    // Started last, as Run uses the listener and the pipe from its first line.
    Worker = std::thread([this] { Run(); });
}

FakeTcpPeer::~FakeTcpPeer()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
    }
    // Changed wakes a step that waits on the lock, the pipe one that waits in poll. The
    // descriptors are closed only after the join, since Run may use them until it ends.
    Changed.notify_all();
    const char wake = 'x';
    (void)!write(WakeWrite, &wake, 1);
    Worker.join();
    close(Listener);
    close(WakeRead);
    close(WakeWrite);
}

std::uint16_t FakeTcpPeer::UnusedPort()
{
    // Bound but never listening: the port stays ours (so nobody else takes
    // it) only while the socket is open; closing it right away leaves a
    // port that refuses connections.
    std::uint16_t port = 0;
    close(ListenOnLoopback(port, false));
    return port;
}

void FakeTcpPeer::Release()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Released = true;
    }
    Changed.notify_all();
}

bool FakeTcpPeer::WaitForSteps(std::size_t count, int limitMs)
{
    std::unique_lock<std::mutex> guard(Lock);
    return Changed.wait_for(guard, std::chrono::milliseconds(limitMs),
                            [&] { return StepsDone >= count; });
}

std::vector<std::vector<std::uint8_t>> FakeTcpPeer::Requests() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Received;
}

// Waits for fd to become readable; false when the peer is being destroyed.
bool FakeTcpPeer::WaitReadable(int fd)
{
    // The byte in the pipe is never read, so once the destructor has written it, every later call
    // returns false too. A hang-up on fd counts as readable here; the recv that follows reports
    // it.
    pollfd fds[2] = {{fd, POLLIN, 0}, {WakeRead, POLLIN, 0}};
    for (;;) {
        const int rc = poll(fds, 2, -1);
        if (rc == -1 && errno == EINTR) continue;
        if (rc == -1 || (fds[1].revents & POLLIN)) return false;
        return true;
    }
}

bool FakeTcpPeer::ReadExactly(int fd, std::uint8_t* into, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        if (!WaitReadable(fd)) return false;
        const ssize_t n = recv(fd, into + done, count - done, 0);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void FakeTcpPeer::Run()
{
    if (!WaitReadable(Listener)) return;
    int connection = accept(Listener, nullptr, nullptr);
    if (connection == -1) return;
    const int one = 1;
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    for (const Step& step : Script) {
        bool ok = true;
        switch (step.What) {
        case Step::Kind::ReadRequest: {
            std::vector<std::uint8_t> request(7);
            ok = ReadExactly(connection, request.data(), 7);
            if (ok) {
                // Bytes 4 and 5 hold the length, high byte first, and it counts the unit
                // identifier, which is already among the 7 bytes read. A length of 6 therefore
                // leaves 5 bytes to read, 12 in all; a length of 0 or 1 leaves none.
                const std::size_t following = (std::size_t{request[4]} << 8) | request[5];
                const std::size_t rest = following > 1 ? following - 1 : 0;
                request.resize(7 + rest);
                ok = ReadExactly(connection, request.data() + 7, rest);
            }
            if (ok) {
                std::lock_guard<std::mutex> guard(Lock);
                Received.push_back(std::move(request));
            }
            break;
        }
        case Step::Kind::Send:
        case Step::Kind::Reply: {
            std::vector<std::uint8_t> bytes = step.Bytes;
            if (step.What == Step::Kind::Reply && bytes.size() >= 2) {
                std::lock_guard<std::mutex> guard(Lock);
                // A Reply before any request keeps its own first two bytes.
                if (!Received.empty()) std::copy_n(Received.back().begin(), 2, bytes.begin());
            }
            ok = send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
            break;
        }
        case Step::Kind::Pause: {
            std::unique_lock<std::mutex> guard(Lock);
            // Waits on Changed instead of sleeping, so that destruction cuts the pause short; a
            // Release does not, as the predicate asks for Stopping alone.
            Changed.wait_for(guard, std::chrono::milliseconds(step.Ms), [&] { return Stopping; });
            ok = !Stopping;
            break;
        }
        case Step::Kind::Close:
            close(connection);
            connection = -1;
            break;
        case Step::Kind::WaitForRelease: {
            std::unique_lock<std::mutex> guard(Lock);
            Changed.wait(guard, [&] { return Released || Stopping; });
            // Used up here, so each WaitForRelease needs a Release of its own; one that came
            // before this step counts.
            Released = false;
            ok = !Stopping;
            break;
        }
        }
        if (!ok) break;
        {
            // Only steps that succeeded are counted; a Close is counted too, before the loop ends.
            std::lock_guard<std::mutex> guard(Lock);
            ++StepsDone;
        }
        Changed.notify_all();
        if (connection == -1) break;
    }

    if (connection != -1) {
        // Stay connected and silent until the test is done with us.
        std::unique_lock<std::mutex> guard(Lock);
        Changed.wait(guard, [&] { return Stopping; });
        guard.unlock();
        close(connection);
    }
}

UnansweredTcpPort::UnansweredTcpPort()
{
    Listener = ListenOnLoopback(ListenPort, true, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(ListenPort);
    // Connections nobody accepts fill the queue; once one is left without
    // an answer, so is every later one.
    for (int k = 0; k < 16 && !Filled; ++k) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd == -1) break;
        Fillers.push_back(fd);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
        if (errno != EINPROGRESS) break;
        pollfd p{fd, POLLOUT, 0};
        // A connect still in progress after 300 ms got no answer, so the queue is full and the
        // port is ready for use. If poll returns sooner, the next socket is tried, up to 16 in
        // all.
        Filled = poll(&p, 1, 300) == 0;
    }
}

UnansweredTcpPort::~UnansweredTcpPort()
{
    // The fillers stay open until now because they hold the places in the queue.
    for (int fd : Fillers) close(fd);
    close(Listener);
}
