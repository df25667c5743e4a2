/*
 * Makes a loopback port that leaves new connections unanswered, by queueing non-blocking connects
 * on a listener that never accepts. Filled turns true once an attempt stays pending, and the
 * sockets are held until the destructor to keep the queue occupied.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "support/FakeTcpPeer.h"

UnansweredTcpPort::UnansweredTcpPort()
{
    std::uint16_t port = 0;
    // A socket made by the test layer has Winsock started.
    TestSockets::Close(TestSockets::BindLoopback(port, false));
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 0) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Closed by hand, since a throwing constructor gets no destructor call.
        if (listener != INVALID_SOCKET) closesocket(listener);
        throw std::runtime_error("UnansweredTcpPort: cannot listen on 127.0.0.1");
    }
    Listener = static_cast<TestSockets::Socket>(listener);
    ListenPort = ntohs(address.sin_port);
    // Connections nobody accepts fill the queue; once one is left without
    // an answer, so is every later one.
    for (int k = 0; k < 16 && !Filled; ++k) {
        const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET) break;
        Fillers.push_back(static_cast<TestSockets::Socket>(s));
        u_long nonBlocking = 1;
        // Has to precede connect, which would otherwise block on the very attempt that finds the
        // queue full.
        ioctlsocket(s, FIONBIO, &nonBlocking);
        if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
        // Winsock reports a connect in progress as WSAEWOULDBLOCK; other errors end the filling.
        if (WSAGetLastError() != WSAEWOULDBLOCK) break;
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        timeval wait{0, 300000};
        // After 300000 microseconds, or 0.3 seconds, without becoming writable, select returns 0
        // and the queue counts as full. A completed connection is writable and leads to another
        // round, up to 16.
        Filled = select(0, nullptr, &writable, nullptr, &wait) == 0;
    }
}

UnansweredTcpPort::~UnansweredTcpPort()
{
    for (TestSockets::Socket s : Fillers) closesocket(static_cast<SOCKET>(s));
    closesocket(static_cast<SOCKET>(Listener));
}
