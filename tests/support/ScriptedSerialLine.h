#pragma once
// A serial line on a virtual clock, for RTU tests and the RTU fuzz target:
// the answer arrives in pieces at given moments after the request was
// written, and every wait or sleep of the link only moves the clock. Linked in place
// of the platform's serial device and clock, so SerialPort runs unchanged,
// answers with gaps of any length cost nothing, and a run is repeatable.
#include <cstdint>
#include <vector>

namespace ScriptedSerialLine {

struct Piece {
    std::uint32_t AfterMs = 0;  // arrival, counted from the write of the first request
    std::vector<std::uint8_t> Bytes;
};

// Starts a new script: the clock reads startMs (it may be close to the
// 32-bit wrap), the line holds `stale` bytes already, and `pieces` will
// arrive once the first request has been written.
void Reset(std::uint32_t startMs, std::vector<std::uint8_t> stale, std::vector<Piece> pieces);

// The bytes the link has written so far.
const std::vector<std::uint8_t>& Written();

// Virtual milliseconds that have passed since Reset.
std::uint32_t ElapsedMs();

}  // namespace ScriptedSerialLine
