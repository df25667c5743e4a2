// The write editor's cell checks, encoding and request building, on any
// texts, function and format: nothing is written past a request's 512
// value bytes, and a request built within the editor's limits is one the
// TCP transactions send with exactly the length its header announces.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCommon.h"
#include "display/TextChecks.h"
#include "transactions/Pdu.h"
#include "writeeditor/WriteValues.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    WriteEditorState state;
    state.FunctionIndex = in.ConsumeIntegralInRange<int>(-1, 4);
    state.FormatIndex = in.ConsumeIntegralInRange<int>(-1, 7);
    state.StartAddressText = in.ConsumeBool() ? std::to_string(in.ConsumeIntegral<std::uint16_t>())
                                              : in.ConsumeRandomLengthString(10);
    const bool typicalLength = in.ConsumeBool();
    state.LengthText = typicalLength ? std::to_string(in.ConsumeIntegralInRange<int>(0, 2100))
                                     : in.ConsumeRandomLengthString(10);
    const int cells = in.ConsumeIntegralInRange<int>(0, 2100);
    for (int i = 0; i < cells && in.remaining_bytes() > 0; ++i)
        state.ValueCells.push_back(in.ConsumeRandomLengthString(40));

    for (const std::string& cell : state.ValueCells)
        (void)CheckValueText(state.FunctionIndex, state.FormatIndex, cell);
    (void)DefaultValueText(state.FunctionIndex, state.FormatIndex);
    (void)ValueErrorText(state.FunctionIndex, state.FormatIndex);

    // Exactly 512 bytes, so that a write past them is caught.
    auto values = std::make_unique<std::uint8_t[]>(512);
    const auto length = static_cast<std::uint16_t>(LenientInteger(state.LengthText));
    (void)EncodeWriteValues(state.FunctionIndex, state.FormatIndex, state.ValueCells, length,
                            values.get());

    auto request = std::make_unique<WriteRequest>();
    const std::string refusal = BuildWriteRequest(state, *request);
    if (!refusal.empty()) return 0;

    const WriteRequest& r = *request;
    FUZZ_CHECK(r.FunctionCode == 5 || r.FunctionCode == 6 || r.FunctionCode == 15 ||
               r.FunctionCode == 16);
    const long long n = LenientInteger(state.LengthText);
    const bool withinEditorLimits = (r.FunctionCode == 5 || r.FunctionCode == 6)   ? n == 1
                                    : r.FunctionCode == 15 ? n >= 1 && n <= Pdu::MaxWriteCoils
                                                           : n >= 1 && n <= Pdu::MaxWriteRegisters;
    if (!withinEditorLimits) return 0;

    // The frame the TCP write transactions build from it: six header bytes
    // from the request, the unit, then the PDU.
    std::uint8_t frame[1024];
    std::size_t pdu = 0;
    if (r.FunctionCode == 5 || r.FunctionCode == 6) {
        pdu = Pdu::BuildWriteSingle(frame + 7, r.FunctionCode, 0, r.ValueBytes);
    } else if (r.FunctionCode == 15) {
        FUZZ_CHECK(r.CoilCount == n && r.RegisterOrByteCount == (n + 7) / 8);
        pdu = Pdu::BuildWriteMultiple(frame + 7, 15, 0, r.CoilCount, r.ValueBytes,
                                      r.RegisterOrByteCount);
    } else {
        FUZZ_CHECK(r.RegisterOrByteCount == n);
        pdu = Pdu::BuildWriteMultiple(frame + 7, 16, 0, r.RegisterOrByteCount, r.ValueBytes,
                                      static_cast<std::uint8_t>(2 * r.RegisterOrByteCount));
    }
    const std::size_t following = std::size_t{r.FollowingLength[0]} << 8 | r.FollowingLength[1];
    FUZZ_CHECK(following == 1 + pdu);  // unit + PDU
    if (r.FunctionCode == 5)
        FUZZ_CHECK(r.ValueBytes[1] == 0 && (r.ValueBytes[0] == 0 || r.ValueBytes[0] == 0xFF));
    return 0;
}
