#include "platform/serial/CommTimeouts.h"

#include <algorithm>

namespace {

// A write is bounded, so that a line held by flow control cannot hold the
// poller: 2 s plus 2 ms a byte (about 300 baud).
CommTimeouts WithBoundedWrites(CommTimeouts timeouts)
{
    timeouts.WriteTotalTimeoutConstant = 2000;
    timeouts.WriteTotalTimeoutMultiplier = 2;
    return timeouts;
}

}  // namespace

CommTimeouts CommTimeoutsForQueuedReads()
{
    // Interval MAXDWORD with both totals 0: return at once with the bytes
    // already received, even none.
    CommTimeouts timeouts;
    timeouts.ReadIntervalTimeout = CommMaxDword;
    return WithBoundedWrites(timeouts);
}

std::optional<CommTimeouts> CommTimeoutsForWait(std::uint32_t waitMs)
{
    if (waitMs == 0) return std::nullopt;
    // Interval and multiplier MAXDWORD with a constant between 0 and
    // MAXDWORD (both excluded): return at once with what is queued, else
    // with the first byte that comes, else empty after the constant.
    CommTimeouts timeouts;
    timeouts.ReadIntervalTimeout = CommMaxDword;
    timeouts.ReadTotalTimeoutMultiplier = CommMaxDword;
    timeouts.ReadTotalTimeoutConstant = std::min(waitMs, CommMaxDword - 1);
    return WithBoundedWrites(timeouts);
}
