#pragma once
// Thin layer over stream sockets (POSIX sockets on Linux, Winsock 2 on
// Windows) for the Modbus TCP link. It only moves bytes and reports what
// happened; the link decides what the user is told.
#include <cstddef>
#include <cstdint>

namespace TcpSocket {

// A connected socket: a descriptor on Linux, a SOCKET on Windows.
using Handle = std::intptr_t;
inline constexpr Handle Invalid = -1;

enum class ConnectResult {
    Connected,
    ResolveFailed,   // host/port could not be resolved
    SocketFailed,    // a socket could not be created for a resolved address
    NoneConnected,   // every resolved address refused or was unreachable
};

// Resolves host and port (a service name or number; any address family,
// stream sockets, TCP) and tries each address in the order the resolver
// gives them until one connects. socket is Invalid unless Connected.
ConnectResult Connect(const char* host, const char* port, Handle& socket);

// Sets the blocking receive time-out. False on failure; LastError() says why.
bool SetReceiveTimeout(Handle socket, std::uint32_t ms);

enum class Io {
    Done,      // bytes moved
    Closed,    // the peer closed the connection (receive only)
    TimedOut,  // nothing within the time allowed
    Failed,    // any other error; LastError() says which
};

// Sends every byte, never raising SIGPIPE on a connection the peer dropped.
Io SendAll(Handle socket, const std::uint8_t* bytes, std::size_t length);

// Waits up to ms for bytes to read (or for the peer to close).
Io WaitReadable(Handle socket, std::uint32_t ms);

// One receive of at most max bytes into `into`; got is the count on Done.
Io ReceiveSome(Handle socket, std::uint8_t* into, std::size_t max, std::size_t& got);

// Reads and throws away whatever has already arrived, without waiting,
// but no more than maxBytes and for no longer than maxMs: a peer that
// streams faster than it can be read must not hold the caller here.
// Returns the number of bytes thrown away.
std::size_t DiscardPending(Handle socket, std::size_t maxBytes, std::uint32_t maxMs);

void Close(Handle socket);

// The system's error code of the last failed call on this thread (errno,
// or WSAGetLastError on Windows).
int LastError();

}  // namespace TcpSocket
