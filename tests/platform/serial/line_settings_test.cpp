// Finding the line setting a driver will not take: from what it holds
// after being told (Linux drivers keep what they can), or by offering the
// settings one more at a time (Windows drivers take them whole or not at
// all). Pure rules, checked on both systems.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/serial/SerialLineSettings.h"

namespace {

// Speed, parity, stop bits, flow control and data bits in the link's codes.
SerialLineSettings Line(std::uint32_t baud, std::uint8_t parity, std::uint8_t stopBits, std::uint8_t flow,
                        std::uint8_t dataBits = 8)
{
    return {.BaudRateBps = baud, .Parity = parity, .StopBits = stopBits, .DataBits = dataBits, .FlowControl = flow};
}

struct HeldCase {
    const char* Name;
    SerialLineSettings Asked, Held;
    SerialSetting NotHeld;
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.Name; }

class SettingNotHeld : public testing::TestWithParam<HeldCase> {};

TEST_P(SettingNotHeld, IsTheFirstThatDiffers)
{
    EXPECT_EQ(FirstSettingNotHeld(GetParam().Asked, GetParam().Held), GetParam().NotHeld);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingNotHeld,
    testing::Values(
        HeldCase{"AllHeld", Line(19200, 2, 2, 1), Line(19200, 2, 2, 1), SerialSetting::None},
        HeldCase{"TheOldSpeed", Line(256000, 0, 0, 0), Line(9600, 0, 0, 0), SerialSetting::Speed},
        HeldCase{"ASpeedTwoPerCentOff", Line(256000, 0, 0, 0), Line(250880, 0, 0, 0), SerialSetting::None},
        HeldCase{"ASpeedMoreThanTwoPerCentOff", Line(256000, 0, 0, 0), Line(250000, 0, 0, 0),
                 SerialSetting::Speed},
        HeldCase{"ASpeedAbove", Line(300, 0, 0, 0), Line(307, 0, 0, 0), SerialSetting::Speed},
        HeldCase{"SevenBitsHeldAsEight", Line(9600, 0, 0, 0, 7), Line(9600, 0, 0, 0, 8), SerialSetting::DataBits},
        HeldCase{"NoParityForOdd", Line(9600, 1, 0, 0), Line(9600, 0, 0, 0), SerialSetting::Parity},
        HeldCase{"EvenForOdd", Line(9600, 1, 0, 0), Line(9600, 2, 0, 0), SerialSetting::Parity},
        HeldCase{"MarkForEven", Line(9600, 2, 0, 0), Line(9600, 255, 0, 0), SerialSetting::Parity},
        HeldCase{"OneStopBitForTwo", Line(9600, 0, 2, 0), Line(9600, 0, 0, 0), SerialSetting::StopBits},
        HeldCase{"TwoStopBitsForOneAndAHalf", Line(9600, 0, 1, 0), Line(9600, 0, 2, 0), SerialSetting::None},
        HeldCase{"OneStopBitForOneAndAHalf", Line(9600, 0, 1, 0), Line(9600, 0, 0, 0), SerialSetting::StopBits},
        HeldCase{"TwoStopBitsForOne", Line(9600, 0, 0, 0), Line(9600, 0, 2, 0), SerialSetting::StopBits},
        HeldCase{"NoHandshakeForRtsCts", Line(9600, 0, 0, 1), Line(9600, 0, 0, 0), SerialSetting::FlowControl},
        HeldCase{"ALineOfItsOwnForNone", Line(9600, 0, 0, 0), Line(9600, 0, 0, 255), SerialSetting::FlowControl},
        // Codes the link does not know act as the first of their list.
        HeldCase{"UnknownCodes", Line(9600, 3, 7, 9, 2), Line(9600, 0, 0, 0, 8), SerialSetting::None},
        // The speed is named first, also when more differs.
        HeldCase{"SpeedAndParity", Line(256000, 1, 0, 0), Line(9600, 0, 0, 0), SerialSetting::Speed}),
    [](const testing::TestParamInfo<HeldCase>& info) { return info.param.Name; });

// A driver that takes settings whole or not at all.
using Takes = std::function<bool(const SerialLineSettings&)>;

struct RefusedCase {
    const char* Name;
    Takes Driver;
    SerialLineSettings Asked;
    SerialSetting Refused;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.Name; }

class SettingRefused : public testing::TestWithParam<RefusedCase> {};

// The driver held 9600 baud, 8 bits, no parity, 1 stop bit, no handshake.
TEST_P(SettingRefused, IsTheFirstThatTheDriverWillNotTakeOverWhatItHeld)
{
    const RefusedCase& c = GetParam();
    std::vector<SerialLineSettings> offered;
    const Takes driver = [&](const SerialLineSettings& s) {
        offered.push_back(s);
        return c.Driver(s);
    };
    EXPECT_EQ(FirstSettingRefused(Line(9600, 0, 0, 0), c.Asked, driver), c.Refused);
    // Each offer adds one setting to the one before.
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front().BaudRateBps, c.Asked.BaudRateBps);
    EXPECT_EQ(offered.front().Parity, 0);
    EXPECT_EQ(offered.front().FlowControl, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingRefused,
    testing::Values(
        RefusedCase{"ASpeedAbove115200", [](const SerialLineSettings& s) { return s.BaudRateBps <= 115200; },
                    Line(256000, 1, 2, 1), SerialSetting::Speed},
        RefusedCase{"OneAndAHalfStopBitsButWithFiveDataBits",
                    [](const SerialLineSettings& s) { return s.StopBits != 1 || s.DataBits == 5; },
                    Line(9600, 2, 1, 0), SerialSetting::StopBits},
        RefusedCase{"TheHandshake", [](const SerialLineSettings& s) { return s.FlowControl == 0; },
                    Line(19200, 2, 2, 2), SerialSetting::FlowControl},
        // Odd parity only at speeds up to 57600: the parity is what breaks
        // the whole, given the speed.
        RefusedCase{"ParityAtHighSpeeds",
                    [](const SerialLineSettings& s) { return s.Parity == 0 || s.BaudRateBps <= 57600; },
                    Line(115200, 1, 0, 0), SerialSetting::Parity},
        // It refused the whole once and takes every step now: the last step
        // is the whole, and the port holds it.
        RefusedCase{"TakesThemAllInTheEnd", [](const SerialLineSettings&) { return true; }, Line(38400, 2, 2, 1),
                    SerialSetting::None}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.Name; });

}  // namespace
