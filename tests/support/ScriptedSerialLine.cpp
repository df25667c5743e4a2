/*
 * Stands in for the serial device and the clock with a line that plays back a script. Time is a
 * plain counter moved on by SleepMs and WaitForInput, so no test really waits. Reset lays down the
 * script, the first Write starts its timing, and the calls that look at input first bring in the
 * pieces due by then.
 */
#include "support/ScriptedSerialLine.h"

#include <algorithm>
#include <deque>
#include <string>

#include "platform/serial/SerialDevice.h"
#include "platform/system/Ticks.h"

namespace ScriptedSerialLine {
namespace {
struct Line {
    std::uint32_t Start = 0;
    std::uint32_t Now = 0;
    bool RequestWritten = false;
    std::uint32_t WrittenAt = 0;
    std::vector<Piece> Pending;  // in order of arrival
    std::size_t NextPiece = 0;
    std::deque<std::uint8_t> Queue;  // arrived, not yet read
    std::vector<std::uint8_t> Out;
};
// One line shared by every SerialDevice and the clock functions, so Reset must come before each
// new script.
Line& State()
{
    static Line line;
    return line;
}

// Moves every piece due by now into the input queue.
void Deliver()
{
    Line& l = State();
    if (!l.RequestWritten) return;
    // The unsigned difference stays right when the tick count wraps: written at 0xFFFFFFF0 and now
    // 0x10 gives 32 ms.
    while (l.NextPiece < l.Pending.size() &&
           l.Now - l.WrittenAt >= l.Pending[l.NextPiece].AfterMs) {
        const auto& bytes = l.Pending[l.NextPiece++].Bytes;
        l.Queue.insert(l.Queue.end(), bytes.begin(), bytes.end());
    }
}
}  // namespace

void Reset(std::uint32_t startMs, std::vector<std::uint8_t> stale, std::vector<Piece> pieces)
{
    Line& l = State();
    l = Line{};
    l.Start = l.Now = startMs;
    l.Queue.assign(stale.begin(), stale.end());
    // Arrival times never go backwards: a later piece cannot overtake.
    std::uint32_t at = 0;
    // Delays of 5, 3 and 8 ms become 5, 5 and 8.
    for (auto& p : pieces) {
        at = std::max(at, p.AfterMs);
        p.AfterMs = at;
    }
    l.Pending = std::move(pieces);
}

const std::vector<std::uint8_t>& Written() { return State().Out; }

std::uint32_t ElapsedMs() { return State().Now - State().Start; }

}  // namespace ScriptedSerialLine

using ScriptedSerialLine::State;

std::uint32_t TickCountMs() { return State().Now; }
void SleepMs(std::uint32_t ms) { State().Now += ms; }

std::string SerialDevicePath(const std::string& portName) { return portName; }

// The scripted line keeps nothing per system.
struct SerialDevice::SystemPart {};

SerialDevice::SerialDevice() = default;
SerialDevice::~SerialDevice() { Close(); }

bool SerialDevice::Open(const std::string&, const SerialLineSettings&)
{
    Handle = 0;
    return true;
}

void SerialDevice::Close() { Handle = Closed; }

std::size_t SerialDevice::InputQueueCount() const
{
    ScriptedSerialLine::Deliver();
    return State().Queue.size();
}

std::size_t SerialDevice::DiscardInput()
{
    // Pieces already due are dropped too; those due later still arrive.
    ScriptedSerialLine::Deliver();
    const std::size_t dropped = State().Queue.size();
    State().Queue.clear();
    return dropped;
}

bool SerialDevice::Write(const std::uint8_t* data, std::size_t length)
{
    auto& l = State();
    l.Out.insert(l.Out.end(), data, data + length);
    // Only the first write sets the time from which the delays count, so a request sent in parts
    // does not put the answer off.
    if (!l.RequestWritten) {
        l.RequestWritten = true;
        l.WrittenAt = l.Now;
    }
    return true;
}

std::size_t SerialDevice::ReadQueued(std::uint8_t* out, std::size_t max)
{
    ScriptedSerialLine::Deliver();
    auto& q = State().Queue;
    const std::size_t n = std::min(max, q.size());
    std::copy_n(q.begin(), n, out);
    q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

bool SerialDevice::WaitForInput(std::uint32_t timeoutMs)
{
    auto& l = State();
    ScriptedSerialLine::Deliver();
    if (!l.Queue.empty()) return true;
    if (l.RequestWritten && l.NextPiece < l.Pending.size()) {
        // Deliver has taken all that was due, so this is above zero. With a piece due at 30 ms and
        // 12 ms gone it is 18: a timeout of 20 moves the clock by 18, one of 10 by 10 and gives
        // false.
        const std::uint32_t due = l.Pending[l.NextPiece].AfterMs - (l.Now - l.WrittenAt);
        if (due <= timeoutMs) {
            l.Now += due;
            ScriptedSerialLine::Deliver();
            // A piece without bytes leaves the queue empty, so this can be false before the
            // timeout is used up.
            return !l.Queue.empty();
        }
    }
    l.Now += timeoutMs;
    return false;
}
