// Opening the port: a port that cannot be had shows the one error box and
// stays closed; a port that opens carries the line settings asked for.
#include <gtest/gtest.h>
#include <termios.h>

#include <fstream>

#include "platform/SerialDevice.h"
#include "support/MessageBoxRecorder.h"
#include "support/PtyPair.h"
#include "transactions/Serial.h"

namespace {

const RecordedBox NotAvailable{" The selected port is not available", "Error !"};

TEST(SerialOpen, AMissingDeviceShowsTheBoxOnceAndStaysClosed)
{
    const std::vector<std::string> names = {"/dev/quorvane-no-such-port", "COM250",
                                            "no-such-dir/ttyX"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        MessageBoxRecorder boxes;
        SerialPort port;
        port.PortPath = SerialDevicePath(name);
        port.Open();
        EXPECT_FALSE(port.IsOpen);
        port.Close();
        port.Close();
        EXPECT_FALSE(port.IsOpen);
        EXPECT_EQ(boxes.Boxes(), std::vector<RecordedBox>{NotAvailable});
    }
}

TEST(SerialOpen, AFileThatIsNoTerminalIsNotAPort)
{
    char path[] = "/tmp/quorvane-not-a-port-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    MessageBoxRecorder boxes;
    SerialPort port;
    port.PortPath = path;
    port.Open();
    EXPECT_FALSE(port.IsOpen);
    EXPECT_EQ(boxes.Boxes(), std::vector<RecordedBox>{NotAvailable});
    unlink(path);
}

TEST(SerialOpen, APortInUseIsRefusedUntilItsUserClosesIt)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.Ready());
    MessageBoxRecorder boxes;
    SerialPort first;
    first.PortPath = peer.Path();
    first.Open();
    ASSERT_TRUE(first.IsOpen);

    SerialPort second;
    second.PortPath = peer.Path();
    second.Open();
    EXPECT_FALSE(second.IsOpen);
    EXPECT_EQ(boxes.Take(), std::vector<RecordedBox>{NotAvailable});
    second.Close();
    EXPECT_TRUE(first.IsOpen);

    first.Close();
    second.Open();
    EXPECT_TRUE(second.IsOpen);
    EXPECT_TRUE(boxes.Empty());
}

struct LineCase {
    std::uint8_t SpeedIndex;
    std::uint32_t Baud;
    std::uint8_t Parity;
    std::uint8_t StopBits;
    std::uint8_t Flow;
};

class SerialLineSettingsTest : public testing::TestWithParam<LineCase> {};

// A pty keeps the speed and stop bits it is given (it forces 8 bits and no
// parity enable itself), and whatever it cannot take must not fail the open.
TEST_P(SerialLineSettingsTest, OpensRawWithTheSpeedAndStopBits)
{
    const LineCase& c = GetParam();
    PtyPeer peer;
    ASSERT_TRUE(peer.Ready());
    MessageBoxRecorder boxes;
    SerialPort port;
    port.PortPath = peer.Path();
    port.SetBaudRate(c.SpeedIndex);
    port.SetParity(c.Parity);
    port.SetStopBits(c.StopBits);
    port.FlowControl = c.Flow;
    port.Open();
    ASSERT_TRUE(port.IsOpen);
    EXPECT_TRUE(boxes.Empty());

    std::uint32_t baud = 0;
    ASSERT_TRUE(GetSerialLineSpeed(peer.TerminalFd(), baud));
    EXPECT_EQ(baud, c.Baud);
    termios t{};
    ASSERT_EQ(tcgetattr(peer.TerminalFd(), &t), 0);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.StopBits == 1 || c.StopBits == 2) << "1.5 stop bits send two";
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.Parity == 1);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << "output is never held on CTS";
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INPCK), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialLineSettingsTest,
    testing::Values(LineCase{0, 300, 0, 0, 0}, LineCase{5, 9600, 2, 0, 0},
                    LineCase{6, 14400, 1, 2, 1}, LineCase{10, 115200, 0, 1, 2},
                    LineCase{11, 128000, 2, 2, 255}, LineCase{12, 256000, 1, 0, 0},
                    LineCase{255, 9600, 3, 3, 7}));

}  // namespace
