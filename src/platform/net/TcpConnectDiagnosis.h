#pragma once
// Why a TCP connection to a slave was not made, in words a user can act
// on: nothing listens on the port, no answer came in time, the network or
// the host cannot be reached, this computer ran out of ports or memory,
// or the address could not be resolved. The same words on every system:
// the socket layer reports a ConnectReason and the system's error, this
// unit only puts them into text.
#include <cstdint>
#include <string>

#include "platform/net/TcpSocket.h"

// A few lines of UTF-8 naming the host and port tried (as typed) and the
// system's error; timeoutMs is the handshake's time-out. Empty for
// ConnectReason::None.
std::string DescribeTcpConnectFailure(const std::string& host, const std::string& port,
                                      std::uint32_t timeoutMs, const TcpSocket::ConnectFailure& failure);
