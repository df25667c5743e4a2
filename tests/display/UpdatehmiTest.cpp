/*
 * Feeds made-up poll results to the display state and checks what reaches a fake window: value
 * cells, counters, status texts and log entries. The DisplayTest fixture fills in the frames, the
 * data pointer and the result code, then calls ShowRead; the parameterized fixtures derived from
 * it add tables of cases, and those for counters and the log run ShowWrite as well. The result has
 * to be set before the matching Show call. The grid cursor and StopRequested outlive a single
 * test, so the fixture puts both back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/Updatehmi.h"
#include "support/FakeWindow.h"

namespace {

// Stands for a cell that was not written at all, as opposed to "", a cell that was drawn empty.
// Several tests depend on that difference.
const std::string Unset = "<unset>";

// Text of the value cell of a 1-based position in the range.
std::string CellAt(const FakeWindow& window, int position)
{
    // Keys are {column, row}, with values in the odd columns and 25 rows to a column. Position 25
    // is {1, 25}, 26 is {3, 1} and 30 is {3, 5}.
    auto it = window.Cells.find({((position - 1) / 25) * 2 + 1, (position - 1) % 25 + 1});
    return it == window.Cells.end() ? Unset : it->second;
}

struct StatusLine {
    std::string Count;
    std::string Errors;
    std::string Status;
    bool Error = false;
};

// Plays the serial poller's part: keeps the answer where the link would and
// stores into the display state what the poller stores, then runs ShowRead.
class DisplayTest : public ::testing::Test {
protected:
    // Declared before State, which holds a pointer to it, and therefore destroyed after it.
    FakeWindow Window;
    UpdateHMI State;
    // State.DataPointer points into this vector's storage after GoodRead, so anything that makes
    // the vector reallocate leaves that pointer dangling until the next GoodRead.
    std::vector<std::uint8_t> Answer;  // the link's receive buffer

    void SetUp() override
    {
        State.Target = &Window;
        // The cursor runs on from block to block; without this a test would start drawing where
        // the previous one stopped.
        DisplayGridCursor() = GridCursor();
    }
    // A lost connection sets this flag, and CounterTest expects it to be false after its ordinary
    // errors.
    void TearDown() override { StopRequested = false; }

    // The quantity counts registers or bits, not bytes: ten bits come in two data bytes. Two
    // registers give a byte count of 4 and an answer of 3 + 4 + 2 = 9 bytes.
    void GoodRead(std::vector<std::uint8_t> data, std::uint16_t quantity, bool newCycle)
    {
        // Slave 1, function, byte count, data, and two CRC bytes that a
        // value must never be made from.
        Answer = {1, static_cast<std::uint8_t>(Window.Function + 1), static_cast<std::uint8_t>(data.size())};
        Answer.insert(Answer.end(), data.begin(), data.end());
        Answer.insert(Answer.end(), {0xFF, 0xFF});
        // The window's function is a 0-based list index, so index 2 becomes function code 3 on the
        // wire.
        State.TxFrame = {1, static_cast<std::uint8_t>(Window.Function + 1), 0, 0, 0, 1, 0xAA, 0xBB};
        // Taken before ShowRead runs, because that call reorders the register bytes inside Answer.
        State.RxFrame = Answer;
        // Only ever raised here. With newCycle false the block continues the current pass, which
        // relies on the previous ShowRead having taken the flag down.
        if (newCycle) State.NewCycle = true;
        State.BlockQuantity = quantity;
        State.NewData = true;
        State.HeaderLength = 3;
        // Points to the start of the frame, not to the data; the values begin HeaderLength bytes
        // further on. Taken only after Answer has its final size.
        State.DataPointer = Answer.data();
        State.SetReadResult(Result::Success);
        State.ShowRead();
    }

    // Splits each register high byte first, as Modbus sends it: 0x1234 becomes 0x12, 0x34. The
    // byte count is a single byte, so at most 127 registers fit in one call.
    void ReadRegisters(const std::vector<std::uint16_t>& registers, bool newCycle = true)
    {
        std::vector<std::uint8_t> data;
        for (std::uint16_t r : registers) {
            data.push_back(static_cast<std::uint8_t>(r >> 8));
            data.push_back(static_cast<std::uint8_t>(r & 0xFF));
        }
        GoodRead(data, static_cast<std::uint16_t>(registers.size()), newCycle);
    }

    // With NewData false no cell is drawn and the cursor stays where it is, but the run is still
    // counted. Code 0 turns this into a poll that read nothing.
    void FailedRead(ResultCode code)
    {
        State.TxFrame = {1, 3, 0, 0, 0, 1, 0xAA, 0xBB};
        State.RxFrame.clear();
        State.NewData = false;
        State.SetReadResult(code);
        State.ShowRead();
    }
};

// ---- values of one block in each format ----

struct FormatCase {
    const char* Name;
    int Function;
    // Index in the format list: 0 signed, 1 unsigned, 2 hex, 3 characters, 4 binary, 5 float with
    // the low half first, 6 float with the high half first. Other values draw empty cells.
    int Format;
    // When set, a float starts at every position, so neighbouring floats share a register;
    // otherwise only odd positions start one.
    bool AllFloats;
    std::vector<std::uint16_t> Registers;  // as on the wire
    std::vector<std::string> Expected;     // value cells of positions 1..n
    friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.Name; }
};

class FormatTest : public DisplayTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, DrawsEachValueInItsRow)
{
    const FormatCase& c = GetParam();
    Window.Function = c.Function;
    Window.Format = c.Format;
    Window.AllFloats = c.AllFloats;
    Window.Length = std::to_string(c.Registers.size());
    ReadRegisters(c.Registers);
    std::vector<std::string> shown;
    for (std::size_t i = 1; i <= c.Expected.size(); ++i) shown.push_back(CellAt(Window, static_cast<int>(i)));
    EXPECT_EQ(shown, c.Expected);
    // CellAt looks at the expected positions only, so the total is what reveals a write anywhere
    // else.
    EXPECT_EQ(Window.Cells.size(), c.Expected.size()) << "cells written beyond the block";
}

// Format 5 takes the second register as the high half: 0x0000, 0x3FC0 make 0x3FC00000, which is
// 1.5; format 6 wants them the other way round. A float's second position, or a last one with no
// partner, is drawn as "" rather than left unset. Character cells show the low byte first and end
// at a zero byte, so 0x4142 gives "BA" and 0x4100 gives nothing.
const FormatCase FormatCases[] = {
    {"Signed", 2, 0, false, {0xFFFF, 0x7FFF, 0x8000, 0x0000}, {"-1", "32767", "-32768", "0"}},
    {"SignedInputRegisters", 3, 0, false, {0xFFFF}, {"-1"}},
    {"Unsigned", 2, 1, false, {0xFFFF, 0x8000}, {"65535", "32768"}},
    {"Hex", 2, 2, false, {0xFFFF, 0x00AB, 0x1234}, {"0xFFFF", "0x00AB", "0x1234"}},
    {"Ascii", 2, 3, false, {0x4142, 0x4100, 0x0041, 0xE941, 0x0080}, {"BA", "", "A", "A\xE9", "\x80"}},
    {"Binary", 2, 4, false, {0xFFFF, 0x0005}, {"0b1111111111111111", "0b0000000000000101"}},
    {"Float", 2, 5, false, {0x0000, 0x3FC0}, {"1.500000", ""}},
    {"FloatSwapped", 2, 6, false, {0x3FC0, 0x0000}, {"1.500000", ""}},
    // The README's examples: which register holds which half.
    {"ReadmePiFloat", 2, 5, false, {0x0FD0, 0x4049}, {"3.141590", ""}},
    {"ReadmePiFloatSwapped", 2, 6, false, {0x4049, 0x0FD0}, {"3.141590", ""}},
    {"ReadmePiSwappedReadAsFloat", 2, 5, false, {0x4049, 0x0FD0}, {"0.000000", ""}},
    {"FloatOddPositionsOnly", 2, 5, false, {0x3F80, 0x4000, 0x4040, 0x4080}, {"2.003876", "", "4.007843", ""}},
    {"FloatAllPositions", 2, 5, true, {0x3F80, 0x4000, 0x4040, 0x4080}, {"2.003876", "3.003906", "4.007843", ""}},
    {"FloatSwappedAllPositions", 2, 6, true, {0x3F80, 0x4000, 0x4040, 0x4080},
     {"1.001953", "2.003922", "3.003937", ""}},
    {"FloatOfLengthOne", 2, 5, true, {0x3FC0}, {""}},
    {"NoFormatSelected", 2, -1, false, {0x1234}, {""}},
    {"UnknownFormat", 2, 7, false, {0x1234}, {""}},
};

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest, ::testing::ValuesIn(FormatCases),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.Name; });

TEST_F(DisplayTest, BitsAreTakenFromTheLowBitOfEachByteUp)
{
    for (int function : {0, 1}) {
        SCOPED_TRACE(function);
        Window.Function = function;
        // Without this the second function could pass on the cells the first one drew.
        Window.Cells.clear();
        // 0x05 has bits 0 and 2 set, giving positions 1 and 3; bit 1 of 0x02 is position 8 + 2 =
        // 10. The six bits left in the second byte are padding, so position 11 must stay unset.
        GoodRead({0x05, 0x02}, 10, true);
        std::vector<std::string> shown;
        for (int i = 1; i <= 10; ++i) shown.push_back(CellAt(Window, i));
        EXPECT_EQ(shown, (std::vector<std::string>{"1", "0", "1", "0", "0", "0", "0", "0", "0", "1"}));
        EXPECT_EQ(CellAt(Window, 11), Unset);
    }
}

TEST_F(DisplayTest, RegistersAreTurnedToHostOrderInTheReceiveBuffer)
{
    Window.Format = 1;
    ReadRegisters({0x1234, 0xABCD});
    std::uint16_t registers[2];
    // Copied rather than read through a pointer, because offset 3 is not aligned for 16-bit
    // values.
    std::memcpy(registers, Answer.data() + 3, sizeof registers);
    EXPECT_EQ(registers[0], 0x1234);
    EXPECT_EQ(registers[1], 0xABCD);
}

TEST_F(DisplayTest, ValuesFillColumnPairsOfTwentyFiveRows)
{
    Window.Format = 1;
    Window.Length = "30";
    std::vector<std::uint16_t> registers;
    for (std::uint16_t i = 1; i <= 30; ++i) registers.push_back(i);
    ReadRegisters(registers);
    // Indexing inserts an empty text for a missing cell, which then fails the comparison. The
    // check for row 6 below uses count, which inserts nothing.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ((Window.Cells[{1, row}]), std::to_string(row)) << "row " << row;
    for (int row = 1; row <= 5; ++row) EXPECT_EQ((Window.Cells[{3, row}]), std::to_string(25 + row)) << "row " << row;
    EXPECT_EQ(Window.Cells.count({3, 6}), 0u);
}

TEST_F(DisplayTest, CursorRunsOnOverBlocksAndFailuresAndRestartsWithAPass)
{
    Window.Format = 1;
    Window.Length = "5";
    ReadRegisters({1, 2, 3});
    // A failure must not move the cursor: the next block still has to land on positions 4 and 5.
    FailedRead(Result::TimeOut);
    ReadRegisters({4, 5}, false);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(CellAt(Window, i), std::to_string(i));
    ReadRegisters({99, 98, 97});
    EXPECT_EQ(CellAt(Window, 1), "99");
    // A new pass overwrites cells only as its blocks arrive, so position 4 keeps its text from the
    // previous pass.
    EXPECT_EQ(CellAt(Window, 4), "4");
}

// ---- a float whose second register comes with the next block ----

struct Step {
    int First;  // index of the block's first register; -1 for a failed read
    int Count;
    bool NewCycle;
};

struct SplitCase {
    const char* Name;
    int Format;
    bool AllFloats;
    std::vector<Step> Steps;
    std::vector<std::string> Expected;  // positions 1..6
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.Name; }
};

class SplitFloatTest : public DisplayTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitFloatTest, CompletesTheFloatWithTheNextBlockOnly)
{
    // Neighbouring pairs all give different floats, so a value built from the wrong registers
    // shows. In format 6, positions 3 and 4 make 0x40404080, printed as 3.003937.
    const std::vector<std::uint16_t> range = {0x3F80, 0x4000, 0x4040, 0x4080, 0x40A0, 0x40C0};
    const SplitCase& c = GetParam();
    Window.Format = c.Format;
    Window.AllFloats = c.AllFloats;
    Window.Length = "6";
    for (const Step& step : c.Steps) {
        if (step.First < 0) {
            FailedRead(Result::TimeOut);
        } else {
            // The braces build a vector from the half-open range of iterators, so First + Count
            // must not exceed the six registers.
            ReadRegisters({range.begin() + step.First, range.begin() + step.First + step.Count}, step.NewCycle);
        }
    }
    std::vector<std::string> shown;
    for (int i = 1; i <= 6; ++i) shown.push_back(CellAt(Window, i));
    EXPECT_EQ(shown, c.Expected);
}

// In the first case position 3 closes its block and is drawn empty; the next block's first
// register, 0x4080, completes it. When a new pass starts instead, the register that arrives
// belongs to position 1 and must not be used, so position 3 stays "". Position 6 has no successor
// in the range and remains empty even with AllFloats.
const SplitCase SplitCases[] = {
    {"OddPosition", 6, false, {{0, 3, true}, {3, 3, false}},
     {"1.001953", "", "3.003937", "", "5.007904", ""}},
    {"EveryPositionWithAllFloats", 6, true, {{0, 2, true}, {2, 2, false}, {4, 2, false}},
     {"1.001953", "2.003922", "3.003937", "4.007889", "5.007904", ""}},
    {"EveryBlockOfOneNotSwapped", 5, true,
     {{0, 1, true}, {1, 1, false}, {2, 1, false}, {3, 1, false}, {4, 1, false}, {5, 1, false}},
     {"2.003876", "3.003906", "4.007843", "5.007874", "6.007889", ""}},
    {"EvenPositionStaysEmptyWithoutAllFloats", 6, false, {{0, 2, true}, {2, 4, false}},
     {"1.001953", "", "3.003937", "", "5.007904", ""}},
    // The continuing block is read again after a failure, and completes
    // the float when it comes in the same pass.
    {"FailedReadsInBetweenKeepItOpen", 6, false,
     {{0, 3, true}, {-1, 0, false}, {-1, 0, false}, {3, 3, false}},
     {"1.001953", "", "3.003937", "", "5.007904", ""}},
    {"NewPassForgetsIt", 6, false, {{0, 3, true}, {0, 3, true}},
     {"1.001953", "", "", Unset, Unset, Unset}},
};

INSTANTIATE_TEST_SUITE_P(Blocks, SplitFloatTest, ::testing::ValuesIn(SplitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.Name; });

TEST_F(DisplayTest, AFloatIsNeverMadeFromTheBytesAfterTheBlock)
{
    Window.Format = 6;
    Window.Length = "6";
    // GoodRead puts 0xFF, 0xFF right after the data. Reading on past the block would make
    // 0x4040FFFF and show 3.015625 instead of an empty cell.
    ReadRegisters({0x3F80, 0x4000, 0x4040});
    EXPECT_EQ(CellAt(Window, 3), "");
}

// ---- a block is drawn once ----

TEST_F(DisplayTest, ABlockIsDrawnOnceEvenWhenLaterPollsReadNothing)
{
    Window.Format = 1;
    Window.Length = "2";
    ReadRegisters({7, 8});
    // ShowRead takes this flag down itself; that is what keeps later calls from drawing the block
    // again.
    EXPECT_FALSE(State.NewData);
    // The link moves on and its buffer no longer holds the answer; polls
    // that make no read leave the state as it was and still run ShowRead.
    Answer.assign(Answer.size(), 0x55);
    State.SetReadResult(Result::Success);
    State.ShowRead();
    State.ShowRead();
    EXPECT_EQ(CellAt(Window, 1), "7");
    EXPECT_EQ(CellAt(Window, 2), "8");
    // A repeated drawing would go where the cursor now stands and show the overwritten buffer,
    // 0x5555, as 21845.
    EXPECT_EQ(CellAt(Window, 3), Unset);
    // Every ShowRead counts, with or without new data: one inside ReadRegisters and two here.
    EXPECT_EQ(Window.ReadCount, "3");
    EXPECT_EQ(Window.ReadStatus, "None");
}

// ---- counters, status texts and their resets ----

enum class Side { Read, Write };

// Runs the same expectations against reads and writes; the helpers below pick the side under test
// and the opposite one, so the test bodies need no branches.
class CounterTest : public DisplayTest, public ::testing::WithParamInterface<Side> {
protected:
    void Run(ResultCode code)
    {
        if (GetParam() == Side::Read) {
            FailedRead(code);  // for code 0 a poll without a read
        } else {
            State.TxFrame = {1, 6, 0, 0, 0, 1};
            State.SetWriteResult(code);
            State.ShowWrite();
        }
    }
    StatusLine Line(Side side)
    {
        if (side == Side::Read) return {Window.ReadCount, Window.ReadErrors, Window.ReadStatus, Window.ReadError};
        return {Window.WriteCount, Window.WriteErrors, Window.WriteStatus, Window.WriteError};
    }
    StatusLine Shown() { return Line(GetParam()); }
    StatusLine Other() { return Line(GetParam() == Side::Read ? Side::Write : Side::Read); }
    // Returns a reference so that a test can both press the reset and see it taken back.
    bool& Reset() { return GetParam() == Side::Read ? Window.ResetRead : Window.ResetWrite; }
    bool& OtherReset() { return GetParam() == Side::Read ? Window.ResetWrite : Window.ResetRead; }
};

TEST_P(CounterTest, CountsEveryRunAndRestartsAfterAReset)
{
    // A reset is applied before the run is counted, so a failing run after one shows 1 and 1, not
    // 0 and 0. A success brings the status back to "None" but keeps the error count.
    const struct {
        bool ResetBefore;
        ResultCode Code;
        StatusLine Expected;
    } steps[] = {
        {false, 0, {"1", "0", "None", false}},
        {false, 3, {"2", "1", "Modbus exception 03 - ILLEGAL DATA VALUE", true}},
        {false, Result::TimeOut, {"3", "2", "Time Out", true}},
        {true, Result::WrongSlaveAddress, {"1", "1", "Wrong slave address in response", true}},
        {false, 0, {"2", "1", "None", false}},
        {true, 0, {"1", "0", "None", false}},
        {false, 200, {"2", "1", "Modbus exception  : 200 UNKNOWN ERROR", true}},
    };
    // Stays raised through all the steps, to show that this side never takes the other side's
    // reset.
    OtherReset() = true;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Expected.Status + " #" + step.Expected.Count);
        Reset() = step.ResetBefore;
        Run(step.Code);
        EXPECT_EQ(Shown().Count, step.Expected.Count);
        EXPECT_EQ(Shown().Errors, step.Expected.Errors);
        EXPECT_EQ(Shown().Status, step.Expected.Status);
        EXPECT_EQ(Shown().Error, step.Expected.Error);
        EXPECT_FALSE(Reset());
    }
    EXPECT_TRUE(OtherReset()) << "a reset is taken by its own side only";
    EXPECT_EQ(Other().Count, "") << "the other side is not drawn";
    // Exceptions, time-outs and a wrong slave address are counted but let polling go on.
    EXPECT_FALSE(StopRequested);
}

TEST_P(CounterTest, ALostConnectionAsksThePollerToStop)
{
    Run(Result::TcpConnectionError);
    EXPECT_EQ(Shown().Status, "TCP Connection Error");
    EXPECT_TRUE(Shown().Error);
    EXPECT_TRUE(StopRequested);
}

INSTANTIATE_TEST_SUITE_P(Sides, CounterTest, ::testing::Values(Side::Read, Side::Write),
                         [](const ::testing::TestParamInfo<Side>& info) {
                             return info.param == Side::Read ? "Read" : "Write";
                         });

// ---- the log ----

struct LogCase {
    const char* Name;
    Side Kind;
    // Governs reads only: the table expects a write to be logged even with logging off.
    bool Logging;
    ResultCode Code;
    std::vector<std::uint8_t> Tx;
    std::vector<std::uint8_t> Rx;
    bool Logged;
    // Not looked at when Logged is false.
    FakeWindow::LogEntry Expected;
    friend void PrintTo(const LogCase& c, std::ostream* os) { *os << c.Name; }
};

class LogTest : public DisplayTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LogTest, LogsFramesAsHexLinesAndEmptiesThem)
{
    const LogCase& c = GetParam();
    Window.Logging = c.Logging;
    State.TxFrame = c.Tx;
    State.RxFrame = c.Rx;
    if (c.Kind == Side::Read) {
        State.SetReadResult(c.Code);
        State.ShowRead();
    } else {
        State.SetWriteResult(c.Code);
        State.ShowWrite();
    }
    if (c.Logged) {
        // Has to be an ASSERT, since the lines below index the first entry.
        ASSERT_EQ(Window.Log.size(), 1u);
        EXPECT_EQ(Window.Log[0].Tx, c.Expected.Tx);
        EXPECT_EQ(Window.Log[0].Rx, c.Expected.Rx);
        EXPECT_EQ(Window.Log[0].RxError, c.Expected.RxError);
    } else {
        EXPECT_TRUE(Window.Log.empty());
    }
    // The frames are emptied even when nothing was logged; otherwise their bytes would still be
    // there at the next poll.
    EXPECT_TRUE(State.TxFrame.empty());
    EXPECT_TRUE(State.RxFrame.empty());
}

// The error mark follows the result code, not the presence of an answer: WriteFailed has a full RX
// line and is still marked. With no answer the RX line is kept, with nothing after its label.
const LogCase LogCases[] = {
    {"ReadLogged", Side::Read, true, 0, {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}, {0x01, 0x03, 0x00}, true,
     {"TX: [0x01][0x03][0x00][0x00][0x00][0x0A][0xC5][0xCD]\n", "RX: [0x01][0x03][0x00]\n", false}},
    {"ReadTimedOut", Side::Read, true, Result::TimeOut, {0x11, 0xFF}, {}, true,
     {"TX: [0x11][0xFF]\n", "RX: \n", true}},
    {"ReadNotLogged", Side::Read, false, 0, {0x01}, {0x01}, false, {}},
    {"WriteLoggedWithLoggingOff", Side::Write, false, 0, {0x01, 0x06}, {0x01, 0x06}, true,
     {"TX: [0x01][0x06]\n", "RX: [0x01][0x06]\n", false}},
    {"WriteFailed", Side::Write, true, 2, {0x0A}, {0x01, 0x86, 0x02}, true,
     {"TX: [0x0A]\n", "RX: [0x01][0x86][0x02]\n", true}},
};

INSTANTIATE_TEST_SUITE_P(Entries, LogTest, ::testing::ValuesIn(LogCases),
                         [](const ::testing::TestParamInfo<LogCase>& info) { return info.param.Name; });

// ---- texts of single values ----

TEST(FloatTextTest, PrintsLikeFixedSixDecimals)
{
    // The extremes matter most: the smallest subnormal prints as zero, negative zero keeps its
    // sign, and the lowest finite float needs 47 characters, which sets the least room the
    // formatting must have.
    const struct {
        std::uint32_t Bits;
        const char* Expected;
    } cases[] = {
        {0x3FC00000, "1.500000"},
        {0xBE800000, "-0.250000"},
        {0x00000000, "0.000000"},
        {0x80000000, "-0.000000"},
        {0x00000001, "0.000000"},
        {0x7F7FFFFF, "340282346638528859811704183484516925440.000000"},
        {0xFF7FFFFF, "-340282346638528859811704183484516925440.000000"},
        {0x7F800000, "inf"},
        {0xFF800000, "-inf"},
        {0x7FC00000, "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        const std::uint16_t low = c.Bits & 0xFFFF;
        const std::uint16_t high = c.Bits >> 16;
        std::uint8_t pair[4];
        // Each half is stored in host order, the state in which ShowRead leaves registers before
        // formatting them. Format 5 gets the low half first, and the swapped copy below is for
        // format 6.
        std::memcpy(pair, &low, 2);
        std::memcpy(pair + 2, &high, 2);
        EXPECT_EQ(FormatValue(2, 5, pair), c.Expected);
        std::memcpy(pair, &high, 2);
        std::memcpy(pair + 2, &low, 2);
        EXPECT_EQ(FormatValue(2, 6, pair), c.Expected);
    }
}

TEST(ByteListTextTest, TwoUpperCaseDigitsPerByte)
{
    EXPECT_EQ(ByteListText({}), "");
    EXPECT_EQ(ByteListText({0x0A}), "[0x0A]");
    EXPECT_EQ(ByteListText({0x00, 0xFF, 0xab}), "[0x00][0xFF][0xAB]");
}

}  // namespace
