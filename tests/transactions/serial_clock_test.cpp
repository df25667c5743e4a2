// RTU answers on a line with a virtual clock (the serial device and the
// clock are replaced at link time), where every moment is exact: an answer
// that begins late in the time-out is read as whole as an early one, and
// the line is left to go quiet after a failed exchange, never after a good
// one.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/ScriptedSerialLine.h"
#include "transactions/Serial.h"
#include "transactions/serial_frames.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t Baud9600 = 5, Baud128000 = 11, Baud256000 = 12;

struct TwoPieceCase {
    const char* Name;
    std::uint8_t BaudIndex;
    std::uint32_t FirstAtMs;  // after the request was written
    std::uint32_t GapMs;      // between the two pieces
    ResultCode Expected;
    friend void PrintTo(const TwoPieceCase& c, std::ostream* os) { *os << c.Name; }
};

class TwoPieceAnswer : public ::testing::TestWithParam<TwoPieceCase> {};

TEST_P(TwoPieceAnswer, IsReadWholeUnlessTheLineWentQuietOrNothingCameInTime)
{
    const TwoPieceCase& c = GetParam();
    const Bytes answer = ReadAnswer(1, 3, 20);
    ScriptedSerialLine::Reset(5000, {},
                              {{c.FirstAtMs, Bytes(answer.begin(), answer.begin() + 10)},
                               {c.FirstAtMs + c.GapMs, Bytes(answer.begin() + 10, answer.end())}});
    SerialPort port;
    port.SetBaudRate(c.BaudIndex);
    port.TimeoutMs = 200;
    port.Open();
    ASSERT_TRUE(port.IsOpen);
    EXPECT_EQ(port.ReadRegisters(3, 1, 1, 10), c.Expected) << "quiet line after " << port.QuietMs() << " ms";
}

const TwoPieceCase TwoPieceCases[] = {
    {"EarlyAt256000", Baud256000, 10, 48, Result::Success},
    // Begins 1 ms before the time-out runs out; its pause is still shorter
    // than a quiet line.
    {"LateAt256000", Baud256000, 199, 48, Result::Success},
    {"LateAt128000", Baud128000, 199, 48, Result::Success},
    {"LateAt9600", Baud9600, 199, 48, Result::Success},
    {"PauseOfAQuietLineEndsIt", Baud256000, 199, 60, Result::IllegalResponse},
    {"FirstByteAfterTheTimeOut", Baud256000, 205, 0, Result::TimeOut},
};

INSTANTIATE_TEST_SUITE_P(Timing, TwoPieceAnswer, ::testing::ValuesIn(TwoPieceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The second exchange of each pair gets no answer (the scripted line answers
// the first request only): it takes its send wait and its time-out, plus
// the quiet line only where the first exchange may have left bytes behind.
struct AfterCase {
    const char* Name;
    Bytes FirstAnswer;
    bool WaitsForAQuietLine;
    friend void PrintTo(const AfterCase& c, std::ostream* os) { *os << c.Name; }
};

class NextRequest : public ::testing::TestWithParam<AfterCase> {};

TEST_P(NextRequest, WaitsForAQuietLineOnlyAfterAnExchangeThatFailed)
{
    const AfterCase& c = GetParam();
    ScriptedSerialLine::Reset(5000, {}, {{5, c.FirstAnswer}});
    SerialPort port;
    port.SetBaudRate(Baud9600);
    port.TimeoutMs = 100;
    port.Open();
    ASSERT_TRUE(port.IsOpen);
    (void)port.ReadRegisters(3, 1, 1, 10);
    const std::uint32_t before = ScriptedSerialLine::ElapsedMs();
    EXPECT_EQ(port.ReadRegisters(3, 1, 1, 10), Result::TimeOut);
    const std::uint32_t took = ScriptedSerialLine::ElapsedMs() - before;
    // 8 request bytes at 9600 baud take 9 ms on the line.
    const std::uint32_t plain = 9 + port.TimeoutMs;
    if (c.WaitsForAQuietLine) {
        EXPECT_GE(took, plain + port.QuietMs());
    } else {
        EXPECT_LE(took, plain + 1);
    }
}

const AfterCase AfterCases[] = {
    {"GoodAnswer", ReadAnswer(1, 3, 20), false},
    {"ExceptionAnswer", WithCrc({1, 0x83, 2}), false},
    {"DamagedAnswer", [] { Bytes b = ReadAnswer(1, 3, 20); b.back() ^= 1; return b; }(), true},
    {"CutAnswer", Bytes(11, 0x01), true},
    {"NoAnswer", {}, true},
};

INSTANTIATE_TEST_SUITE_P(Timing, NextRequest, ::testing::ValuesIn(AfterCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
