// What a port name the user types or picks opens, on Windows: always the
// device name, which is the only way to reach COM10 and above.
#include <gtest/gtest.h>

#include "platform/serial/SerialDevice.h"

namespace {

struct PathCase {
    const char* Name;
    const char* Expected;
};

class PortName : public testing::TestWithParam<PathCase> {};

TEST_P(PortName, NamesTheDevice)
{
    EXPECT_EQ(SerialDevicePath(GetParam().Name), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortName,
    testing::Values(PathCase{"COM1", "\\\\.\\COM1"}, PathCase{"COM9", "\\\\.\\COM9"},
                    PathCase{"COM10", "\\\\.\\COM10"}, PathCase{"COM255", "\\\\.\\COM255"},
                    PathCase{"com3", "\\\\.\\COM3"},
                    // a port of the list with its description
                    PathCase{"USB-SERIAL CH340 (COM5)", "\\\\.\\COM5"},
                    PathCase{"Communications Port (COM12)", "\\\\.\\COM12"},
                    // a device name already
                    PathCase{"\\\\.\\COM7", "\\\\.\\COM7"},
                    // no COM number: a device of that name
                    PathCase{"COM0", "\\\\.\\COM0"}, PathCase{"COM", "\\\\.\\COM"},
                    PathCase{"COM1x", "\\\\.\\COM1x"}, PathCase{"NUL", "\\\\.\\NUL"},
                    PathCase{"XCOM5", "\\\\.\\XCOM5"}));

}  // namespace
