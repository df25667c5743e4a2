#pragma once
// The socket calls as each system makes them, for TcpSocket.cpp, which
// holds what both systems do alike: the walk over the resolved addresses,
// the connect bounded by the time-out, and the loops of sending, receiving
// and reading away. Defined once per system (TcpSocket_posix.cpp,
// TcpSocket_win.cpp); nothing outside this folder includes it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net/TcpSocket.h"

// The address structures and calls both systems name alike (getaddrinfo,
// addrinfo, sockaddr).
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

namespace TcpSocket::System {

// Readies the socket calls once for the whole run; false when they
// cannot be used (failure then says why).
bool Start(ConnectFailure& failure);

// Why host and port did not resolve: getaddrinfo's code in words.
ConnectFailure ResolveFailure(int code);

// A socket for the address, not handed down to programs this one starts;
// Invalid when none could be made (Error() says why).
Handle Open(const addrinfo& address);

// The system's code of the last failed call of this thread.
int Error();
// What a connect's error means, and the system's words for it.
ConnectReason ReasonOf(int error);
std::string ErrorText(int error);

// The system's codes of the errors the shared code acts on; every other
// error is a failure, "timed out" (ETIMEDOUT, WSAETIMEDOUT) included.
struct ErrorCodes {
    int Interrupted;  // a signal came: make the call again
    int WouldBlock;   // nothing now
};
extern const ErrorCodes Codes;

// Starts a handshake without blocking: 0 when it is already done, -1 when
// it goes on (WaitConnected tells the end), else the error.
int StartConnect(Handle socket, const addrinfo& address);
// Waits at most ms until the handshake has ended: 0 when it ended (its
// outcome is PendingError), the system's "timed out" when it did not,
// else the error.
int WaitConnected(Handle socket, std::uint32_t ms);
// The outcome of an ended handshake: 0 when connected, else its error.
int PendingError(Handle socket);
// Back to blocking calls: 0, else the error.
int SetBlocking(Handle socket);

// One send or receive as the system makes it: the count, or -1 (Error()).
long SendSome(Handle socket, const std::uint8_t* bytes, std::size_t length);
long ReceiveOnce(Handle socket, std::uint8_t* into, std::size_t max);
// A receive of what has already arrived, never waiting: the count, 0 when
// nothing is waiting or the peer closed, -1 on error.
long ReceiveArrived(Handle socket, std::uint8_t* into, std::size_t max);

}  // namespace TcpSocket::System
