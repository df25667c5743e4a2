/*
 * Checks SerialPort's settings without opening a port: which speed, parity and stop bits it takes
 * for a list index, what a new object holds, and what wait times follow from the speed. The index
 * cases share one table type, pairing an index with the expected value. Each case builds its own
 * SerialPort, so no setting carries over to the next.
 */
#include <gtest/gtest.h>

#include "platform/serial/SerialDevice.h"
#include "transactions/Serial.h"

namespace {

struct IndexCase {
    std::uint8_t Index;
    std::uint32_t Expected;
};

class BaudRateIndex : public testing::TestWithParam<IndexCase> {};

TEST_P(BaudRateIndex, PicksTheLineSpeed)
{
    SerialPort port;
    // A new port already holds 9600, so without this the cases for 5, 13 and 255 would pass even
    // if SetBaudRate did nothing.
    port.BaudRateBps = 1;  // anything, to see that it is replaced
    port.SetBaudRate(GetParam().Index);
    EXPECT_EQ(port.BaudRateBps, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BaudRateIndex,
    testing::Values(IndexCase{0, 300}, IndexCase{1, 600}, IndexCase{2, 1200}, IndexCase{3, 2400},
                    IndexCase{4, 4800}, IndexCase{5, 9600}, IndexCase{6, 14400},
                    IndexCase{7, 19200}, IndexCase{8, 38400}, IndexCase{9, 57600},
                    IndexCase{10, 115200}, IndexCase{11, 128000}, IndexCase{12, 256000},
                    // past the list, and "nothing selected"
                    IndexCase{13, 9600}, IndexCase{255, 9600}));

TEST(ParityAndStopBits, KeepIndexesBelowThreeAndOtherwiseFallBackToZero)
{
    const std::vector<IndexCase> cases = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {255, 0}};
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << int(c.Index));
        SerialPort port;
        // 7 is neither the default nor a valid result, so the cases expecting 0 prove that the
        // setters really write it.
        port.ParityCode = 7;
        port.StopBitsCode = 7;
        port.SetParity(c.Index);
        port.SetStopBits(c.Index);
        EXPECT_EQ(port.ParityCode, c.Expected);
        EXPECT_EQ(port.StopBitsCode, c.Expected);
    }
}

TEST(SerialPortDefaults, AreThoseOfANewLink)
{
    SerialPort port;
    EXPECT_EQ(port.PortPath, SerialDevicePath("COM1"));
    EXPECT_EQ(port.BaudRateBps, 9600u);
    EXPECT_EQ(port.ParityCode, 0);
    EXPECT_EQ(port.StopBitsCode, 0);
    EXPECT_EQ(port.DataBits, 8);
    EXPECT_EQ(port.TimeoutMs, 1000u);
    EXPECT_EQ(port.FlowControl, 0);
    EXPECT_FALSE(port.IsOpen);
    EXPECT_TRUE(port.LastRequest.empty());
    EXPECT_TRUE(port.LastResponse.empty());
    EXPECT_EQ(port.ReceiveBuffer(), port.RxBuffer);
}

struct WaitCase {
    std::uint32_t Baud;
    std::size_t Bytes;
    std::uint32_t SendMs;   // bytes x 11 bits, whole milliseconds
    std::uint32_t QuietMs;  // 3.5 characters, at least 50 ms
};

TEST(LineTimes, FollowTheLineSpeed)
{
    // Send time is rounded down, quiet time up: at 300 baud, 8 bytes are 88 bits or 293.3 ms,
    // giving 293, while 38.5 bits are 128.3 ms, giving 129. At 9600 baud 3.5 characters last about
    // 4 ms, so the 50 ms floor applies.
    const std::vector<WaitCase> cases = {
        {9600, 8, 9, 50},     {300, 8, 293, 129},   {9600, 263, 301, 50},
        {115200, 8, 0, 50},   {600, 8, 146, 65},    {256000, 1024, 44, 50},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Baud << " baud, " << c.Bytes << " bytes");
        SerialPort port;
        port.BaudRateBps = c.Baud;
        EXPECT_EQ(port.TransmissionMs(c.Bytes), c.SendMs);
        EXPECT_EQ(port.QuietMs(), c.QuietMs);
    }
}

}  // namespace
