// Why a COM port will not open, on Windows: the one error box, with the
// reason as its detail, for a port that is not there and a device that is
// not a serial port; the wording of the reasons by the system's error codes
// and of a line setting the driver refuses.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/serial/SerialDiagnosis.h"
#include "support/MessageBoxRecorder.h"
#include "support/PtyPair.h"
#include "transactions/Serial.h"
#include "transactions/SerialOpenBox.h"

namespace {

struct ReasonCase {
    const char* Name;
    const char* Path;
    std::vector<std::string> Says;
};

class SerialOpenReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(SerialOpenReason, TheBoxSaysWhyInItsDetail)
{
    const ReasonCase& c = GetParam();
    const RecordedBox box = OpenAndTakeBox(c.Path);
    ExpectNotAvailable(box);
    for (const std::string& said : c.Says) {
        EXPECT_NE(box.Detail.find(said), std::string::npos) << "detail:\n" << box.Detail;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialOpenReason,
    testing::Values(ReasonCase{"APortThatIsNotThere", "\\\\.\\COM250",
                               {"COM250 does not exist.\n", "present", "Device Manager"}},
                    ReasonCase{"ADeviceThatIsNoSerialPort", "\\\\.\\NUL", {"NUL is not a serial port.\n"}}),
    [](const testing::TestParamInfo<ReasonCase>& info) { return info.param.Name; });

// Every setting of the main window's lists, on a COM port that leads to a
// pseudo-terminal (it has no line and takes every setting): the port opens
// without a box, and again with the same settings, which a pseudo-terminal
// that dropped the parity would change nothing for.
TEST(SerialOpenSettings, AComPortOpensWithEverySettingOfTheLists)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.Ready());
    MessageBoxRecorder boxes;
    for (std::uint8_t speed = 0; speed <= 12; ++speed) {
        for (std::uint8_t parity = 0; parity < 3; ++parity) {
            for (std::uint8_t stopBits = 0; stopBits < 3; ++stopBits) {
                for (std::uint8_t flow = 0; flow < 3; ++flow) {
                    SCOPED_TRACE(testing::Message() << "speed " << int(speed) << ", parity " << int(parity)
                                                    << ", stop bits " << int(stopBits) << ", flow " << int(flow));
                    for (int time = 0; time < 2; ++time) {
                        SerialPort port;
                        port.PortPath = SerialDevicePath(peer.Path());
                        SetLineFromLists(port, speed, parity, stopBits, flow);
                        port.Open();
                        EXPECT_TRUE(port.IsOpen);
                    }
                }
            }
        }
    }
    EXPECT_TRUE(boxes.Empty()) << boxes.Boxes().front().Detail;
}

// A port another program has open answers "access denied" on Windows; Wine
// lets a second program open it, so these reasons are worded from their
// codes here.
struct WordingCase {
    const char* Name;
    SerialOpenFailure::Step Failed;
    DWORD Error;
    std::string Says;
};

class SerialOpenWording : public testing::TestWithParam<WordingCase> {};

TEST_P(SerialOpenWording, SaysWhyForTheCode)
{
    const WordingCase& c = GetParam();
    SerialOpenFailure failure;
    failure.Failed = c.Failed;
    failure.Error = static_cast<int>(c.Error);
    const std::string text = DescribeSerialOpenFailure("\\\\.\\COM7", failure);
    EXPECT_EQ(text.rfind(c.Says, 0), 0u) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SerialOpenWording,
    testing::Values(
        WordingCase{"InUse", SerialOpenFailure::Step::Open, ERROR_ACCESS_DENIED,
                    "COM7 is in use by another program: Windows gives a serial port to one program "
                    "at a time"},
        WordingCase{"Shared", SerialOpenFailure::Step::Open, ERROR_SHARING_VIOLATION,
                    "COM7 is in use by another program"},
        WordingCase{"Missing", SerialOpenFailure::Step::Open, ERROR_FILE_NOT_FOUND, "COM7 does not exist.\n"},
        WordingCase{"Unplugged", SerialOpenFailure::Step::Open, ERROR_GEN_FAILURE, "COM7 does not answer ("},
        WordingCase{"NoSerialPort", SerialOpenFailure::Step::NotATerminal, 0, "COM7 is not a serial port.\n"},
        WordingCase{"Other", SerialOpenFailure::Step::Open, ERROR_NOT_ENOUGH_MEMORY,
                    "The system refused to open COM7: "}),
    [](const testing::TestParamInfo<WordingCase>& info) { return info.param.Name; });

// A driver that refuses a setting: Wine's COM ports lead to pseudo-
// terminals, which take every setting, so the words are checked by
// setting.
struct RefusedCase {
    const char* Name;
    SerialSetting Refused;
    SerialLineSettings Asked;
    std::string Says;
};

class SerialRefusedSettingWording : public testing::TestWithParam<RefusedCase> {};

TEST_P(SerialRefusedSettingWording, NamesTheSetting)
{
    const RefusedCase& c = GetParam();
    SerialOpenFailure failure;
    failure.Failed = SerialOpenFailure::Step::LineSettings;
    failure.Refused = c.Refused;
    failure.Asked = c.Asked;
    EXPECT_EQ(DescribeSerialOpenFailure("\\\\.\\COM7", failure),
              "COM7 cannot be used with these settings: the adapter does not accept " + c.Says);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SerialRefusedSettingWording,
    testing::Values(
        RefusedCase{"Speed", SerialSetting::Speed, {.BaudRateBps = 256000},
                    "256000 baud.\nChoose a speed it supports (most adapters take every speed up to 115200 "
                    "baud) and set the slave to the same speed, or use an adapter made for 256000 baud."},
        RefusedCase{"DataBits", SerialSetting::DataBits, {.DataBits = 7},
                    "7 data bits.\nModbus RTU sends 8 data bits a character: use an adapter that takes them."},
        RefusedCase{"OddParity", SerialSetting::Parity, {.Parity = 1},
                    "odd parity.\nChoose another parity here and on the slave, or use another adapter."},
        RefusedCase{"EvenParity", SerialSetting::Parity, {.Parity = 2},
                    "even parity.\nChoose another parity here and on the slave, or use another adapter."},
        RefusedCase{"OneAndAHalfStopBits", SerialSetting::StopBits, {.StopBits = 1},
                    "1.5 stop bits, nor 2 in their place.\nChoose other stop bits here and on the slave, or "
                    "use another adapter."},
        RefusedCase{"TwoStopBits", SerialSetting::StopBits, {.StopBits = 2},
                    "2 stop bits.\nChoose other stop bits here and on the slave, or use another adapter."},
        RefusedCase{"RtsCts", SerialSetting::FlowControl, {.FlowControl = 1},
                    "RTS/CTS flow control.\nChoose flow control None, which most Modbus slaves need; a slave "
                    "that needs the handshake needs an adapter with its RTS/CTS lines."},
        RefusedCase{"DsrDtr", SerialSetting::FlowControl, {.FlowControl = 2},
                    "DSR/DTR flow control.\nChoose flow control None, which most Modbus slaves need; a slave "
                    "that needs the handshake needs an adapter with its DSR/DTR lines."},
        RefusedCase{"NoFlowControl", SerialSetting::FlowControl, {},
                    "flow control None.\nUse another adapter."}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.Name; });

}  // namespace
