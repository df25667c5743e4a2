/*
 * Builds request PDUs in the caller's buffer and compares answers with what was asked. The
 * builders return the length they wrote. The checks index the answer without a length test, so the
 * caller must establish its length first.
 */
#include "transactions/Pdu.h"

#include <cstring>

namespace Pdu {
namespace {
inline void Put16(std::uint8_t* p, std::uint16_t v)
{
    // High byte first on any host: 300 goes out as 01 2C.
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v & 0xFF);
}
}  // namespace

std::size_t BuildRead(std::uint8_t* out, std::uint8_t function, std::uint16_t address,
                      std::uint16_t quantity)
{
    out[0] = function;
    Put16(out + 1, address);
    Put16(out + 3, quantity);
    return 5;
}

std::size_t BuildWriteSingle(std::uint8_t* out, std::uint8_t function, std::uint16_t address,
                             const std::uint8_t value[2])
{
    out[0] = function;
    Put16(out + 1, address);
    out[3] = value[0];
    out[4] = value[1];
    return 5;
}

std::size_t BuildWriteMultiple(std::uint8_t* out, std::uint8_t function, std::uint16_t address,
                               std::uint16_t quantity, const std::uint8_t* data,
                               std::uint8_t byteCount)
{
    out[0] = function;
    Put16(out + 1, address);
    Put16(out + 3, quantity);
    out[5] = byteCount;
    std::memcpy(out + 6, data, byteCount);
    return 6u + byteCount;
}

bool ReadCountMatches(const std::uint8_t* pdu, std::uint32_t expectedByteCount)
{
    // Compared at full width: 200 registers expect 400 bytes, which no count byte equals, whereas
    // 400 cut to a byte would match 144.
    return pdu[1] == expectedByteCount;
}

bool SingleEchoMatches(const std::uint8_t* pdu, const std::uint8_t value[2])
{
    return pdu[3] == value[0] && pdu[4] == value[1];
}

bool QuantityEchoMatches(const std::uint8_t* pdu, std::uint16_t quantity)
{
    return ((pdu[3] << 8) | pdu[4]) == quantity;
}

}  // namespace Pdu
