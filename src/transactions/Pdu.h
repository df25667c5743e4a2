#pragma once
// The Modbus protocol data unit of each function, in one place. The RTU
// frame wraps it in slave address + CRC, the TCP frame in the seven-byte
// header; both links use these rules to build requests and judge answers.
#include <cstddef>
#include <cstdint>

#include "transactions/ResultCode.h"

namespace Pdu {

// Request PDUs. Each writes into out (at least 6 + count bytes) and returns
// the PDU length. Addresses are the wire addresses (already start - 1);
// values and data go out exactly as given (the caller built them in wire
// order).
//
//   reads 01..04   | fc | addr hi | addr lo | qty hi | qty lo |
//   writes 05, 06  | fc | addr hi | addr lo | val[0] | val[1] |
//   write 15, 16   | fc | addr hi | addr lo | qty hi | qty lo | n | n data bytes |
std::size_t BuildRead(std::uint8_t* out, std::uint8_t function, std::uint16_t address,
                      std::uint16_t quantity);
std::size_t BuildWriteSingle(std::uint8_t* out, std::uint8_t function, std::uint16_t address,
                             const std::uint8_t value[2]);
std::size_t BuildWriteMultiple(std::uint8_t* out, std::uint8_t function, std::uint16_t address,
                               std::uint16_t quantity, const std::uint8_t* data,
                               std::uint8_t byteCount);

// The most one write may carry: 123 registers (246 data bytes) under
// function 16, 1968 coils under 15. An RTU frame may be at most 256 bytes
// long; more would make it longer, and a conforming slave refuses it.
inline constexpr std::uint16_t MaxWriteRegisters = 123;
inline constexpr std::uint16_t MaxWriteCoils = 1968;

// Length of the answer PDU (function code onwards) of a good answer.
inline std::size_t ReadAnswerLength(std::uint8_t byteCount) { return 2u + byteCount; }
inline constexpr std::size_t WriteAnswerLength = 5;
inline constexpr std::size_t ExceptionAnswerLength = 2;

// Byte count of a read answer: 2 per register, one per 8 bits rounded up.
// Wider than a byte: an unchecked bit quantity may ask for more than 255.
// The bit count is rounded without wrapping, so that a quantity the 16-bit
// wire field cuts short still expects an answer no slave can give.
inline std::uint32_t RegisterByteCount(std::uint32_t quantity) { return 2u * quantity; }
inline std::uint32_t BitByteCount(std::uint32_t quantity)
{
    return quantity / 8u + (quantity % 8u != 0 ? 1u : 0u);
}

// The result of an exception answer: the slave's exception code as it came,
// unless it is 0 or one of the master's own codes (100..111), which a
// working slave never sends and which would otherwise read as success, as
// a time-out or as a lost connection.
inline ResultCode ExceptionResult(std::uint8_t code)
{
    return IsMasterResult(code) ? Result::IllegalResponse : code;
}

// The count or echo check of a good-length answer PDU (pdu[0] is the
// function code): reads compare the byte count, 05/06 the echoed value,
// 15/16 the echoed quantity. The echoed address is not compared.
bool ReadCountMatches(const std::uint8_t* pdu, std::uint32_t expectedByteCount);
bool SingleEchoMatches(const std::uint8_t* pdu, const std::uint8_t value[2]);
bool QuantityEchoMatches(const std::uint8_t* pdu, std::uint16_t quantity);

// Wire address of a 1-based start address. Start 0 has no wire address:
// it would wrap to 65535, so the transactions refuse it.
inline bool WireAddress(std::uint32_t start, std::uint16_t& wire)
{
    if (start == 0) return false;
    wire = static_cast<std::uint16_t>(start - 1);
    return true;
}

}  // namespace Pdu
