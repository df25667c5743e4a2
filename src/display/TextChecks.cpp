#include "display/TextChecks.h"

#include <charconv>
#include <limits>
#include <string>

namespace {

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// The blanks the C library's number conversions skip in front of a number.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool AllDigits(std::string_view text)
{
    for (char c : text) {
        if (!IsDigitChar(c)) return false;
    }
    return true;
}

// A dotted part passes when it is one or more digits worth at most 255.
// The value is accumulated only until it passes 255, so no run of digits,
// however long, can overflow.
bool IsAddressPart(std::string_view part)
{
    if (part.empty() || !AllDigits(part)) return false;
    unsigned value = 0;
    for (char c : part) {
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 255) return false;
    }
    return true;
}

// Length of the floating-point number at the start of text, by the
// conversion rules of the C library's strtof in the "C" locale, restricted
// to the decimal form: blanks, sign, digits with an optional ".", and an
// exponent that counts only when digits follow its "e". 0 when there is no
// number. Infinity, not-a-number and hexadecimal floating point are refused
// on purpose: nobody types them as a register value, and "0x..." would
// otherwise be taken for a float where a hexadecimal word was meant.
std::size_t FloatPrefixLength(std::string_view text, std::size_t& numberStart)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    numberStart = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && IsDigitChar(text[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigitChar(text[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && IsDigitChar(text[j])) {
            while (j < text.size() && IsDigitChar(text[j])) ++j;
            i = j;
        }
    }
    return i;
}

}  // namespace

bool IsValidIpAddress(std::string_view text)
{
    // Every "." splits, so an empty text, a leading or trailing "." and ".."
    // all leave an empty part behind, which fails.
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        ++parts;
        if (parts > 4 || !IsAddressPart(part)) return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts == 4;
}

bool IsDigits(std::string_view text) { return !text.empty() && AllDigits(text); }

bool IsSignedText(std::string_view text)
{
    // Only the last sign is looked for: anywhere but in front it fails the
    // text, so "--1" and "1-2" fail while "-" alone passes (it reads as 0).
    std::size_t sign = text.find_last_of("-+");
    if (sign == std::string_view::npos) return IsDigits(text);
    if (sign != 0) return false;
    return text.find_first_not_of("-0123456789") == std::string_view::npos;
}

bool FitsUnsigned16(std::string_view text)
{
    long long value = LenientInteger(text);
    return value >= 0 && value <= 65535;
}

bool FitsSigned16(std::string_view text)
{
    long long value = LenientInteger(text);
    return value >= -32768 && value <= 32767;
}

bool IsHexWord(std::string_view text)
{
    if (text.size() != 6 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    return text.substr(2).find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
}

bool IsBinaryWord(std::string_view text)
{
    if (text.size() != 18 || text[0] != '0' || (text[1] != 'b' && text[1] != 'B')) return false;
    return text.substr(2).find_first_not_of("01") == std::string_view::npos;
}

bool IsBit(std::string_view text) { return text == "0" || text == "1"; }

bool IsFloatText(std::string_view text)
{
    std::size_t numberStart = 0;
    std::size_t length = FloatPrefixLength(text, numberStart);
    return length != 0 && length == text.size();
}

bool IsFloatInRange(std::string_view text)
{
    float value = 0;
    return ReadFloat(text, value);
}

bool ReadFloat(std::string_view text, float& value)
{
    std::size_t numberStart = 0;
    std::size_t length = FloatPrefixLength(text, numberStart);
    if (length == 0 || length != text.size()) return false;
    // from_chars neither skips blanks nor takes a "+", and it ignores the
    // process locale, so "." stays the decimal separator whatever the
    // desktop's language. It reports a range error for magnitudes above the
    // float range and for non-zero values that round to zero; subnormal
    // values are representable and pass.
    const char* first = text.data() + numberStart;
    const char* last = text.data() + text.size();
    if (*first == '+') ++first;
    float result = 0;
    auto [end, error] = std::from_chars(first, last, result, std::chars_format::general);
    if (error != std::errc() || end != last) return false;
    value = result;
    return true;
}

long long LenientInteger(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulated as a negative number so that the most negative value fits.
    constexpr long long lowest = std::numeric_limits<long long>::min();
    long long value = 0;
    bool saturated = false;
    for (; i < text.size() && IsDigitChar(text[i]); ++i) {
        int digit = text[i] - '0';
        if (saturated) continue;
        if (value < (lowest + digit) / 10) {
            saturated = true;
            value = lowest;
        } else {
            value = value * 10 - digit;
        }
    }
    if (negative) return value;
    if (value == lowest) return std::numeric_limits<long long>::max();
    return -value;
}

bool StrictInt32(std::string_view text, int& value)
{
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (!IsDigits(digits)) return false;
    long long number = LenientInteger(text);
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(number);
    return true;
}
