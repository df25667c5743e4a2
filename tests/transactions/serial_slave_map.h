#pragma once
// What the libmodbus test slave answers to a read of its starting map
// (see support/TestSlave.h): the whole RTU answer frame, built here
// independently of the link under test.
#include "transactions/serial_frames.h"

// Value of one item of the map at a wire address.
inline std::uint16_t SlaveMapValue(std::uint8_t function, std::uint32_t address)
{
    switch (function) {
    case 1: return address % 2 == 0;
    case 2: return address % 3 == 0;
    case 3: return static_cast<std::uint16_t>(1000 + address);
    default: return static_cast<std::uint16_t>(address);
    }
}

// start is 1-based, as the transactions take it.
inline std::vector<std::uint8_t> SlaveReadAnswer(std::uint8_t slave, std::uint8_t function,
                                                 std::uint32_t start, std::uint32_t quantity)
{
    std::vector<std::uint8_t> frame = {slave, function, 0};
    if (function >= 3) {
        for (std::uint32_t k = 0; k < quantity; ++k) {
            const std::uint16_t v = SlaveMapValue(function, start - 1 + k);
            frame.push_back(static_cast<std::uint8_t>(v >> 8));
            frame.push_back(static_cast<std::uint8_t>(v & 0xFF));
        }
    } else {
        frame.resize(3 + (quantity + 7) / 8, 0);
        for (std::uint32_t k = 0; k < quantity; ++k) {
            if (SlaveMapValue(function, start - 1 + k))
                frame[3 + k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
        }
    }
    frame[2] = static_cast<std::uint8_t>(frame.size() - 3);
    return WithCrc(frame);
}
