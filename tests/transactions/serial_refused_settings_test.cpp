// A driver that will not take a line setting: the port does not open, the
// box is the usual one, and its details name the setting. A pseudo-terminal
// takes every setting, so this test links a driver of its own in place of
// the terminal calls (SerialTerminal_posix.h, SerialSpeed_posix.h): it
// keeps the line's settings itself, as a USB adapter's driver would, and
// drops what it cannot do. The port, its lock and the box are the real
// ones, on a pty the test plays the peer on.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <functional>
#include <map>
#include <string>

#include "platform/serial/SerialSpeed_posix.h"
#include "platform/serial/SerialTerminal_posix.h"
#include "support/MessageBoxRecorder.h"
#include "support/PtyPair.h"
#include "transactions/Serial.h"
#include "transactions/SerialOpenBox.h"

namespace {

// What the stand-in driver can do; by default everything.
struct Driver {
    std::function<std::uint32_t(std::uint32_t asked, std::uint32_t before)> SpeedTaken =
        [](std::uint32_t asked, std::uint32_t) { return asked; };
    tcflag_t FlagsDropped = 0;  // c_cflag bits it cannot set
    bool EightBitsOnly = false;
    bool ModemLines = true;
};

struct Line {
    termios Settings{};
    std::uint32_t Speed = 9600;
    int ModemLines = 0;
};

Driver TheDriver;
std::map<int, Line> Lines;

Line& LineOf(int fd)
{
    auto [at, made] = Lines.try_emplace(fd);
    if (made) tcgetattr(fd, &at->second.Settings);
    return at->second;
}

}  // namespace

// --- The stand-in driver ----------------------------------------------------

bool ReadTerminal(int fd, termios& settings)
{
    settings = LineOf(fd).Settings;
    return true;
}

bool WriteTerminal(int fd, const termios& settings)
{
    termios held = settings;
    held.c_cflag &= ~TheDriver.FlagsDropped;
    if (TheDriver.EightBitsOnly) held.c_cflag = (held.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
    LineOf(fd).Settings = held;
    // Bytes still pass as on a raw line.
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

bool SetSerialLineSpeed(int fd, std::uint32_t baudRateBps)
{
    Line& line = LineOf(fd);
    line.Speed = TheDriver.SpeedTaken(baudRateBps, line.Speed);
    return line.Speed == baudRateBps;
}

bool GetSerialLineSpeed(int fd, std::uint32_t& baudRateBps)
{
    baudRateBps = LineOf(fd).Speed;
    return true;
}

bool SetModemLines(int fd, int raise, int lower)
{
    if (!TheDriver.ModemLines) return false;
    Line& line = LineOf(fd);
    line.ModemLines = (line.ModemLines | raise) & ~lower;
    return true;
}

bool ReadModemLines(int fd, int& lines)
{
    lines = LineOf(fd).ModemLines;
    return TheDriver.ModemLines;
}

bool IsPseudoTerminal(int) { return false; }

namespace {

struct SettingCase {
    const char* Name;
    Driver Refuses;
    std::uint8_t SpeedIndex, Parity, StopBits, FlowControl;
    std::uint8_t DataBits;
    // What the details say; empty: the port opens.
    std::string Says;
};

void PrintTo(const SettingCase& c, std::ostream* out) { *out << c.Name; }

Driver UpTo115200()
{
    Driver driver;
    driver.SpeedTaken = [](std::uint32_t asked, std::uint32_t before) { return asked <= 115200 ? asked : before; };
    return driver;
}

Driver Dropping(tcflag_t flags)
{
    Driver driver;
    driver.FlagsDropped = flags;
    return driver;
}

Driver EightBitsOnly()
{
    Driver driver;
    driver.EightBitsOnly = true;
    return driver;
}

Driver WithoutModemLines()
{
    Driver driver;
    driver.ModemLines = false;
    return driver;
}

// A clock that divides 3 MHz: 256000 baud comes out as 250000, 2.3 % off.
Driver DividingThreeMegahertz()
{
    Driver driver;
    driver.SpeedTaken = [](std::uint32_t asked, std::uint32_t) {
        const std::uint32_t divisor = (3000000 + asked / 2) / asked;
        return 3000000 / divisor;
    };
    return driver;
}

const std::vector<SettingCase>& SettingCases()
{
    static const std::vector<SettingCase> cases = {
        {"ASpeedAbove115200", UpTo115200(), 12, 0, 0, 0, 8,
         "cannot be used with these settings: the adapter does not accept 256000 baud.\n"
         "Choose a speed it supports (most adapters take every speed up to 115200 baud) and set the slave "
         "to the same speed"},
        {"ASpeedItCannotMakeClosely", DividingThreeMegahertz(), 12, 0, 0, 0, 8,
         "the adapter does not accept 256000 baud."},
        {"OddParity", Dropping(PARODD), 5, 1, 0, 0, 8,
         "the adapter does not accept odd parity.\nChoose another parity here and on the slave, or use "
         "another adapter."},
        {"AnyParity", Dropping(PARENB), 5, 2, 0, 0, 8, "the adapter does not accept even parity."},
        {"TwoStopBits", Dropping(CSTOPB), 5, 0, 2, 0, 8, "the adapter does not accept 2 stop bits."},
        {"OneAndAHalfStopBits", Dropping(CSTOPB), 5, 0, 1, 0, 8,
         "the adapter does not accept 2 stop bits, which Linux sends for 1.5.\nChoose other stop bits"},
        {"RtsCtsWithoutModemLines", WithoutModemLines(), 5, 0, 0, 1, 8,
         "the adapter does not accept RTS/CTS flow control.\nChoose flow control None"},
        {"DsrDtrWithoutModemLines", WithoutModemLines(), 5, 0, 0, 2, 8,
         "the adapter does not accept DSR/DTR flow control."},
        {"SevenDataBits", EightBitsOnly(), 5, 2, 0, 0, 7,
         "the adapter does not accept 7 data bits.\nModbus RTU sends 8 data bits a character"},
        // What it can do opens.
        {"EverythingItCanDo", UpTo115200(), 10, 1, 2, 1, 8, ""},
        {"ASpeedItMakesClosely", DividingThreeMegahertz(), 10, 0, 0, 0, 8, ""},  // 115384 for 115200
        {"NoneWithoutModemLines", WithoutModemLines(), 5, 2, 2, 0, 8, ""},
        {"NoneForAnUnknownFlowControl", WithoutModemLines(), 5, 0, 0, 7, 8, ""},
        {"ParityNoneOnADriverWithoutParity", Dropping(PARENB | PARODD), 5, 0, 0, 0, 8, ""},
    };
    return cases;
}

class SerialRefusedSetting : public testing::TestWithParam<SettingCase> {
protected:
    void TearDown() override
    {
        TheDriver = Driver{};
        Lines.clear();
    }
};

TEST_P(SerialRefusedSetting, KeepsThePortClosedAndNamesIt)
{
    const SettingCase& c = GetParam();
    PtyPeer peer;
    ASSERT_TRUE(peer.Ready());
    TheDriver = c.Refuses;
    MessageBoxRecorder boxes;
    SerialPort port;
    port.PortPath = peer.Path();
    SetLineFromLists(port, c.SpeedIndex, c.Parity, c.StopBits, c.FlowControl);
    port.DataBits = c.DataBits;
    port.Open();
    const std::vector<RecordedBox> shown = boxes.Take();
    if (c.Says.empty()) {
        EXPECT_TRUE(port.IsOpen);
        EXPECT_TRUE(shown.empty());
        return;
    }
    EXPECT_FALSE(port.IsOpen);
    ASSERT_EQ(shown.size(), 1u);
    ExpectNotAvailable(shown.front());
    EXPECT_EQ(shown.front().Detail.rfind(peer.Path() + " cannot be used with these settings: ", 0), 0u)
        << shown.front().Detail;
    EXPECT_NE(shown.front().Detail.find(c.Says), std::string::npos) << shown.front().Detail;

    // Nothing of the refused open holds the port: with settings the
    // adapter takes, it opens at once.
    SetLineFromLists(port, 5, 0, 0, 0);
    port.DataBits = 8;
    TheDriver = Driver{};
    port.Open();
    EXPECT_TRUE(port.IsOpen);
    EXPECT_TRUE(boxes.Empty());
}

INSTANTIATE_TEST_SUITE_P(Table, SerialRefusedSetting, testing::ValuesIn(SettingCases()),
                         [](const testing::TestParamInfo<SettingCase>& info) { return info.param.Name; });

}  // namespace
