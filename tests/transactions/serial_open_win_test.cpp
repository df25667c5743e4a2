// Why a COM port will not open, on Windows: the one error box, with the
// reason as its detail, for a port that is not there and a device that is
// not a serial port; the wording of the reasons by the system's error codes.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/serial/SerialDiagnosis.h"
#include "support/MessageBoxRecorder.h"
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

}  // namespace
