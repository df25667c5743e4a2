#pragma once
// Line speeds on Linux: any speed in bits per second, the non-standard ones
// (14400, 128000, 256000) included. Kept apart because it needs the
// kernel's own termios header, which clashes with <termios.h>.
#include <cstdint>

bool SetSerialLineSpeed(int fd, std::uint32_t baudRateBps);
// The output line speed a terminal is set to, in bits per second.
bool GetSerialLineSpeed(int fd, std::uint32_t& baudRateBps);
