// What a port name the user types or picks opens. The rule is the same
// test on both systems; the table of names and the devices they open is
// each system's own.
#include <gtest/gtest.h>

#include "platform/serial/SerialDevice.h"

namespace {

struct PathCase {
    const char* Name;
    const char* Expected;
};

#ifdef _WIN32
// Always the device name, the only way to reach COM10 and above.
const PathCase Names[] = {
    {"COM1", "\\\\.\\COM1"}, {"COM9", "\\\\.\\COM9"}, {"COM10", "\\\\.\\COM10"}, {"COM255", "\\\\.\\COM255"},
    {"com3", "\\\\.\\COM3"},
    // a port of the list with its description
    {"USB-SERIAL CH340 (COM5)", "\\\\.\\COM5"}, {"Communications Port (COM12)", "\\\\.\\COM12"},
    // a device name already
    {"\\\\.\\COM7", "\\\\.\\COM7"},
    // no COM number: a device of that name
    {"COM0", "\\\\.\\COM0"}, {"COM", "\\\\.\\COM"}, {"COM1x", "\\\\.\\COM1x"}, {"NUL", "\\\\.\\NUL"},
    {"XCOM5", "\\\\.\\XCOM5"},
};
#else
// COMn is the n-th built-in port.
const PathCase Names[] = {
    {"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}, {"COM255", "/dev/ttyS254"}, {"com3", "/dev/ttyS2"},
    // not a numbered port: a name under /dev
    {"COM0", "/dev/COM0"}, {"COM", "/dev/COM"}, {"COM1x", "/dev/COM1x"}, {"ttyUSB0", "/dev/ttyUSB0"},
    // a path already
    {"/dev/pts/3", "/dev/pts/3"}, {"/tmp/line-a", "/tmp/line-a"},
};
#endif

class PortName : public testing::TestWithParam<PathCase> {};

TEST_P(PortName, NamesTheDevice)
{
    EXPECT_EQ(SerialDevicePath(GetParam().Name), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PortName, testing::ValuesIn(Names));

}  // namespace
