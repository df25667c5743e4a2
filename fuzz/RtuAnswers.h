#pragma once
// What both RTU fuzz targets share: running a request on a SerialPort, the
// answer pieces drawn from the fuzzer's bytes, and the rules every outcome
// must keep.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzCommon.h"
#include "FuzzRequests.h"
#include "transactions/Crc.h"
#include "transactions/Pdu.h"
#include "transactions/Serial.h"

inline ResultCode RunRtu(SerialPort& port, const FuzzRequest& r)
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

struct AnswerPiece {
    std::uint32_t GapMs = 0;  // after the previous piece (the first: after the request)
    std::vector<std::uint8_t> Bytes;
};

// An answer in pieces with gaps. A right CRC is hard to guess, so the last
// two bytes of a piece may be made the CRC of everything sent so far in
// that answer.
inline std::vector<AnswerPiece> TakeRtuAnswer(FuzzedDataProvider& in, std::uint32_t maxGapMs,
                                              int maxPieces)
{
    std::vector<AnswerPiece> pieces;
    std::vector<std::uint8_t> answerSoFar;
    const int count = in.ConsumeIntegralInRange<int>(0, maxPieces);
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        AnswerPiece piece;
        piece.GapMs = in.ConsumeIntegralInRange<std::uint32_t>(0, maxGapMs);
        const bool fixCrc = in.ConsumeBool();
        if (in.ConsumeBool()) answerSoFar.clear();
        piece.Bytes = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<int>(0, 300));
        answerSoFar.insert(answerSoFar.end(), piece.Bytes.begin(), piece.Bytes.end());
        if (fixCrc && answerSoFar.size() >= 3) {
            const Crc::Bytes crc = Crc::Compute(answerSoFar.data(), answerSoFar.size() - 2);
            answerSoFar[answerSoFar.size() - 2] = crc.First;
            answerSoFar.back() = crc.Second;
            const std::size_t n = std::min(piece.Bytes.size(), answerSoFar.size());
            std::copy(answerSoFar.end() - static_cast<std::ptrdiff_t>(n), answerSoFar.end(),
                      piece.Bytes.end() - static_cast<std::ptrdiff_t>(n));
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// The rules for a request that went out: a result the display knows, the
// slave's exception code passed on as it came, and an answer called good
// only when it is whole, ours and intact.
inline void CheckRtuOutcome(const SerialPort& port, const FuzzRequest& r, ResultCode result)
{
    const std::vector<std::uint8_t>& answer = port.LastResponse;
    const bool exceptionAnswer =
        answer.size() == 5 && answer[1] == static_cast<std::uint8_t>(r.Function | 0x80);
    FUZZ_CHECK(IsTransactionResult(result, exceptionAnswer));
    // A good answer is never 5 bytes long, so a 5-byte exception answer
    // always gives the slave's code, unless that code would pass for one of
    // the master's own.
    if (exceptionAnswer) FUZZ_CHECK(result == Pdu::ExceptionResult(answer[2]));
    if (!exceptionAnswer) FUZZ_CHECK(result != Result::TcpConnectionError);
    FUZZ_CHECK(answer.size() <= sizeof port.RxBuffer);
    if (result == Result::Success && !exceptionAnswer) {
        FUZZ_CHECK(answer.size() == 3 + GoodAnswerPduLength(r));
        FUZZ_CHECK(answer[0] == r.Slave && answer[1] == r.Function);
        const Crc::Bytes crc = Crc::Compute(answer.data(), answer.size() - 2);
        FUZZ_CHECK(answer[answer.size() - 2] == crc.First && answer.back() == crc.Second);
    }
    if (result == Result::TimeOut && !exceptionAnswer) FUZZ_CHECK(answer.empty());
}
