#pragma once
// The Modbus RTU CRC-16 (reflected polynomial 0xA001, start 0xFFFF, no final
// inversion), table-driven with the two published 256-entry tables.
#include <cstddef>
#include <cstdint>

namespace Crc {

// HighTable starts 00 C1 81 40, LowTable starts 00 C0 C1 01.
extern const std::uint8_t HighTable[256];
extern const std::uint8_t LowTable[256];

// The two CRC bytes of data in the order they go on the wire: first is the
// low-order byte of the CRC, which the RTU frame sends first.
struct Bytes {
    std::uint8_t First;
    std::uint8_t Second;
};

// The tables are passed in so that a link can run the computation on the
// copies it holds.
inline Bytes Compute(const std::uint8_t* data, std::size_t length,
                     const std::uint8_t* highTable = HighTable,
                     const std::uint8_t* lowTable = LowTable)
{
    std::uint8_t hi = 0xFF;
    std::uint8_t lo = 0xFF;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t index = hi ^ data[i];
        hi = lo ^ highTable[index];
        lo = lowTable[index];
    }
    return {hi, lo};
}

}  // namespace Crc
