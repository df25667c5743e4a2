#pragma once
// Splitting the requested range into one request's worth per poll.
#include <cstdint>
#include <deque>

struct ReadBlock {
    std::uint8_t Function = 0;       // 1..4: MbusFunction index + 1
    std::uint8_t SlaveAddress = 0;   // low 8 bits of the slave address
    std::uint16_t StartAddress = 0;  // 1-based address of the first bit/register
    std::uint16_t Quantity = 0;      // bits or registers in the block
};

using ReadPlan = std::deque<ReadBlock>;

// Most values one Modbus read may carry.
inline constexpr std::uint16_t MaxRegistersPerRead = 125;
inline constexpr std::uint16_t MaxBitsPerRead = 2000;

// The settings a plan is built from, already converted to numbers.
struct ReadRange {
    int FunctionIndex = 2;  // MbusFunction list index; -1 when nothing is selected
    long long SlaveAddress = 1;
    long long StartAddress = 1;
    long long Length = 0;
};

// Appends the blocks of one pass over the range to an empty plan: blocks of
// at most MaxRegistersPerRead (index 2 or more) or MaxBitsPerRead, lengths
// taken modulo 65536, start addresses wrapping at 65536.
void FillReadPlan(ReadPlan& plan, const ReadRange& range);
