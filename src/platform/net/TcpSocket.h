#pragma once
// Thin layer over stream sockets (POSIX sockets on Linux, Winsock 2 on
// Windows) for the Modbus TCP link. It only moves bytes and reports what
// happened; the link decides what the user is told.
#include <cstddef>
#include <cstdint>
#include <string>

// A resolved address, as getaddrinfo gives it (netdb.h, ws2tcpip.h).
struct addrinfo;

namespace TcpSocket {

// A connected socket: a descriptor on Linux, a SOCKET on Windows.
using Handle = std::intptr_t;
inline constexpr Handle Invalid = -1;

enum class ConnectResult {
    Connected,
    ResolveFailed,   // host/port could not be resolved
    SocketFailed,    // no socket could be made for the last address tried
    NoneConnected,   // every resolved address refused, stayed silent or was unreachable
};

// Why a connection was not made, in terms both systems share.
enum class ConnectReason {
    None,                // connected
    Refused,             // the host answered, but nothing listens on the port
    NoAnswer,            // no answer within the time-out
    NetworkUnreachable,  // no route to the host's network from here
    HostUnreachable,     // the network is there, the host does not answer on it
    NoResources,         // local address in use, or out of ports, descriptors or memory
    Unresolved,          // the host or port could not be resolved
    Other,
};

struct ConnectFailure {
    ConnectReason Reason = ConnectReason::None;
    // The system's error code behind the reason (errno, a WSA code, or the
    // resolver's code for Unresolved) and the system's words for it.
    int Error = 0;
    std::string ErrorText;
};

// Resolves host and port (a service name or number; any address family,
// stream sockets, TCP) and tries each address in the order the resolver
// gives them until one connects, giving each attempt at most timeoutMs
// for the handshake. socket is Invalid unless Connected; failure says why
// the last attempt failed.
ConnectResult Connect(const char* host, const char* port, std::uint32_t timeoutMs, Handle& socket,
                      ConnectFailure& failure);

// Tries each address of the list in order until one connects, as Connect
// does with the resolver's answer. An address whose socket cannot be made
// (an IPv6 address on a host without IPv6) is passed over like one that
// does not answer; result and failure are those of the last address tried.
ConnectResult ConnectFirst(const addrinfo* addresses, std::uint32_t timeoutMs, Handle& socket,
                           ConnectFailure& failure);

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
