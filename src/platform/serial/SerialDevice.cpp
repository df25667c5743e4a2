#include "platform/serial/SerialDevice.h"

std::size_t SerialDevice::DiscardInput()
{
    if (Handle == Closed) return 0;
    std::size_t dropped = InputQueueCount();
    FlushInputQueue();
    // Bytes still on their way from the driver into the queue escape the
    // flush; read away whatever is queued by now as well.
    std::uint8_t sink[256];
    for (int round = 0; round < 16; ++round) {
        const std::size_t n = ReadQueued(sink, sizeof sink);
        if (n == 0) break;
        dropped += n;
    }
    return dropped;
}
