#pragma once
// A serial line's settings, and how to find the one a driver will not
// take: read back from a driver that keeps what it can (Linux), or offered
// one at a time to a driver that takes them whole or not at all (Windows).
#include <cstdint>
#include <functional>

struct SerialLineSettings {
    std::uint32_t BaudRateBps = 9600;
    std::uint8_t Parity = 0;       // 0 none, 1 odd, 2 even
    std::uint8_t StopBits = 0;     // 0 one, 1 one and a half, 2 two
    std::uint8_t DataBits = 8;     // 5..8
    std::uint8_t FlowControl = 0;  // 0 none, 1 RTS/CTS, 2 DSR/DTR, others as 0
};

// The settings with every code a link does not know taken as the first of
// its list (8 data bits for a size outside 5 to 8).
SerialLineSettings WithKnownCodes(SerialLineSettings settings);

// One setting of the line, in the order a driver is offered them.
enum class SerialSetting { None, Speed, DataBits, Parity, StopBits, FlowControl };

// The first setting a driver holds otherwise than asked, or None. A speed
// within 2 % of the one asked is the speed asked (drivers round to what
// their clock divides, and a receiver takes a few per cent); two stop bits
// held for one and a half are what was asked (every receiver set to 1.5 or
// 1 takes them).
SerialSetting FirstSettingNotHeld(const SerialLineSettings& asked, const SerialLineSettings& held);

// Offers a driver that takes settings whole or not at all the asked ones,
// one more at a time (in the order of SerialSetting) over what it held
// before; the first it refuses, or None when it takes them all.
SerialSetting FirstSettingRefused(const SerialLineSettings& before, const SerialLineSettings& asked,
                                  const std::function<bool(const SerialLineSettings&)>& takes);
