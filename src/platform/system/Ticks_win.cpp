#include "platform/system/Ticks.h"

#include <windows.h>

#include <chrono>

namespace {
// Windows sleeps in steps of its timer, 15.6 ms unless asked for finer
// ones; the links' waits and the quiet time of an RTU answer need
// milliseconds. Asked for once, for the whole run.
void AskForMillisecondTimer()
{
    static const bool asked = [] { return timeBeginPeriod(1) == TIMERR_NOERROR; }();
    (void)asked;
}
}  // namespace

std::uint32_t TickCountMs()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMs(std::uint32_t ms)
{
    AskForMillisecondTimer();
    // INFINITE (0xFFFFFFFF) would never return.
    Sleep(ms == INFINITE ? INFINITE - 1 : ms);
}
