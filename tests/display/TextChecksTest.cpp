/*
 * Checks which texts a family of yes/no checks accepts and what three number readers make of a
 * text. The yes/no cases sit in one table whose rows carry a function pointer, so a single
 * parameterized body runs them and a new case is one more row. Readers that store into a caller's
 * variable go through ExpectReadings, which compares both the returned flag and the variable
 * afterwards. LenientInteger has no way to report failure, so its test compares numbers alone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "display/TextChecks.h"

namespace {

struct CheckCase {
    const char* Check;
    // A plain function pointer, so a check must match this signature exactly; a function object or
    // a capturing lambda does not fit.
    bool (*Function)(std::string_view);
    std::string Text;
    bool Expected;
    // GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
    // failing row would show up as the raw bytes of the struct.
    friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.Check << "(\"" << c.Text << "\")"; }
};

class TextCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(TextCheckTest, AcceptsExactlyItsTexts)
{
    const CheckCase& c = GetParam();
    EXPECT_EQ(c.Function(c.Text), c.Expected) << c.Check << "(\"" << c.Text << "\")";
}

// Stringizing the argument ties the label to the function that is called. The label becomes part
// of a test name, so pass an unqualified identifier: "::" is not allowed there.
#define CHECK_CASE(fn, text, expected) CheckCase{#fn, fn, text, expected}

// Several rows aim at overflow that wraps round: 4294967296 is 2^32 and would become 0 in 32 bits,
// and 18446744073709551617 is 2^64 + 1 and would become 1 in 64, both of which would seem to fit.
// Form and range are separate questions: "1e39" is a float text but out of range, and "-" passes
// both signed checks. Small floats differ too: "1e-40" is still a subnormal float, "1e-50" would
// round to zero and is refused, while "0e999" really is zero.
const CheckCase CheckCases[] = {
    CHECK_CASE(IsValidIpAddress, "192.168.0.10", true),
    CHECK_CASE(IsValidIpAddress, "0.0.0.0", true),
    CHECK_CASE(IsValidIpAddress, "255.255.255.255", true),
    CHECK_CASE(IsValidIpAddress, "010.001.000.255", true),
    CHECK_CASE(IsValidIpAddress, "1.2.3.000000000000000000000000255", true),
    CHECK_CASE(IsValidIpAddress, "256.1.1.1", false),
    CHECK_CASE(IsValidIpAddress, "1.2.3.256", false),
    CHECK_CASE(IsValidIpAddress, "1.2.3", false),
    CHECK_CASE(IsValidIpAddress, "1.2.3.4.5", false),
    CHECK_CASE(IsValidIpAddress, "1..2.3", false),
    CHECK_CASE(IsValidIpAddress, "1.2.3.", false),
    CHECK_CASE(IsValidIpAddress, "1.2.3.4.", false),
    CHECK_CASE(IsValidIpAddress, ".1.2.3", false),
    CHECK_CASE(IsValidIpAddress, "1.2.3.+4", false),
    CHECK_CASE(IsValidIpAddress, "1.2.-3.4", false),
    CHECK_CASE(IsValidIpAddress, "1.2.3.99999999999", false),
    CHECK_CASE(IsValidIpAddress, "1.2.3.99999999999999999999999999999", false),
    CHECK_CASE(IsValidIpAddress, " 1.2.3.4", false),
    CHECK_CASE(IsValidIpAddress, "1.2.3.4 ", false),
    CHECK_CASE(IsValidIpAddress, "", false),
    CHECK_CASE(IsValidIpAddress, "...", false),
    CHECK_CASE(IsValidIpAddress, "localhost", false),

    CHECK_CASE(IsDigits, "007", true),
    CHECK_CASE(IsDigits, "0", true),
    CHECK_CASE(IsDigits, "", false),
    CHECK_CASE(IsDigits, "-7", false),
    CHECK_CASE(IsDigits, "7a", false),
    CHECK_CASE(IsDigits, "7 ", false),
    CHECK_CASE(IsDigits, " 7", false),

    CHECK_CASE(IsSignedText, "-32768", true),
    CHECK_CASE(IsSignedText, "12", true),
    CHECK_CASE(IsSignedText, "-", true),
    CHECK_CASE(IsSignedText, "+5", false),
    CHECK_CASE(IsSignedText, "1-2", false),
    CHECK_CASE(IsSignedText, "--1", false),
    CHECK_CASE(IsSignedText, "-1-", false),
    CHECK_CASE(IsSignedText, "+-1", false),
    CHECK_CASE(IsSignedText, "-+1", false),
    CHECK_CASE(IsSignedText, "-1a", false),
    CHECK_CASE(IsSignedText, "", false),

    CHECK_CASE(FitsUnsigned16, "65535", true),
    CHECK_CASE(FitsUnsigned16, "0", true),
    CHECK_CASE(FitsUnsigned16, "65536", false),
    CHECK_CASE(FitsUnsigned16, "4294967296", false),
    CHECK_CASE(FitsUnsigned16, "18446744073709551617", false),
    CHECK_CASE(FitsUnsigned16, "99999999999999999999999999999999", false),
    CHECK_CASE(FitsUnsigned16, "-1", false),
    CHECK_CASE(FitsSigned16, "-32768", true),
    CHECK_CASE(FitsSigned16, "32767", true),
    CHECK_CASE(FitsSigned16, "-", true),
    CHECK_CASE(FitsSigned16, "32768", false),
    CHECK_CASE(FitsSigned16, "-32769", false),
    CHECK_CASE(FitsSigned16, "-99999999999999999999999999999999", false),
    CHECK_CASE(FitsSigned16, "18446744073709551615", false),

    CHECK_CASE(IsHexWord, "0x00ff", true),
    CHECK_CASE(IsHexWord, "0XABCD", true),
    CHECK_CASE(IsHexWord, "0x0FF", false),
    CHECK_CASE(IsHexWord, "0x00FF0", false),
    CHECK_CASE(IsHexWord, "00FF", false),
    CHECK_CASE(IsHexWord, "0x00FG", false),
    CHECK_CASE(IsHexWord, "x00FF0", false),
    CHECK_CASE(IsHexWord, "1x00FF", false),

    CHECK_CASE(IsBinaryWord, "0b0000000000000101", true),
    CHECK_CASE(IsBinaryWord, "0B1111111111111111", true),
    CHECK_CASE(IsBinaryWord, "0b000000000000101", false),
    CHECK_CASE(IsBinaryWord, "0b00000000000000101", false),
    CHECK_CASE(IsBinaryWord, "0b0000000000000102", false),
    CHECK_CASE(IsBinaryWord, "0x0000000000000101", false),

    CHECK_CASE(IsBit, "0", true),
    CHECK_CASE(IsBit, "1", true),
    CHECK_CASE(IsBit, "01", false),
    CHECK_CASE(IsBit, "2", false),
    CHECK_CASE(IsBit, "", false),

    CHECK_CASE(IsFloatText, "1.5", true),
    CHECK_CASE(IsFloatText, "-2e3", true),
    CHECK_CASE(IsFloatText, ".5", true),
    CHECK_CASE(IsFloatText, "1.", true),
    CHECK_CASE(IsFloatText, "+1.5", true),
    CHECK_CASE(IsFloatText, " \t1.5", true),
    CHECK_CASE(IsFloatText, "1E-3", true),
    CHECK_CASE(IsFloatText, "1e39", true),
    CHECK_CASE(IsFloatText, "1.5x", false),
    CHECK_CASE(IsFloatText, "1,5", false),
    CHECK_CASE(IsFloatText, "1.5 ", false),
    CHECK_CASE(IsFloatText, "", false),
    CHECK_CASE(IsFloatText, ".", false),
    CHECK_CASE(IsFloatText, "-", false),
    CHECK_CASE(IsFloatText, "e5", false),
    CHECK_CASE(IsFloatText, "1e", false),
    CHECK_CASE(IsFloatText, "1e+", false),
    CHECK_CASE(IsFloatText, "inf", false),
    CHECK_CASE(IsFloatText, "-infinity", false),
    CHECK_CASE(IsFloatText, "nan", false),
    CHECK_CASE(IsFloatText, "0x1p3", false),

    CHECK_CASE(IsFloatInRange, "3.4e38", true),
    CHECK_CASE(IsFloatInRange, "-3.4e38", true),
    CHECK_CASE(IsFloatInRange, "0", true),
    CHECK_CASE(IsFloatInRange, "0e999", true),
    CHECK_CASE(IsFloatInRange, " +2.5", true),
    CHECK_CASE(IsFloatInRange, "1e-40", true),
    CHECK_CASE(IsFloatInRange, "1e39", false),
    CHECK_CASE(IsFloatInRange, "-1e39", false),
    CHECK_CASE(IsFloatInRange, "1e-50", false),
    CHECK_CASE(IsFloatInRange, "1.5x", false),
};

// The index keeps names unique, since many rows share one check; the first row ends in
// IsValidIpAddress_0. Inserting a row renumbers the tests after it, which matters to saved test
// filters.
INSTANTIATE_TEST_SUITE_P(Texts, TextCheckTest, ::testing::ValuesIn(CheckCases),
                         [](const ::testing::TestParamInfo<CheckCase>& info) {
                             return std::string(info.param.Check) + "_" + std::to_string(info.index);
                         });

// Leading blanks and one sign are passed over, then digits are read up to the first other
// character. With no digit directly after the sign the result is 0, so "- 5" and "abc" look the
// same as a real zero. Beyond the range the nearest limit comes back: 9223372036854775808, one
// above LLONG_MAX, gives LLONG_MAX.
TEST(LenientIntegerTest, ReadsLeadingNumberAndSaturates)
{
    const struct {
        const char* Text;
        long long Expected;
    } cases[] = {
        {"  -12abc", -12},
        {"\t42", 42},
        {"+7", 7},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"9223372036854775807", LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN},
        {"9223372036854775808", LLONG_MAX},
        {"99999999999999999999", LLONG_MAX},
        {"-99999999999999999999", LLONG_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(LenientInteger(c.Text), c.Expected);
    }
}

// A reading either succeeds with its value or fails and leaves the
// caller's variable as it was.
template <typename T>
struct ReadCase {
    const char* Text;
    bool Ok;
    // Compared only when Ok is true; the zeros in failing rows are fillers.
    T Value;
};

// T is deduced from all three parameters and they must agree, so a float reader needs a float for
// untouched. Choose an untouched value that no row expects and that differs from 0, or a reader
// that stores something on failure could go unnoticed.
template <typename T, std::size_t N>
void ExpectReadings(bool (*read)(std::string_view, T&), const ReadCase<T> (&cases)[N], T untouched)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // Set afresh for each row, so that a value stored by one reading cannot pass for the
        // result of the next.
        T value = untouched;
        EXPECT_EQ(read(c.Text, value), c.Ok);
        EXPECT_EQ(value, c.Ok ? c.Value : untouched);
    }
}

TEST(StrictInt32Test, TakesOnlyWholeNumbersInRange)
{
    const ReadCase<int> cases[] = {
        {"123", true, 123},
        {"+5", true, 5},
        {"-2147483648", true, INT_MIN},
        {"2147483647", true, INT_MAX},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"1e3", false, 0},
    };
    ExpectReadings(StrictInt32, cases, -77);
}

TEST(ReadFloatTest, ReadsCheckedTextsAndLeavesValueOnFailure)
{
    // Unlike StrictInt32, which refuses " 5", this reader accepts a leading blank.
    const ReadCase<float> cases[] = {
        {"1.5", true, 1.5f},
        {" -2e3", true, -2000.0f},
        {"+.5", true, 0.5f},
        {"3.4e38", true, 3.4e38f},
        {"1,5", false, 0},
        {"1e39", false, 0},
        {"1e-50", false, 0},
        {"nan", false, 0},
    };
    ExpectReadings(ReadFloat, cases, -7.0f);
}

}  // namespace
