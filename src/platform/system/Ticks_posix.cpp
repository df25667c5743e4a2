/*
 * Takes ticks from the steady clock, which changes of the system time do not move, and sleeps with
 * the standard library.
 */
#include "platform/system/Ticks.h"

#include <chrono>
#include <thread>

std::uint32_t TickCountMs()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMs(std::uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
