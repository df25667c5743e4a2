// The text checks take any bytes a user can type or paste, and agree with
// each other where their meanings overlap.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCommon.h"
#include "display/TextChecks.h"
#include "pollers/PollerThread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string_view view(text);

    (void)IsValidIpAddress(view);
    const bool digits = IsDigits(view);
    const bool isSigned = IsSignedText(view);
    const bool fitsU16 = FitsUnsigned16(view);
    const bool fitsS16 = FitsSigned16(view);
    const bool hex = IsHexWord(view);
    const bool binary = IsBinaryWord(view);
    const bool bit = IsBit(view);
    const bool floatText = IsFloatText(view);
    const bool inRange = IsFloatInRange(view);
    const long long lenient = LenientInteger(view);

    if (digits) FUZZ_CHECK(isSigned);
    if (bit) FUZZ_CHECK(digits && fitsU16 && fitsS16);
    if (hex) FUZZ_CHECK(text.size() == 6 && !digits);
    if (binary) FUZZ_CHECK(text.size() == 18 && !digits);

    float value = 0;
    const bool readable = ReadFloat(view, value);
    FUZZ_CHECK(readable == (floatText && inRange));

    int strict = 0;
    if (StrictInt32(view, strict)) {
        FUZZ_CHECK(lenient == strict);
        FUZZ_CHECK(isSigned || (!text.empty() && text[0] == '+'));
        int polled = 0;
        FUZZ_CHECK(ParsePollerInteger(text, polled) && polled == strict);
    }
    int polled = 0;
    if (ParsePollerInteger(text, polled)) {
        // The poller reads the leading number and ignores what follows it.
        FUZZ_CHECK(lenient == polled);
    }
    return 0;
}
