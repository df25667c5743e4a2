#pragma once
// RTU frames for the serial tests, with a CRC computed bit by bit: an
// independent check of the table-driven one under test.
#include <cstdint>
#include <vector>

inline std::uint16_t BitwiseCrc(const std::vector<std::uint8_t>& bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// The bytes with their CRC appended, low-order byte first.
inline std::vector<std::uint8_t> WithCrc(std::vector<std::uint8_t> bytes)
{
    const std::uint16_t crc = BitwiseCrc(bytes);
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    return bytes;
}

// A read answer: slave, function, byte count, then count bytes 0, 1, 2, ...
inline std::vector<std::uint8_t> ReadAnswer(std::uint8_t slave, std::uint8_t function,
                                            std::uint8_t byteCount)
{
    std::vector<std::uint8_t> bytes = {slave, function, byteCount};
    for (int i = 0; i < byteCount; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    return WithCrc(bytes);
}
