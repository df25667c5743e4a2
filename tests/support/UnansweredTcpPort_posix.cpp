/*
 * Builds a loopback port where a further connection attempt gets no answer, by filling the queue
 * of a listener that never accepts. The listener and the filling connections stay open until the
 * destructor, because they are what keeps the queue full.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/FakeTcpPeer.h"

UnansweredTcpPort::UnansweredTcpPort()
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener == -1 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 0) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so the listener is closed here.
        if (listener != -1) close(listener);
        throw std::runtime_error("UnansweredTcpPort: cannot listen on 127.0.0.1");
    }
    Listener = listener;
    ListenPort = ntohs(address.sin_port);
    // Connections nobody accepts fill the queue; once one is left without
    // an answer, so is every later one.
    for (int k = 0; k < 16 && !Filled; ++k) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd == -1) break;
        // Stored before connect, so the destructor closes it however the attempt ends.
        Fillers.push_back(fd);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
        if (errno != EINPROGRESS) break;
        pollfd p{fd, POLLOUT, 0};
        // Zero means 300 ms passed without an answer; a completed connection makes poll return 1
        // and the loop goes on.
        Filled = poll(&p, 1, 300) == 0;
    }
}

UnansweredTcpPort::~UnansweredTcpPort()
{
    for (TestSockets::Socket fd : Fillers) close(static_cast<int>(fd));
    close(static_cast<int>(Listener));
}
