#pragma once
// The time-outs a Windows COM port's reads and writes run with, for each
// kind of read the link makes. Kept apart from the calls as a pure function
// of the wait, so that both systems can check them against the rules of
// ReadFile (SetCommTimeouts, COMMTIMEOUTS): a read is bounded only where
// the rules say it is, and a driver that follows their letter must never
// be left waiting without end.
#include <cstdint>
#include <optional>

// The five fields of COMMTIMEOUTS, in milliseconds; MAXDWORD is 0xFFFFFFFF.
struct CommTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
};

inline constexpr std::uint32_t CommMaxDword = 0xFFFFFFFFu;

// A read that returns at once with what is queued, none included.
CommTimeouts CommTimeoutsForQueuedReads();

// A read of one byte that returns as soon as a byte is queued, or after
// waitMs without one. None for a wait of 0: ReadFile has no "return at
// once" of that shape (a constant of 0 there leaves the total bounded only
// by the multiplier, some 49 days), so a wait of 0 only looks at the queue
// and reads nothing.
std::optional<CommTimeouts> CommTimeoutsForWait(std::uint32_t waitMs);
