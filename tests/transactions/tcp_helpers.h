#pragma once
// Small helpers shared by the TCP link and transaction tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "transactions/Tcpclient.h"

using Bytes = std::vector<std::uint8_t>;

// Connects to 127.0.0.1:port; records a failure (and returns false) if the
// connection could not be made.
inline bool ConnectTo(TCPClient& client, std::uint16_t port, std::uint32_t timeoutMs)
{
    const bool open = client.Open("127.0.0.1", std::to_string(port).c_str(), timeoutMs);
    EXPECT_TRUE(open) << "cannot connect to 127.0.0.1:" << port;
    return open;
}

// Writes the header's length field (bytes 4-5, high byte first).
inline void PutFollowingLength(Bytes& frame, unsigned following)
{
    frame[4] = static_cast<std::uint8_t>(following >> 8);
    frame[5] = static_cast<std::uint8_t>(following & 0xFF);
}

// The answer to a register read from transaction 1: header, function, byte
// count, then the registers high byte first.
inline Bytes RegisterAnswer(std::uint8_t unit, std::uint8_t function,
                            const std::vector<std::uint16_t>& registers)
{
    const auto byteCount = static_cast<std::uint8_t>(2 * registers.size());
    Bytes answer = {0, 1, 0, 0, 0, 0, unit, function, byteCount};
    PutFollowingLength(answer, 3u + byteCount);
    for (std::uint16_t r : registers) {
        answer.push_back(static_cast<std::uint8_t>(r >> 8));
        answer.push_back(static_cast<std::uint8_t>(r & 0xFF));
    }
    return answer;
}

// A frame with another transaction identifier (bytes 0-1).
inline Bytes WithTransactionId(Bytes frame, std::uint16_t id)
{
    frame[0] = static_cast<std::uint8_t>(id >> 8);
    frame[1] = static_cast<std::uint8_t>(id & 0xFF);
    return frame;
}

// Registers of the last good read answer in the client's receive buffer.
inline std::vector<std::uint16_t> AnswerRegisters(const TCPClient& client, std::size_t count)
{
    std::vector<std::uint16_t> values;
    for (std::size_t k = 0; k < count; ++k)
        values.push_back(static_cast<std::uint16_t>((client.RxBuffer[9 + 2 * k] << 8) |
                                                    client.RxBuffer[10 + 2 * k]));
    return values;
}

// Test cases carry a Name; print that instead of their bytes.
template <typename Case>
    requires requires(const Case& c) { c.Name; }
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.Name;
}

// Names parameterised cases after their Name.
inline constexpr auto CaseName = [](const auto& info) { return std::string(info.param.Name); };
