// The pollers end to end without a window: a real libmodbus slave, the
// poller thread, the hand-over to a stand-in GUI thread and the display
// state drawing into a recording window.
#include <string>

#include <gtest/gtest.h>

#include "pollers/poller_rig.h"
#include "support/FakeTcpPeer.h"
#include "support/PtyPair.h"
#include "support/TestSlave.h"

namespace {

using namespace std::chrono_literals;

// A write of function 16 as the write editor queues it.
WriteRequest RegisterWrite(std::uint16_t id, std::uint16_t start, std::vector<std::uint16_t> values)
{
    WriteRequest r;
    r.TransactionId[0] = static_cast<std::uint8_t>(id >> 8);
    r.TransactionId[1] = static_cast<std::uint8_t>(id);
    const auto n = static_cast<std::uint8_t>(values.size());
    r.FollowingLength[1] = static_cast<std::uint8_t>(2 * n + 7);
    r.FunctionCode = 16;
    r.StartAddress = start;
    r.RegisterOrByteCount = n;
    for (std::size_t i = 0; i < values.size(); ++i) {
        r.ValueBytes[2 * i] = static_cast<std::uint8_t>(values[i] >> 8);
        r.ValueBytes[2 * i + 1] = static_cast<std::uint8_t>(values[i]);
    }
    return r;
}

class PollerTest : public PollerRig {
protected:
    void StartTcp(const TestSlave& slave) { PollerRig::StartTcp(slave.PortText()); }
    void Disconnect()
    {
        StopRequested = true;
        ASSERT_TRUE(Ended());
    }
};

TEST_F(PollerTest, TcpPollerReadsARangeBlockByBlockIntoTheGrid)
{
    TestSlave slave;
    ASSERT_TRUE(slave.Ready()) << slave.Error();
    Window.Length = "300";  // 125 + 125 + 50
    StartTcp(slave);
    ASSERT_TRUE(PumpUntil([&] { return Display.ReadCount >= 4; }));
    Disconnect();

    // Holding register i (wire address) holds 1000 + i; item i sits in
    // row 1 + i % 25 of value column 2 * (i / 25) + 1.
    for (int i : {0, 24, 25, 124, 125, 249, 250, 299}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Window.Cell(2 * (i / 25) + 1, 1 + i % 25), std::to_string(1000 + i));
    }
    EXPECT_EQ(Display.ReadErrorCount, 0u);
    EXPECT_EQ(Window.ReadStatus, "None");
    EXPECT_FALSE(Window.ReadError);
    ASSERT_GE(Window.Log.size(), 4u);
    // Each read under its own transaction identifier.
    EXPECT_EQ(Window.Log[0].Tx, "TX: [0x00][0x01][0x00][0x00][0x00][0x06][0x01][0x03][0x00][0x00][0x00][0x7D]\n");
    EXPECT_EQ(Window.Log[1].Tx, "TX: [0x00][0x02][0x00][0x00][0x00][0x06][0x01][0x03][0x00][0x7D][0x00][0x7D]\n");
    EXPECT_EQ(Window.Log[2].Tx, "TX: [0x00][0x03][0x00][0x00][0x00][0x06][0x01][0x03][0x00][0xFA][0x00][0x32]\n");
    // The fourth poll starts the next pass at the first block again.
    EXPECT_EQ(Window.Log[3].Tx, "TX: [0x00][0x04][0x00][0x00][0x00][0x06][0x01][0x03][0x00][0x00][0x00][0x7D]\n");
    EXPECT_EQ(Window.Restored, 1);
    EXPECT_FALSE(StopRequested);
}

TEST_F(PollerTest, QueuedWritesAreSentInOrderOnePerCycleBeforeTheRead)
{
    TestSlave slave;
    ASSERT_TRUE(slave.Ready()) << slave.Error();
    Window.Length = "10";
    Window.Delay = "20";
    Queue.Append(RegisterWrite(1, 1, {0x1111, 0x2222}));
    Queue.Append(RegisterWrite(2, 3, {0x3333}));
    StartTcp(slave);
    ASSERT_TRUE(PumpUntil([&] { return Display.WriteCount >= 2 && Display.ReadCount >= 2; }));
    Disconnect();

    const std::vector<TestSlave::RecordedWrite> expected = {
        {1, 16, 0, {0x1111, 0x2222}},
        {1, 16, 2, {0x3333}},
    };
    EXPECT_EQ(slave.Writes(), expected);
    // write, read, write, read: one write per cycle, before its read, each
    // request under the connection's next number (the log shows the frame
    // as sent, not the number the editor gave the write).
    ASSERT_GE(Window.Log.size(), 4u);
    EXPECT_EQ(Window.Log[0].Tx.substr(0, 52), "TX: [0x00][0x01][0x00][0x00][0x00][0x0B][0x01][0x10]");
    EXPECT_EQ(Window.Log[1].Tx.substr(0, 52), "TX: [0x00][0x02][0x00][0x00][0x00][0x06][0x01][0x03]");
    EXPECT_EQ(Window.Log[2].Tx.substr(0, 52), "TX: [0x00][0x03][0x00][0x00][0x00][0x09][0x01][0x10]");
    EXPECT_EQ(Window.Log[3].Tx.substr(0, 52), "TX: [0x00][0x04][0x00][0x00][0x00][0x06][0x01][0x03]");
    EXPECT_EQ(Window.WriteStatus, "None");
    EXPECT_EQ(Window.WriteCount, "2");
    EXPECT_EQ(Window.Cell(1, 1), "4369");  // 0x1111 read back in the next poll
}

TEST_F(PollerTest, SlaveExceptionAndTimeOutAreShownInRedAndCountAsErrors)
{
    TestSlave slave;
    ASSERT_TRUE(slave.Ready()) << slave.Error();
    Window.StartAddress = "995";  // runs past the end of the 1000-register map
    Window.Length = "10";
    StartTcp(slave);
    ASSERT_TRUE(PumpUntil([&] { return Display.ReadCount >= 2; }));
    EXPECT_EQ(Window.ReadStatus, "Modbus exception 02 - ILLEGAL DATA ADDRESS");
    EXPECT_TRUE(Window.ReadError);
    EXPECT_TRUE(Window.Log.back().RxError);
    EXPECT_EQ(Display.ReadErrorCount, Display.ReadCount);
    EXPECT_TRUE(Window.Cells.empty());
    Disconnect();
}

TEST_F(PollerTest, UnansweredReadsTimeOutAndTheBlockIsRetried)
{
    TestSlave::Options options;
    options.OnlyOwnId = true;
    TestSlave slave(options);
    ASSERT_TRUE(slave.Ready()) << slave.Error();
    Window.SlaveAddress = "2";
    Window.Timeout = "100";
    Window.Length = "10";
    StartTcp(slave);
    ASSERT_TRUE(PumpUntil([&] { return Display.ReadCount >= 2; }));
    Disconnect();
    EXPECT_EQ(Window.ReadStatus, "Time Out");
    EXPECT_TRUE(Window.ReadError);
    EXPECT_EQ(Window.Log[0].Rx, "RX: \n");
    // The same block again, under the next transaction identifier.
    EXPECT_EQ(Window.Log[1].Tx.substr(0, 16), "TX: [0x00][0x02]");
    EXPECT_EQ(Window.Log[1].Tx.substr(16), Window.Log[0].Tx.substr(16));
}

TEST_F(PollerTest, NoServerMeansTwoBoxesAndTheControlsComeBack)
{
    Window.TcpPort = std::to_string(FakeTcpPeer::UnusedPort());
    StartTcpPoller(Context());
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Boxes.Texts(), (std::vector<std::string>{"Unable to connect to server", "Connection Terminated"}));
    EXPECT_EQ(Window.Restored, 1);
    EXPECT_EQ(Display.ReadCount, 0u);
    EXPECT_FALSE(StopRequested);
}

TEST_F(PollerTest, ALostConnectionEndsThePoller)
{
    auto slave = std::make_unique<TestSlave>();
    ASSERT_TRUE(slave->Ready()) << slave->Error();
    Window.Length = "10";
    Window.Delay = "10";
    StartTcp(*slave);
    ASSERT_TRUE(PumpUntil([&] { return Display.ReadCount >= 1; }));
    slave.reset();  // the server goes away
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Window.ReadStatus, "TCP Connection Error");
    EXPECT_TRUE(Window.ReadError);
    EXPECT_EQ(Window.Restored, 1);
    EXPECT_FALSE(StopRequested);
    EXPECT_FALSE(Boxes.Empty());
}

// Start address 0 has no wire address: such a transaction is refused before
// anything is sent, and its log entry shows that nothing was sent or
// received, not the frames the link still holds from the transaction before.
TEST_F(PollerTest, ARefusedTransactionIsLoggedWithEmptyFrames)
{
    TestSlave slave;
    ASSERT_TRUE(slave.Ready()) << slave.Error();
    Window.StartAddress = "0";  // every read is refused
    Window.Length = "10";
    Window.Delay = "20";
    Queue.Append(RegisterWrite(1, 5, {7}));
    Queue.Append(RegisterWrite(2, 0, {8}));  // refused
    StartTcp(slave);
    ASSERT_TRUE(PumpUntil([&] { return Display.WriteCount >= 2 && Display.ReadCount >= 2; }));
    Disconnect();

    // write, read, write, read
    ASSERT_GE(Window.Log.size(), 4u);
    EXPECT_EQ(Window.Log[0].Tx.substr(0, 16), "TX: [0x00][0x01]");
    EXPECT_FALSE(Window.Log[0].RxError);
    for (std::size_t i : {1, 2, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Window.Log[i].Tx, "TX: \n");
        EXPECT_EQ(Window.Log[i].Rx, "RX: \n");
        EXPECT_TRUE(Window.Log[i].RxError);
    }
    EXPECT_EQ(Window.WriteStatus, "Wrong parameters in modbus function");
    EXPECT_EQ(Window.ReadStatus, "Wrong parameters in modbus function");
    EXPECT_EQ(slave.Writes().size(), 1u);
}

TEST_F(PollerTest, ADelayThatIsNoNumberStopsThePollerWithAMessage)
{
    TestSlave slave;
    ASSERT_TRUE(slave.Ready()) << slave.Error();
    Window.Length = "10";
    Window.Delay = "99999999999";
    StartTcp(slave);
    ASSERT_TRUE(Ended());
    ASSERT_EQ(Boxes.Texts().size(), 1u);
    EXPECT_NE(Boxes.Texts()[0].find("'99999999999'"), std::string::npos);
    EXPECT_EQ(Display.ReadCount, 1u);  // the read before the delay was shown
    EXPECT_EQ(Window.Restored, 1);
}

TEST_F(PollerTest, LengthZeroOnlyCountsAndNeverDrawsAStaleAnswer)
{
    TestSlave slave;
    ASSERT_TRUE(slave.Ready()) << slave.Error();
    Window.Length = "10";
    StartTcp(slave);
    ASSERT_TRUE(PumpUntil([&] { return Display.ReadCount >= 1; }));
    Disconnect();
    ASSERT_EQ(Window.Cell(1, 1), "1000");

    // The next poller of the same kind reads nothing; the earlier poller's
    // buffer is gone and must not be drawn again.
    Window.Cells.clear();
    Window.Length = "0";
    StartTcp(slave);
    const auto before = Display.ReadCount;
    ASSERT_TRUE(PumpUntil([&] { return Display.ReadCount >= before + 3; }));
    Disconnect();
    EXPECT_TRUE(Window.Cells.empty());
    EXPECT_EQ(Window.ReadStatus, "None");
}

TEST_F(PollerTest, SerialPollerReadsBlocksAndSendsWritesOverAPtyLine)
{
    PtyPair line;
    ASSERT_TRUE(line.Ready()) << line.Error();
    TestSlave::Options options;
    options.Device = line.EndB();
    options.Baud = 115200;
    TestSlave slave(options);
    ASSERT_TRUE(slave.Ready()) << slave.Error();

    Window.ComPort = line.EndA();
    Window.BaudRate = 10;  // 115200
    Window.Function = 3;   // input registers
    Window.Length = "130"; // 125 + 5
    Queue.Append(RegisterWrite(1, 11, {0xBEEF}));
    StartSerialPoller(Context());
    ASSERT_TRUE(PumpUntil([&] { return Display.ReadCount >= 2; }));
    Disconnect();

    EXPECT_EQ(Display.ReadErrorCount, 0u) << Window.ReadStatus;
    EXPECT_EQ(Window.Cell(1, 1), "0");
    EXPECT_EQ(Window.Cell(9, 25), "124");
    EXPECT_EQ(Window.Cell(11, 5), "129");
    const std::vector<TestSlave::RecordedWrite> expected = {{1, 16, 10, {0xBEEF}}};
    EXPECT_EQ(slave.Writes(), expected);
    EXPECT_EQ(Window.WriteStatus, "None");
    // The RTU request of the first block: slave 1, function 04, address 0, 125, CRC.
    EXPECT_EQ(Window.Log[1].Tx.substr(0, 40), "TX: [0x01][0x04][0x00][0x00][0x00][0x7D]");
}

TEST_F(PollerTest, ASerialPortThatDoesNotExistShowsOneBoxAndRestores)
{
    Window.ComPort = "/dev/quorvane-no-such-port";
    StartSerialPoller(Context());
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Boxes.Texts(), (std::vector<std::string>{" The selected port is not available"}));
    EXPECT_EQ(Window.Restored, 1);
    EXPECT_EQ(Display.ReadCount, 0u);
    EXPECT_FALSE(StopRequested);
}

}  // namespace
