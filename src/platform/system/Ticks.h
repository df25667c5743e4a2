#pragma once
// Millisecond clock and sleep used by the links' waits and the poll delay.
#include <cstdint>

// Milliseconds since an arbitrary start; wraps like a 32-bit tick counter,
// so take differences unsigned.
std::uint32_t TickCountMs();
void SleepMs(std::uint32_t ms);
