// RTU answers of the five transactions: whatever bytes come back, in one
// piece or in many with any gaps, a transaction ends with a result the
// display knows, never reads or writes outside its buffers, and only calls
// an answer good when it is.
#include <cstdint>
#include <vector>

#include "FuzzCommon.h"
#include "FuzzRequests.h"
#include "ScriptedSerialLine.h"
#include "transactions/Crc.h"
#include "transactions/Serial.h"

namespace {

ResultCode Run(SerialPort& port, const FuzzRequest& r)
{
    switch (r.What) {
    case Kind::ReadBits: return port.ReadBits(r.Function, r.Slave, r.Start, r.Quantity);
    case Kind::ReadRegisters: return port.ReadRegisters(r.Function, r.Slave, r.Start, r.Quantity);
    case Kind::WriteSingle:
        return port.WriteSingle(r.Function, r.Slave, static_cast<std::uint16_t>(r.Start), r.Value);
    case Kind::WriteCoils:
        return port.WriteMultipleCoils(r.Function, r.Slave, static_cast<std::uint16_t>(r.Start),
                                       r.Data.data(), r.ByteCount,
                                       static_cast<std::uint16_t>(r.Quantity));
    case Kind::WriteRegisters:
        return port.WriteMultipleRegisters(r.Function, r.Slave,
                                           static_cast<std::uint16_t>(r.Start), r.Data.data(),
                                           static_cast<std::uint16_t>(r.Quantity));
    }
    return Result::WrongParameters;
}

bool CrcMatches(const std::vector<std::uint8_t>& frame)
{
    if (frame.size() < 3) return false;
    const Crc::Bytes crc = Crc::Compute(frame.data(), frame.size() - 2);
    return frame[frame.size() - 2] == crc.First && frame.back() == crc.Second;
}

}  // namespace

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

    // The answer: pieces with gaps. The CRC is hard to guess, so the last
    // two bytes of a piece may be made a correct CRC of everything sent so
    // far in that answer.
    std::vector<ScriptedSerialLine::Piece> pieces;
    std::vector<std::uint8_t> answerSoFar;
    std::uint32_t at = 0;
    const int pieceCount = in.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < pieceCount && in.remaining_bytes() > 0; ++i) {
        at += in.ConsumeIntegralInRange<std::uint32_t>(0, 300);
        const bool fixCrc = in.ConsumeBool();
        const bool newAnswer = in.ConsumeBool();
        auto bytes = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<int>(0, 300));
        if (newAnswer) answerSoFar.clear();
        answerSoFar.insert(answerSoFar.end(), bytes.begin(), bytes.end());
        if (fixCrc && answerSoFar.size() >= 3) {
            const Crc::Bytes crc = Crc::Compute(answerSoFar.data(), answerSoFar.size() - 2);
            answerSoFar[answerSoFar.size() - 2] = crc.First;
            answerSoFar.back() = crc.Second;
            const std::size_t n = std::min(bytes.size(), answerSoFar.size());
            std::copy(answerSoFar.end() - static_cast<std::ptrdiff_t>(n), answerSoFar.end(),
                      bytes.end() - static_cast<std::ptrdiff_t>(n));
        }
        pieces.push_back({at, std::move(bytes)});
    }
    ScriptedSerialLine::Reset(startMs, std::move(stale), std::move(pieces));

    port.Open();
    FUZZ_CHECK(port.IsOpen);
    for (const FuzzRequest& r : requests) {
        const std::size_t sentBefore = ScriptedSerialLine::Written().size();
        const std::uint32_t before = ScriptedSerialLine::ElapsedMs();
        const ResultCode result = Run(port, r);
        const bool sent = ScriptedSerialLine::Written().size() != sentBefore;
        FUZZ_CHECK(sent != MustRefuse(r, false));
        if (!sent) {
            FUZZ_CHECK(result == Result::WrongParameters);
            continue;
        }
        const std::vector<std::uint8_t>& answer = port.LastResponse;
        const bool exceptionAnswer =
            answer.size() == 5 && answer[1] == static_cast<std::uint8_t>(r.Function | 0x80);
        FUZZ_CHECK(IsTransactionResult(result, exceptionAnswer));
        // A good answer is never 5 bytes long, so a 5-byte exception answer
        // always gives the slave's code.
        if (exceptionAnswer) FUZZ_CHECK(result == answer[2]);
        if (!exceptionAnswer) FUZZ_CHECK(result != Result::TcpConnectionError);
        FUZZ_CHECK(answer.size() <= sizeof port.RxBuffer);
        FUZZ_CHECK(ScriptedSerialLine::Written().size() == sentBefore + port.LastRequest.size());
        if (result == Result::Success && !exceptionAnswer) {
            FUZZ_CHECK(answer.size() == 3 + GoodAnswerPduLength(r));
            FUZZ_CHECK(answer[0] == r.Slave && answer[1] == r.Function);
            FUZZ_CHECK(CrcMatches(answer));
        }
        if (result == Result::TimeOut && !exceptionAnswer) FUZZ_CHECK(answer.empty());
        // A transaction ends, on any input, within the send wait, the
        // time-out and the time a full buffer takes on the line.
        const std::uint32_t bound = port.TransmissionMs(300) + port.TimeoutMs +
                                    port.TransmissionMs(sizeof port.RxBuffer) + port.QuietMs() + 100;
        FUZZ_CHECK(ScriptedSerialLine::ElapsedMs() - before <= bound);
    }
    port.Close();
    return 0;
}
