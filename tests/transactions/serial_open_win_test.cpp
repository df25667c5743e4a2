// Why a COM port will not open, on Windows: the one error box, with the
// reason as its detail, for a port that is not there, one that another
// program has open, and a device that is not a serial port.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/MessageBoxRecorder.h"
#include "support/PtyPair.h"
#include "transactions/SerialOpenBox.h"
#include "transactions/Serial.h"

namespace {

// What a row sets up, alive while the row opens its port.
struct Scene {
    std::unique_ptr<PtyPair> Line;
    std::unique_ptr<SerialPort> Holder;
    std::string Path;
};

struct ReasonCase {
    const char* Name;
    std::function<void(Scene&)> Arrange;
    std::vector<std::string> Says;  // {port}: the port's COM name
};

const std::vector<ReasonCase>& ReasonCases()
{
    static const std::vector<ReasonCase> cases = {
        {"APortThatIsNotThere", [](Scene& s) { s.Path = "\\\\.\\COM250"; },
         {"COM250 does not exist.\n", "present", "Device Manager"}},
        {"APortAnotherProgramHasOpen",
         [](Scene& s) {
             s.Line = std::make_unique<PtyPair>();
             ASSERT_TRUE(s.Line->Ready()) << s.Line->Error();
             s.Path = s.Line->EndA();
             s.Holder = std::make_unique<SerialPort>();
             s.Holder->PortPath = s.Path;
             s.Holder->Open();
             ASSERT_TRUE(s.Holder->IsOpen);
         },
         {"{port} is in use by another program: Windows gives a serial port to one program at a "
          "time",
          "press Connect again."}},
        {"ADeviceThatIsNoSerialPort", [](Scene& s) { s.Path = "\\\\.\\NUL"; },
         {"NUL is not a serial port.\n"}},
    };
    return cases;
}

void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.Name; }

class SerialOpenReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(SerialOpenReason, TheBoxSaysWhyInItsDetail)
{
    const ReasonCase& c = GetParam();
    Scene scene;
    c.Arrange(scene);
    ASSERT_FALSE(scene.Path.empty());

    const RecordedBox box = OpenAndTakeBox(scene.Path);
    ExpectNotAvailable(box);
    std::string port = scene.Path;
    if (port.rfind("\\\\.\\", 0) == 0) port = port.substr(4);
    for (std::string said : c.Says) {
        if (const auto at = said.find("{port}"); at != std::string::npos) said.replace(at, 6, port);
        EXPECT_NE(box.Detail.find(said), std::string::npos) << "detail:\n" << box.Detail;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SerialOpenReason, testing::ValuesIn(ReasonCases()),
                         [](const testing::TestParamInfo<ReasonCase>& info) { return info.param.Name; });

}  // namespace
