// Value checks, default texts, messages and the byte encoding of writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "writeeditor/WriteValues.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

// These are positions in the editor's function list, not Modbus function codes: BuildWriteRequest
// turns F16, which is 3 here, into code 16 and F05, which is 0, into code 5. The tables use -1 for
// a list with nothing chosen.
constexpr int F05 = 0, F06 = 1, F15 = 2, F16 = 3;
// Positions in the format list. They matter for register functions only; coil rows pass 0 as a
// filler, and one passes -1 to show that the format has no say there.
constexpr int Signed = 0, Unsigned = 1, Hex = 2, Ascii = 3, Bin16 = 4, Float = 5, FloatSwapped = 6;

// The message texts are compared character for character, leading blank included, so a change of
// wording in the editor has to be made here too.
const std::string CoilMessage = " Please insert correct bin value 0 or 1)";
const std::string SignedMessage = " Please insert correct unsigned integer value (-32768..32767)";
const std::string UnsignedMessage = " Please insert correct unsigned integer value (0..65535)";
const std::string HexMessage =
    " Please insert correct hex value in format 0xYYYY where Y = [0..9] or [A..F]";
const std::string AsciiMessage = " Please insert correct 2 ASCII values like ab";
const std::string BinaryMessage =
    " Please insert correct binary value in format 0bYYYYYYYYYYYYYYYY where Y = 0 or 1";
const std::string FloatMessage = " Please insert correct float 32 bit value";

// Copies raw bytes into a vector so that gtest compares them by content and prints them on
// failure. The caller keeps count within the array. A count of 0 gives an empty vector, so a row
// without expected bytes compares nothing here.
Bytes Head(const std::uint8_t* data, std::size_t count)
{
    return Bytes(data, data + count);
}

// ---------------------------------------------------------------- checks

struct CheckCase {
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only letters, digits and underscores, or gtest refuses to register the tests.
    const char* Name;
    int Function;
    int Format;
    std::string Text;
    // What CheckValueText must answer. A refused text must also fail ShowsValue, since the test
    // expects that function to agree unless the next field is set.
    bool Accepted;
    // Let through while typing, but no value to write.
    bool ShowsNoValue = false;
};

class CheckValueTextTest : public testing::TestWithParam<CheckCase> {};

// Holds two functions against each other on the same text. CheckValueText decides whether the text
// may stand in the cell, ShowsValue whether it can be written. They part only where ShowsNoValue
// is set: a lone "-" under Signed gives true from the first and false from the second.
TEST_P(CheckValueTextTest, AcceptsOnlyTheFormsOfItsFormat)
{
    const CheckCase& c = GetParam();
    EXPECT_EQ(CheckValueText(c.Function, c.Format, c.Text), c.Accepted) << "text '" << c.Text << "'";
    EXPECT_EQ(ShowsValue(c.Function, c.Format, c.Text), c.Accepted && !c.ShowsNoValue)
        << "text '" << c.Text << "'";
}

// Ranges are tested on both sides of their limits, such as 32767 and 32768, or 65535 and 65536.
// The float 1e39 is well formed but lies above the largest 32-bit float, about 3.4e38, so it is
// refused for its size. In "\x80z" the letter after the escape must not be a hex digit: C++ reads
// a hex escape as far as it can, so "\x80a" would be one oversized character instead of two bytes.
INSTANTIATE_TEST_SUITE_P(
    Formats, CheckValueTextTest,
    testing::Values(
        CheckCase{"CoilZero", F05, 0, "0", true}, CheckCase{"CoilOne", F15, 0, "1", true},
        CheckCase{"CoilTwo", F15, 0, "2", false}, CheckCase{"CoilFive", F05, 0, "5", false},
        CheckCase{"CoilTwoDigits", F15, 0, "01", false},
        CheckCase{"CoilEmpty", F05, 0, "", false},
        // Coils are checked as bits whatever the format list says.
        CheckCase{"CoilNoFormat", F15, -1, "1", true},
        CheckCase{"SignedMinus", F16, Signed, "-", true, true},
        CheckCase{"SignedMinusZero", F06, Signed, "-0", true},
        CheckCase{"SignedLowest", F16, Signed, "-32768", true},
        CheckCase{"SignedHighest", F06, Signed, "32767", true},
        CheckCase{"SignedTooHigh", F16, Signed, "32768", false},
        CheckCase{"SignedTooLow", F16, Signed, "-32769", false},
        CheckCase{"SignedPlus", F16, Signed, "+5", false},
        CheckCase{"SignedTrailingMinus", F16, Signed, "5-", false},
        CheckCase{"UnsignedHighest", F16, Unsigned, "65535", true},
        CheckCase{"UnsignedTooHigh", F16, Unsigned, "65536", false},
        CheckCase{"UnsignedNegative", F16, Unsigned, "-1", false},
        CheckCase{"UnsignedEmpty", F16, Unsigned, "", false},
        CheckCase{"HexUpperX", F16, Hex, "0X00ff", true},
        CheckCase{"HexShort", F16, Hex, "0x12", false},
        CheckCase{"HexNoPrefix", F16, Hex, "1234", false},
        CheckCase{"HexBadDigits", F16, Hex, "0xGGGG", false},
        CheckCase{"AsciiTwo", F16, Ascii, "ab", true},
        CheckCase{"AsciiOne", F16, Ascii, "a", false},
        CheckCase{"AsciiThree", F16, Ascii, "abc", false},
        // Two bytes of the code page: a Euro sign and a letter.
        CheckCase{"AsciiHighByte", F16, Ascii, "\x80z", true},
        CheckCase{"BinaryWord", F16, Bin16, "0B0000000000000101", true},
        CheckCase{"BinaryShort", F16, Bin16, "0b101", false},
        CheckCase{"FloatPlain", F16, Float, "1.5", true},
        CheckCase{"FloatNegative", F16, FloatSwapped, "-2", true},
        CheckCase{"FloatExponent", F16, Float, "1e3", true},
        CheckCase{"FloatTrailingPoint", F16, Float, "7.", true},
        CheckCase{"FloatComma", F16, Float, "1,5", false},
        CheckCase{"FloatTrailingText", F16, Float, "1.5x", false},
        CheckCase{"FloatMinusOnly", F16, Float, "-", false},
        CheckCase{"FloatPlusOnly", F16, Float, "+", false},
        CheckCase{"FloatPointOnly", F16, FloatSwapped, ".", false},
        CheckCase{"FloatMinusPoint", F16, Float, "-.", false},
        CheckCase{"FloatExponentOnly", F16, Float, "e5", false},
        CheckCase{"FloatBlank", F16, Float, " ", false},
        CheckCase{"FloatEmpty", F16, Float, "", false},
        CheckCase{"FloatOutOfRange", F16, Float, "1e39", false},
        CheckCase{"FloatInfinity", F16, Float, "inf", false},
        CheckCase{"FloatNotANumber", F16, FloatSwapped, "nan", false},
        CheckCase{"NoFormatRefusesAll", F16, -1, "0", false}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.Name); });

// ------------------------------------------------- defaults and messages

struct TextsCase {
    const char* Name;
    int Function;
    int Format;
    // The text DefaultValueText must give for this function and format, in a form the matching
    // check accepts: all four hex digits or all sixteen binary digits, for example.
    std::string Default;
    std::string Message;
};

class DefaultsAndMessagesTest : public testing::TestWithParam<TextsCase> {};

TEST_P(DefaultsAndMessagesTest, FollowFunctionAndFormat)
{
    const TextsCase& c = GetParam();
    EXPECT_EQ(DefaultValueText(c.Function, c.Format), c.Default);
    EXPECT_EQ(ValueErrorText(c.Function, c.Format), c.Message);
    // Every default passes its own check, or the editor would loop on it.
    if (c.Format >= 0 || IsCoilFunction(c.Function)) {
        // The row without a format is left out because a register function with format -1 refuses
        // every text tried on it, its own default "0" among them. Coil functions stay in whatever
        // the format, as their check ignores it.
        EXPECT_TRUE(CheckValueText(c.Function, c.Format, c.Default));
    }
}

// Both float formats share one default and one message, since they differ only in the order of the
// words sent. Both coil functions share theirs as well.
INSTANTIATE_TEST_SUITE_P(
    Formats, DefaultsAndMessagesTest,
    testing::Values(TextsCase{"Coil05", F05, 0, "0", CoilMessage},
                    TextsCase{"Coil15", F15, 0, "0", CoilMessage},
                    TextsCase{"Signed", F16, Signed, "0", SignedMessage},
                    TextsCase{"Unsigned", F06, Unsigned, "0", UnsignedMessage},
                    TextsCase{"Hex", F16, Hex, "0x0000", HexMessage},
                    TextsCase{"Ascii", F16, Ascii, "ab", AsciiMessage},
                    TextsCase{"Binary", F16, Bin16, "0b0000000000000000", BinaryMessage},
                    TextsCase{"Float", F16, Float, "0.0", FloatMessage},
                    TextsCase{"FloatSwapped", F16, FloatSwapped, "0.0", FloatMessage},
                    TextsCase{"NoFormat", F16, -1, "0", "Please insert correct value"}),
    [](const testing::TestParamInfo<TextsCase>& info) { return std::string(info.param.Name); });

// ------------------------------------------------------ grid arithmetic

TEST(WriteGridRules, ReferenceNumbersAndSelectableCells)
{
    // The number shown is Start + Row - 1, padded to five digits behind a 4 for registers or a 0
    // for coils. Rows count from 1 because row 0 is the heading, so start 1 and row 16 give
    // 400016. The last entry gives 65535 + 2 - 1 = 65536, which shows that the sum must not wrap
    // at 16 bits.
    struct {
        int Function;
        std::uint16_t Start;
        int Row;
        const char* Text;
    } const numbers[] = {
        {F16, 1, 1, "400001"}, {F16, 1, 16, "400016"}, {F06, 0, 1, "400000"},
        {F05, 1, 1, "000001"}, {F15, 0, 1, "000000"}, {F15, 65535, 1, "065535"},
        {F16, 65535, 2, "465536"},
    };
    // The trace names the entry in a failure message, as all entries share one expectation line.
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.Text);
        EXPECT_EQ(ReferenceNumberText(n.Function, n.Start, n.Row), n.Text);
    }

    // Only column 1 below the heading can be selected. A float fills two registers and is typed
    // into the first cell of its pair, so rows 1 and 3 are open under both float formats while
    // rows 2 and 4 are not.
    struct {
        int Format, Column, Row;
        bool Selectable;
    } const cells[] = {
        {Unsigned, 1, 1, true}, {Unsigned, 1, 2, true}, {Unsigned, 0, 1, false},
        {Unsigned, 1, 0, false}, {Float, 1, 1, true},    {Float, 1, 2, false},
        {FloatSwapped, 1, 3, true}, {FloatSwapped, 1, 4, false},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(testing::Message() << "format " << c.Format << " column " << c.Column
                                        << " row " << c.Row);
        EXPECT_EQ(CanSelectWriteCell(c.Format, c.Column, c.Row), c.Selectable);
    }
}

// The two prefix characters are skipped and the digits read from the highest bit down: a 1 at each
// end gives 0x8000 + 1 = 0x8001. With all bits set the result must compare equal to 65535, so a
// signed 16-bit result of -1 would fail.
TEST(ParseBinaryText, ThirdCharacterIsBit15)
{
    EXPECT_EQ(ParseBinaryText("0b1000000000000001"), 0x8001);
    EXPECT_EQ(ParseBinaryText("0B0000000000000101"), 0x0005);
    EXPECT_EQ(ParseBinaryText("0b1111111111111111"), 0xFFFF);
}

// ---------------------------------------------------------- encoding

struct EncodeCase {
    const char* Name;
    int Function;
    int Format;
    // One text per grid row, that is per register or coil. A float stands in the first row of its
    // pair and the second row is left without text, so the list still has as many entries as the
    // length.
    std::vector<std::string> Cells;
    std::uint16_t Length;
    // Counts registers for register functions but bytes for coils: ten coils give 2. An odd length
    // under a float format gives OddFloatLength instead of a count.
    std::uint16_t Result;
    // The exact bytes from the start of the area, in the order they are sent. Its size also marks
    // where the untouched part of the area must begin.
    Bytes Data;
};

class EncodeWriteValuesTest : public testing::TestWithParam<EncodeCase> {};

// Checks the returned count, the bytes written and that nothing behind them was changed. The last
// part catches an encoder that clears or pads the area, which comparing the expected bytes alone
// would miss.
TEST_P(EncodeWriteValuesTest, WritesWireOrderAndLeavesTheRestAlone)
{
    const EncodeCase& c = GetParam();
    std::uint8_t area[512];
    // 0xEE occurs in no expected row, so a byte that still holds it was not written.
    std::memset(area, 0xEE, sizeof area);
    EXPECT_EQ(EncodeWriteValues(c.Function, c.Format, c.Cells, c.Length, area), c.Result);
    EXPECT_EQ(Head(area, c.Data.size()), c.Data);
    // ASSERT ends the case at the first changed byte, which saves hundreds of repeated failures
    // when a whole stretch was overwritten.
    for (std::size_t i = c.Data.size(); i < sizeof area; ++i) {
        ASSERT_EQ(area[i], 0xEE) << "byte " << i << " touched";
    }
}

// Registers go out high byte first: 258 is 0x0102 and gives 01 02. ASCII is the exception, with
// the second character first, so "ab" gives 62 61. As a float, 1.5 is 0x3FC00000: Float sends the
// low word first, 00 00 3F C0, and FloatSwapped sends 3F C0 00 00. Coils fill each byte from the
// lowest bit: rows 1 and 3 set 0x01 and 0x04, together 0x05, and row 10 is bit 1 of the second
// byte, 0x02.
INSTANTIATE_TEST_SUITE_P(
    Formats, EncodeWriteValuesTest,
    testing::Values(
        EncodeCase{"SignedMinusOne", F16, Signed, {"-1"}, 1, 1, {0xFF, 0xFF}},
        EncodeCase{"SignedMinusAlone", F16, Signed, {"-"}, 1, 1, {0x00, 0x00}},
        EncodeCase{"SignedLowest", F16, Signed, {"-32768"}, 1, 1, {0x80, 0x00}},
        EncodeCase{"Unsigned258", F06, Unsigned, {"258"}, 1, 1, {0x01, 0x02}},
        EncodeCase{"UnsignedHighest", F16, Unsigned, {"65535"}, 1, 1, {0xFF, 0xFF}},
        EncodeCase{"HexMixedCase", F16, Hex, {"0xABCD", "0xabcd", "0X00ff"}, 3, 3,
                   {0xAB, 0xCD, 0xAB, 0xCD, 0x00, 0xFF}},
        EncodeCase{"Hex1234", F06, Hex, {"0x1234"}, 1, 1, {0x12, 0x34}},
        EncodeCase{"AsciiSecondFirst", F16, Ascii, {"ab"}, 1, 1, {0x62, 0x61}},
        EncodeCase{"Binary", F16, Bin16, {"0B0000000000000101", "0b1000000000000001"}, 2, 2,
                   {0x00, 0x05, 0x80, 0x01}},
        EncodeCase{"FloatLowWordFirst", F16, Float, {"1.5", "", "-2", ""}, 4, 4,
                   {0x00, 0x00, 0x3F, 0xC0, 0x00, 0x00, 0xC0, 0x00}},
        EncodeCase{"FloatSwappedHighWordFirst", F16, FloatSwapped, {"1.5", "", "-2", ""}, 4, 4,
                   {0x3F, 0xC0, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00}},
        // The README's examples.
        EncodeCase{"ReadmePiFloat", F16, Float, {"3.14159", ""}, 2, 2, {0x0F, 0xD0, 0x40, 0x49}},
        EncodeCase{"ReadmePiFloatSwapped", F16, FloatSwapped, {"3.14159", ""}, 2, 2, {0x40, 0x49, 0x0F, 0xD0}},
        EncodeCase{"ReadmeAsciiAB", F16, Ascii, {"AB"}, 1, 1, {0x42, 0x41}},
        EncodeCase{"FloatLeadingBlankAndPlus", F16, FloatSwapped, {" +1.5", ""}, 2, 2,
                   {0x3F, 0xC0, 0x00, 0x00}},
        // The last float would need a register past the range: the one
        // before is written, the half one is not.
        EncodeCase{"FloatOddLength", F16, Float, {"1.5", "", "-2"}, 3, OddFloatLength,
                   {0x00, 0x00, 0x3F, 0xC0}},
        EncodeCase{"FloatLengthOne", F16, FloatSwapped, {"1.5"}, 1, OddFloatLength, {}},
        EncodeCase{"CoilsTenRows", F15, 0, {"1", "0", "1", "0", "0", "0", "0", "0", "0", "1"}, 10,
                   2, {0x05, 0x02}},
        EncodeCase{"CoilsFullByte", F15, 0, {"1", "1", "1", "1", "1", "1", "1", "1"}, 8, 1,
                   {0xFF}},
        EncodeCase{"SingleCoilOn", F05, 0, {"1"}, 1, 1, {0x01}},
        EncodeCase{"RegistersLengthZero", F16, Unsigned, {}, 0, 0, {}},
        EncodeCase{"CoilsLengthZero", F15, 0, {}, 0, 0, {}}),
    [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.Name); });

// Tries the encoder at the largest coil write a request can describe and then far beyond it,
// looking at where writing stops.
TEST(EncodeWriteValues, LargestRangesStayInsideTheValueArea)
{
    std::uint8_t area[512];
    std::memset(area, 0xEE, sizeof area);
    // 2040 coils are 255 full bytes, the most that a one-byte count can hold.
    std::vector<std::string> coils(2040, "1");
    EXPECT_EQ(EncodeWriteValues(F15, 0, coils, 2040, area), 255);
    EXPECT_EQ(Head(area, 255), Bytes(255, 0xFF));
    // The first byte behind the 255 written ones must still carry the fill.
    EXPECT_EQ(area[255], 0xEE);

    // Far more than one request may carry: bounded, never past the area.
    std::uint8_t guarded[512 + 16];
    // The 16 bytes behind the 512-byte value area act as a guard: an encoder running past its
    // bound changes them first.
    std::memset(guarded, 0xEE, sizeof guarded);
    std::vector<std::string> registers(1000, "65535");
    // 1000 registers would need 2000 bytes. The returned count is not looked at, because only the
    // bound matters here.
    EncodeWriteValues(F16, Unsigned, registers, 1000, guarded);
    EXPECT_EQ(Head(guarded + 512, 16), Bytes(16, 0xEE));
    // 65535 is the largest length the 16-bit parameter can carry and would need 8192 bytes. The
    // guard still holds its first fill, so it needs no new one.
    EncodeWriteValues(F15, 0, std::vector<std::string>(65535, "1"), 65535, guarded);
    EXPECT_EQ(Head(guarded + 512, 16), Bytes(16, 0xEE));
}

// ------------------------------------------------------- Send Data

WriteEditorState EditorState(int function, int format, std::string start, std::string length,
                             std::vector<std::string> cells)
{
    // Start address and length stay text, as typed in the editor, so turning them into numbers is
    // part of what the request tests cover.
    WriteEditorState state;
    state.FunctionIndex = function;
    state.FormatIndex = format;
    state.StartAddressText = std::move(start);
    state.LengthText = std::move(length);
    state.ValueCells = std::move(cells);
    return state;
}

struct RequestCase {
    const char* Name;
    WriteEditorState State;
    std::uint8_t FunctionCode;
    std::uint16_t StartAddress;
    // Means registers for function 16, bytes for function 15 and 1 for a single write. Its single
    // byte limits a coil write to 255 bytes.
    std::uint8_t RegisterOrByteCount;
    // Filled for function 15 only and 0 for the others. The byte count alone would not tell 10
    // coils from 16, as both take 2 bytes.
    std::uint16_t CoilCount;
    // The Modbus TCP length field, high byte first: how many bytes follow it. A single write has
    // 6. A multiple write has 7 plus its value bytes, so 16 registers give 7 + 32 = 39, or 0x27,
    // and 2040 coils give 7 + 255 = 262, or 0x0106.
    Bytes FollowingLength;
    // Only as many bytes as are listed get compared. The row with 127 registers lists the first
    // two registers and leaves the other 250 bytes unchecked.
    Bytes Values;
};

class BuildWriteRequestTest : public testing::TestWithParam<RequestCase> {
protected:
    // The counter is a global that outlives each test. Setting it to 0 makes each row expect
    // transaction number 1, whatever ran before and in whatever order.
    void SetUp() override { WriteTransactionCounter = 0; }
};

TEST_P(BuildWriteRequestTest, FillsEveryField)
{
    const RequestCase& c = GetParam();
    WriteRequest request;
    // Stops here if the request was refused, since the field checks below only make sense for one
    // that was built.
    ASSERT_EQ(BuildWriteRequest(c.State, request), "");
    EXPECT_EQ(Head(request.TransactionId, 2), (Bytes{0x00, 0x01}));
    EXPECT_EQ(Head(request.ProtocolId, 2), (Bytes{0x00, 0x00}));
    EXPECT_EQ(Head(request.FollowingLength, 2), c.FollowingLength);
    EXPECT_EQ(request.FunctionCode, c.FunctionCode);
    EXPECT_EQ(request.StartAddress, c.StartAddress);
    EXPECT_EQ(request.RegisterOrByteCount, c.RegisterOrByteCount);
    EXPECT_EQ(request.CoilCount, c.CoilCount);
    EXPECT_EQ(Head(request.ValueBytes, c.Values.size()), c.Values);
}

// A single coil is sent as FF 00 for on and 00 00 for off, although EncodeWriteValues gives one
// byte 0x01 for it, so the request builder has to widen it. The signed -5 goes out as 0xFFFB. A
// length of 0 is not refused: it yields a request without value bytes and a following length of 7.
INSTANTIATE_TEST_SUITE_P(
    Functions, BuildWriteRequestTest,
    testing::Values(
        RequestCase{"FirstSendAfterStart",
                    EditorState(F16, Unsigned, "1", "16", std::vector<std::string>(16, "0")), 16,
                    1, 16, 0, {0x00, 0x27}, Bytes(32, 0x00)},
        RequestCase{"Coils10", EditorState(F15, 0, "1", "10", std::vector<std::string>(10, "1")),
                    15, 1, 2, 10, {0x00, 0x09}, {0xFF, 0x03}},
        RequestCase{"Coils2040",
                    EditorState(F15, 0, "1", "2040", std::vector<std::string>(2040, "0")), 15, 1,
                    255, 2040, {0x01, 0x06}, Bytes(255, 0x00)},
        RequestCase{"SingleCoilOn", EditorState(F05, 0, "100", "1", {"1"}), 5, 100, 1, 0,
                    {0x00, 0x06}, {0xFF, 0x00}},
        RequestCase{"SingleCoilOff", EditorState(F05, 0, "100", "1", {"0"}), 5, 100, 1, 0,
                    {0x00, 0x06}, {0x00, 0x00}},
        RequestCase{"SingleRegisterMinusFive", EditorState(F06, Signed, "7", "1", {"-5"}), 6, 7, 1, 0,
                    {0x00, 0x06}, {0xFF, 0xFB}},
        RequestCase{"SingleRegisterHex", EditorState(F06, Hex, "7", "1", {"0x1234"}), 6, 7, 1, 0,
                    {0x00, 0x06}, {0x12, 0x34}},
        RequestCase{"FloatPair", EditorState(F16, Float, "1", "4", {"1.5", "", "-2", ""}), 16, 1,
                    4, 0, {0x00, 0x0F}, {0x00, 0x00, 0x3F, 0xC0, 0x00, 0x00, 0xC0, 0x00}},
        RequestCase{"FloatSwappedPair",
                    EditorState(F16, FloatSwapped, "1", "4", {"1.5", "", "-2", ""}), 16, 1, 4, 0,
                    {0x00, 0x0F}, {0x3F, 0xC0, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00}},
        RequestCase{"LengthZero", EditorState(F16, Unsigned, "1", "0", {}), 16, 1, 0, 0,
                    {0x00, 0x07}, {}},
        RequestCase{"StartZero", EditorState(F16, Unsigned, "0", "1", {"5"}), 16, 0, 1, 0,
                    {0x00, 0x09}, {0x00, 0x05}},
        RequestCase{"Registers127",
                    EditorState(F16, Unsigned, "1", "127", std::vector<std::string>(127, "258")),
                    16, 1, 127, 0, {0x01, 0x05}, {0x01, 0x02, 0x01, 0x02}}),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.Name); });

struct RefusalCase {
    const char* Name;
    WriteEditorState State;
    std::string Message;
    // Whether the refusal still moves the transaction counter on, so that the next request skips a
    // number.
    bool UsesNumber;
};

class RefusedWriteRequestTest : public testing::TestWithParam<RefusalCase> {
protected:
    // Starting at 40 rather than 0 shows that a refusal leaves the counter where it was instead of
    // resetting it.
    void SetUp() override { WriteTransactionCounter = 40; }
};

// Checks the message and the counter right after the refusal, then sends a good request to see
// which number it carries. Both steps share one WriteRequest, so anything a refusal leaves in it
// must not disturb the next build.
TEST_P(RefusedWriteRequestTest, ShowsItsMessageAndUsesUpANumberOnlyAfterTheEmptyChecks)
{
    const RefusalCase& c = GetParam();
    WriteRequest request;
    EXPECT_EQ(BuildWriteRequest(c.State, request), c.Message);
    EXPECT_EQ(WriteTransactionCounter, c.UsesNumber ? 41 : 40);

    // The next request that goes through carries the next number.
    ASSERT_EQ(BuildWriteRequest(EditorState(F06, Unsigned, "1", "1", {"1"}), request), "");
    // The counter is raised before it is used: left at 40, the next request carries 41, and after
    // a refusal that took 41 it carries 42.
    const int expected = c.UsesNumber ? 42 : 41;
    EXPECT_EQ(Head(request.TransactionId, 2),
              (Bytes{0x00, static_cast<std::uint8_t>(expected)}));
}

// Only the odd float length costs a number; all other refusals leave the counter alone. With start
// and length both missing, the start address is reported. A float format under function 06 counts
// as no format, as one register cannot hold 32 bits. In the two-cell row with a lone "-", the good
// first cell must not let the second one through.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedWriteRequestTest,
    testing::Values(
        RefusalCase{"NoStartAddress", EditorState(F16, Unsigned, "", "16", {}),
                    "Please insert correct Start Address", false},
        RefusalCase{"NoLength", EditorState(F16, Unsigned, "1", "", {}),
                    "Please insert correct Length", false},
        RefusalCase{"BothEmptyStartFirst", EditorState(F16, Unsigned, "", "", {}),
                    "Please insert correct Start Address", false},
        RefusalCase{"NoFunction", EditorState(-1, Unsigned, "1", "1", {"0"}),
                    "Please select a write function", false},
        RefusalCase{"NoFormat", EditorState(F16, -1, "1", "1", {"0"}),
                    "Please select a data format", false},
        RefusalCase{"FloatFormatUnder06", EditorState(F06, Float, "1", "2", {"0.0", ""}),
                    "Please select a data format", false},
        // Let through while typing on the way to a negative number, a lone
        // "-" shows no value: nothing is sent for it.
        RefusalCase{"SignedMinusAlone", EditorState(F16, Signed, "1", "2", {"5", "-"}),
                    " Please insert correct unsigned integer value (-32768..32767)", false},
        RefusalCase{"SignedMinusAloneUnder06", EditorState(F06, Signed, "1", "1", {"-"}),
                    " Please insert correct unsigned integer value (-32768..32767)", false},
        RefusalCase{"FloatOddLength", EditorState(F16, Float, "1", "3", {"1.5", "", "2"}),
                    "For Float Formats the Registers Length must be Even", true}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.Name); });

// Sends three requests across the 16-bit limit. From 65534 the numbers are 65535, then 0, then 1,
// so 0 is used like any other number and not skipped.
TEST(WriteTransactionCounter, WrapsFrom65535ToZero)
{
    // One below the limit, because the number is raised before use and the first request should
    // carry FF FF.
    WriteTransactionCounter = 65534;
    WriteRequest request;
    const auto state = EditorState(F06, Unsigned, "1", "1", {"1"});
    const Bytes expected[] = {{0xFF, 0xFF}, {0x00, 0x00}, {0x00, 0x01}};
    for (const Bytes& id : expected) {
        // The same request object is filled each time, so the transaction number must be
        // overwritten on each build.
        ASSERT_EQ(BuildWriteRequest(state, request), "");
        EXPECT_EQ(Head(request.TransactionId, 2), id);
    }
}
}  // namespace
