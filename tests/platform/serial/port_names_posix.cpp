// What a port name the user types or picks opens, on Linux.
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
    testing::Values(PathCase{"COM1", "/dev/ttyS0"}, PathCase{"COM2", "/dev/ttyS1"},
                    PathCase{"COM255", "/dev/ttyS254"}, PathCase{"com3", "/dev/ttyS2"},
                    // not a numbered port: a name under /dev
                    PathCase{"COM0", "/dev/COM0"}, PathCase{"COM", "/dev/COM"},
                    PathCase{"COM1x", "/dev/COM1x"}, PathCase{"ttyUSB0", "/dev/ttyUSB0"},
                    // a path already
                    PathCase{"/dev/pts/3", "/dev/pts/3"}, PathCase{"/tmp/line-a", "/tmp/line-a"}));

}  // namespace
