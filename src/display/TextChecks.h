#pragma once
// Checks of typed text. Pure functions: the text is a byte string in the
// system's ANSI code page (Windows-1252); none of them converts or reports.
#include <string_view>

bool IsValidIpAddress(std::string_view text);  // four dotted parts 0..255
bool IsDigits(std::string_view text);          // non-empty, only 0-9
bool IsSignedText(std::string_view text);      // digits, or "-" then digits ("-" alone passes)
bool FitsUnsigned16(std::string_view text);    // decimal value 0..65535
bool FitsSigned16(std::string_view text);      // decimal value -32768..32767
bool IsHexWord(std::string_view text);         // 0x/0X + four hex digits
bool IsBinaryWord(std::string_view text);      // 0b/0B + sixteen 0/1
bool IsBit(std::string_view text);             // "0" or "1"
bool IsFloatText(std::string_view text);       // one whole floating-point number
bool IsFloatInRange(std::string_view text);    // fits single precision

// The value of a text that passes IsFloatText and IsFloatInRange, read with
// "." as the decimal separator whatever the locale; false (value untouched)
// for any other text.
bool ReadFloat(std::string_view text, float& value);

// Lenient reading of a number: leading blanks skipped, optional sign,
// decimal digits up to the first other character; no digits read as 0.
// Saturates at the long long range.
long long LenientInteger(std::string_view text);

// Strict reading: the whole text is an optional sign and decimal digits
// whose value fits a 32-bit signed integer. Used where the platform's
// string-to-integer conversion would raise an error.
bool StrictInt32(std::string_view text, int& value);
