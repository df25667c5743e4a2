#pragma once
// The few socket calls the in-process fake peers need, on either system.
#include <cstddef>
#include <cstdint>

namespace TestSockets {

using Socket = std::intptr_t;
inline constexpr Socket None = -1;

// A socket bound to 127.0.0.1 on a port the system assigns (listening or
// not); None when that fails.
Socket BindLoopback(std::uint16_t& port, bool listening);
// Two ends of one TCP connection on 127.0.0.1; false on failure.
bool ConnectedPair(Socket& a, Socket& b);
// The next connection, with Nagle off; None on failure.
Socket Accept(Socket listener);
// Whether the socket becomes readable (or closed) within ms.
bool WaitReadable(Socket s, int ms);
// One receive or send: the count, 0 when the peer closed, -1 on error.
long Receive(Socket s, std::uint8_t* into, std::size_t max);
long Send(Socket s, const std::uint8_t* bytes, std::size_t length);
void Close(Socket s);

// Whether a connection the peer resets reads as one it closed (Wine).
bool ResetSeenAsClose();

// Makes our end of a connection die as it does when the peer stops
// answering: GiveUpAfter tells the system to give up on data the peer has
// not taken after ms (false where the system offers no such setting:
// Winsock under Wine); FillUntilStalled then sends until the peer, which
// must not read, has no room left. The system ends the connection with
// "timed out" about ms later.
bool GiveUpAfter(Socket s, int ms);
void FillUntilStalled(Socket s);

// CPU time this process has used so far, in seconds.
double ProcessCpuSeconds();

}  // namespace TestSockets
