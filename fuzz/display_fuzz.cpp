// A good answer drawn in every format: register and bit functions, any
// block quantity a read may have, all formats, AllFloats on and off, a
// range split over several blocks (floats that straddle two blocks), a
// pass that starts again. Drawing stays inside the receive buffer, puts
// every value in a cell of the grid, and leaves the counters right.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCommon.h"
#include "display/Updatehmi.h"
#include "support/FakeWindow.h"

namespace {

constexpr int RowsPerColumn = 25;

// The test window stand-in, checking where every value lands.
class CheckingWindow : public FakeWindow {
public:
    void SetValueCell(int column, int row, const std::string& text) override
    {
        FUZZ_CHECK(column >= 1 && column % 2 == 1);
        FUZZ_CHECK(row >= 1 && row <= RowsPerColumn);
        // The longest text of a value: a binary word, or a float with all
        // its integer digits (39) and six decimals.
        FUZZ_CHECK(text.size() <= 48);
    }
    void AppendLog(const std::string&, const std::string&, bool) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    CheckingWindow target;
    target.Function = in.ConsumeIntegralInRange<int>(0, 3);
    // Now and then a list with nothing selected, or an index past its end.
    target.Format = in.ConsumeIntegralInRange<int>(-1, 7);
    target.AllFloats = in.ConsumeBool();
    target.Logging = in.ConsumeBool();
    const bool registers = target.Function >= 2;
    const std::uint8_t headerLength = in.ConsumeBool() ? 9 : 3;
    const std::uint32_t maxBlock = registers ? 127 : 2040;

    // The range as the read plan would split it into blocks.
    const std::uint32_t length = in.ConsumeIntegralInRange<std::uint32_t>(1, 2 * maxBlock + 3);
    target.Length = in.ConsumeBool() ? std::to_string(length)
                                     : in.ConsumeRandomLengthString(12);  // whatever the box says
    std::vector<std::uint16_t> blocks;
    for (std::uint32_t left = length; left > 0;) {
        const std::uint32_t q = std::min(left, in.ConsumeIntegralInRange<std::uint32_t>(1, maxBlock));
        blocks.push_back(static_cast<std::uint16_t>(q));
        left -= q;
    }

    UpdateHMI display;
    display.Target = &target;
    DisplayGridCursor() = GridCursor{};
    // The link's receive buffer, exactly as large: a read past it is caught.
    auto buffer = std::make_unique<std::uint8_t[]>(1024);
    const int passes = in.ConsumeIntegralInRange<int>(1, 2);
    std::uint32_t shown = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            const std::uint32_t dataBytes = registers ? 2u * blocks[b] : (blocks[b] + 7u) / 8u;
            std::memset(buffer.get(), 0, 1024);
            const auto bytes = in.ConsumeBytes<std::uint8_t>(headerLength + dataBytes);
            if (!bytes.empty()) std::memcpy(buffer.get(), bytes.data(), bytes.size());
            // Sometimes a failed read in between: nothing new to draw.
            const bool failed = in.ConsumeIntegralInRange<int>(0, 7) == 0;
            display.NewCycle = b == 0;
            display.NewData = !failed;
            display.SetReadResult(failed ? Result::TimeOut : Result::Success);
            display.BlockQuantity = blocks[b];
            display.HeaderLength = headerLength;
            display.DataPointer = buffer.get();
            display.TxFrame.assign(12, 0x01);
            display.RxFrame.assign(bytes.begin(), bytes.end());
            target.ResetRead = in.ConsumeIntegralInRange<int>(0, 15) == 0;
            if (target.ResetRead) shown = 0;
            display.ShowRead();
            ++shown;
            FUZZ_CHECK(!display.NewData);
            FUZZ_CHECK(display.TxFrame.empty() && display.RxFrame.empty());
            FUZZ_CHECK(target.ReadCount == std::to_string(shown));
            if (!failed) {
                // Every value of the block lands in a cell.
                FUZZ_CHECK(display.ValueList.size() == blocks[b]);
            }
        }
    }
    return 0;
}
