#include "pollers/ReadPlan.h"

void FillReadPlan(ReadPlan& plan, const ReadRange& range)
{
    // A Modbus read carries at most 125 registers or 2000 bits; compliant
    // slaves answer a larger request with exception 03, which would hold the
    // pass at that block for ever.
    const unsigned blockSize = range.FunctionIndex >= 2 ? MaxRegistersPerRead : MaxBitsPerRead;
    // The length, and every start address, live in 16 bits like the fields
    // of the request that carries them; a negative length wraps the same way.
    unsigned remaining = static_cast<std::uint16_t>(range.Length);
    const unsigned blocks = (remaining + blockSize - 1) / blockSize;
    for (unsigned i = 0; i < blocks; ++i) {
        ReadBlock block;
        block.Function = static_cast<std::uint8_t>(range.FunctionIndex + 1);
        block.SlaveAddress = static_cast<std::uint8_t>(range.SlaveAddress);
        block.StartAddress = static_cast<std::uint16_t>(range.StartAddress + static_cast<long long>(i) * blockSize);
        if (remaining <= blockSize) {
            block.Quantity = static_cast<std::uint16_t>(remaining);
        } else {
            block.Quantity = static_cast<std::uint16_t>(blockSize);
            remaining -= blockSize;
        }
        plan.push_back(block);
    }
}
