// RTU answers of the five transactions: whatever bytes come back, in one
// piece or in many with any gaps, a transaction ends with a result the
// display knows, never reads or writes outside its buffers, and only calls
// an answer good when it is. Runs on a scripted line with a virtual clock,
// so gaps of any length cost nothing.
#include <cstdint>
#include <vector>

#include "RtuAnswers.h"
#include "support/ScriptedSerialLine.h"

// The links' error boxes have nobody to click them away here.
extern "C" int LLVMFuzzerInitialize(int*, char***) { return SilenceErrorBoxes(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::vector<FuzzRequest> requests = TakeRequests(in);

    SerialPort port;
    port.SetBaudRate(in.ConsumeIntegral<std::uint8_t>() % 14);
    port.TimeoutMs = in.ConsumeIntegralInRange<std::uint32_t>(0, 3000);
    const std::uint32_t startMs = in.ConsumeBool() ? 0xFFFFFFFFu - in.ConsumeIntegral<std::uint16_t>()
                                                   : in.ConsumeIntegral<std::uint32_t>();
    // Noise already on the line before the request.
    std::vector<std::uint8_t> stale = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<int>(0, 8));

    std::vector<ScriptedSerialLine::Piece> pieces;
    std::uint32_t at = 0;
    for (auto& piece : TakeRtuAnswer(in, 300, 12)) {
        at += piece.GapMs;
        pieces.push_back({at, std::move(piece.Bytes)});
    }
    ScriptedSerialLine::Reset(startMs, std::move(stale), std::move(pieces));

    port.Open();
    FUZZ_CHECK(port.IsOpen);
    for (const FuzzRequest& r : requests) {
        const std::size_t sentBefore = ScriptedSerialLine::Written().size();
        const std::uint32_t before = ScriptedSerialLine::ElapsedMs();
        const ResultCode result = RunRtu(port, r);
        const bool sent = ScriptedSerialLine::Written().size() != sentBefore;
        FUZZ_CHECK(sent != MustRefuse(r, false));
        if (!sent) {
            FUZZ_CHECK(result == Result::WrongParameters);
            continue;
        }
        FUZZ_CHECK(ScriptedSerialLine::Written().size() == sentBefore + port.LastRequest.size());
        CheckRtuOutcome(port, r, result);
        // A transaction ends, on any input, within a wait for a quiet line
        // (at most a quiet time and a full buffer's time on the line), the
        // send wait, the time-out for the first byte, and as long again
        // with a full buffer and a quiet time for the rest.
        const std::uint32_t fullBuffer = port.TransmissionMs(sizeof port.RxBuffer);
        const std::uint32_t bound = port.QuietMs() + fullBuffer + port.TransmissionMs(300) + port.TimeoutMs +
                                    port.TimeoutMs + fullBuffer + port.QuietMs() + 100;
        FUZZ_CHECK(ScriptedSerialLine::ElapsedMs() - before <= bound);
    }
    port.Close();
    return 0;
}
