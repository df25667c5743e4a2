// The TCP poller against a slave that misbehaves: every fault shows a
// sensible result, the poller recovers for the next good answer while the
// connection lives, ends cleanly when it does not, and a Disconnect always
// ends it in time.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "pollers/poller_rig.h"
#include "support/FaultSlave.h"
#include "support/TestSockets.h"

namespace {

using namespace std::chrono_literals;

struct TcpFault {
    const char* Name;
    const char* Action;    // what the slave does to the second request
    const char* Timeout;   // the poller's time-out setting
    const char* Shown;     // status of the second read
    bool ConnectionLost;   // the poller ends after it
    const char* Box;       // the box shown when it ends
};

void PrintTo(const TcpFault& f, std::ostream* os) { *os << f.Name; }

class TcpFaultTest : public PollerRig, public ::testing::WithParamInterface<TcpFault> {};

constexpr const char* NoneText = "None";

// Wine reports a reset connection as one the peer closed.
std::string BoxOnThisSystem(const std::string& box)
{
    return box == "Read socket recv failed" && TestSockets::ResetSeenAsClose() ? "Connection closed by server !"
                                                                               : box;
}

TEST_P(TcpFaultTest, IsShownAndThePollerRecoversOrEndsCleanly)
{
    const TcpFault& fault = GetParam();
    // The second connection, made by a new Connect after a lost one, is served well.
    FaultSlave slave({std::string("ok,") + fault.Action});
    ASSERT_TRUE(slave.Ready()) << slave.Error();
    Window.Length = "10";
    Window.Timeout = fault.Timeout;
    StartTcp(slave.PortText());

    ASSERT_TRUE(ReadsShown(2));
    EXPECT_EQ(Window.Reads[0].Status, NoneText);
    EXPECT_EQ(Window.Reads[1].Status, fault.Shown);
    EXPECT_EQ(Window.Reads[1].Error, std::string(fault.Shown) != NoneText);
    EXPECT_EQ(Window.Log.size(), Window.Reads.size());

    if (fault.ConnectionLost) {
        ASSERT_TRUE(Ended());
        EXPECT_EQ(Window.Restored, 1);
        EXPECT_FALSE(StopRequested);
        EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{BoxOnThisSystem(fault.Box)});
        // Connect again: the slave serves the new connection.
        const std::size_t before = Window.Reads.size();
        StartTcp(slave.PortText());
        ASSERT_TRUE(PumpUntil([&] { return Window.GoodReadAfter(before - 1); }));
    } else {
        ASSERT_TRUE(PumpUntil([&] { return Window.GoodReadAfter(1); }))
            << "last status: " << Window.ReadStatus;
        EXPECT_TRUE(Boxes.Empty());
    }
    // Whatever happened, the values are the slave's.
    EXPECT_EQ(Window.Cell(1, 1), "1000");
    EXPECT_EQ(Window.Cell(1, 10), "1009");

    const auto took = TimeDisconnect();
    EXPECT_GE(took.count(), 0) << "the poller did not end";
    EXPECT_LE(took, StopBound());
    EXPECT_EQ(Window.Restored, fault.ConnectionLost ? 2 : 1);
}

const TcpFault TcpFaults[] = {
    {"GoodAnswerLate", "late:100", "1000", NoneText, false, ""},
    {"NoAnswer", "silent", "200", "Time Out", false, ""},
    // The answer to the timed-out request arrives during the next one's
    // wait and is dropped: it carries the earlier transaction identifier.
    {"AnswerAfterTheTimeOut", "late:300", "200", "Time Out", false, ""},
    // The time-out is taken whole: 65636 ms is not 100 ms (its low 16 bits).
    {"TimeoutPastSixteenBits", "late:600", "65636", NoneText, false, ""},
    {"AnswerInTwoPieces", "split:100", "1000", NoneText, false, ""},
    {"AnswerByteByByte", "trickle:10", "2000", NoneText, false, ""},
    // Still trickling when the time is up: what came is judged, the rest
    // is thrown away before later requests.
    {"AnswerByteByByteTooSlow", "trickle:40", "300", "Illegal response", false, ""},
    {"AnswerTwice", "twice", "1000", NoneText, false, ""},
    {"AnswerWithGarbageAfterIt", "extra", "1000", NoneText, false, ""},
    // Garbage that no unanswered request's identifier starts is taken for
    // the answer, and judged.
    {"MoreGarbageThanAnyAnswer", "flood", "300", "Wrong slave address in response", false, ""},
    // A gateway that does not echo the identifier: the answer is still the answer.
    {"WrongTransactionId", "tid", "300", NoneText, false, ""},
    {"WrongUnit", "unit", "1000", "Wrong slave address in response", false, ""},
    {"WrongFunction", "func", "1000", "Wrong modbus function in response", false, ""},
    {"Exception", "exc:4", "1000", "Modbus exception 04 - SLAVE DEVICE FAILURE", false, ""},
    {"ClosedInsteadOfAnswer", "close", "1000", "TCP Connection Error", true,
     "Connection closed by server !"},
    {"ResetInsteadOfAnswer", "reset", "1000", "TCP Connection Error", true,
     "Read socket recv failed"},
};

INSTANTIATE_TEST_SUITE_P(Faults, TcpFaultTest, ::testing::ValuesIn(TcpFaults),
                         [](const auto& info) { return std::string(info.param.Name); });

// A slave (or a broken gateway) that streams bytes without end: every
// transaction still ends, taking the garbage for a (wrong) answer, and
// Disconnect ends the poller.
TEST_F(PollerRig, APeerThatStreamsWithoutEndNeitherBlocksThePollerNorDisconnect)
{
    FaultSlave slave({"ok,stream"});
    ASSERT_TRUE(slave.Ready()) << slave.Error();
    Window.Length = "10";
    Window.Timeout = "200";
    Window.Delay = "100";
    StartTcp(slave.PortText());
    // Polls keep being shown while the peer streams.
    ASSERT_TRUE(PumpUntil([&] { return Window.Reads.size() >= 4; }, 10s));
    EXPECT_EQ(Window.Reads[0].Status, NoneText);
    for (std::size_t i = 1; i < Window.Reads.size(); ++i)
        EXPECT_EQ(Window.Reads[i].Status, "Wrong slave address in response");

    const auto took = TimeDisconnect();
    EXPECT_GE(took.count(), 0) << "the poller did not end";
    EXPECT_LE(took, StopBound());
    EXPECT_TRUE(Boxes.Empty());
}

// Answers that come just after the time-out, when the next request is
// already out: over two blocks of the same size, the retried block's late
// answer would fit the next block exactly. No value may ever be shown in
// a cell that is not its own.
TEST_F(PollerRig, LateAnswersNeverLandInAnotherBlocksCells)
{
    FaultSlave slave({"late:220*12"});  // then good answers
    ASSERT_TRUE(slave.Ready()) << slave.Error();
    Window.Length = "250";  // two blocks of 125
    Window.Timeout = "200";
    Window.Delay = "0";
    StartTcp(slave.PortText());
    ASSERT_TRUE(PumpUntil([&] { return Window.GoodReadsShown() >= 6; }));
    StopRequested = true;
    ASSERT_TRUE(Ended());

    // Holding register i holds 1000 + i.
    EXPECT_EQ(Window.ValuesOutOfPlace(1000), 0u) << "of " << Window.Written.size() << " values shown";
    EXPECT_GE(Window.Written.size(), 250u);
    EXPECT_EQ(Window.Cell(11, 1), "1125");  // first item of the second block
    EXPECT_EQ(Window.Cell(19, 25), "1249");  // last item
}

// A write whose connection is lost: shown, not sent again, and the poller
// ends; the read of that cycle still runs and finds the link closed. The
// writes queued behind it wait for the next Connect.
TEST_F(PollerRig, AWriteThatLosesTheConnectionIsShownAndTheRestWaitForTheNextConnect)
{
    FaultSlave slave({"ok,ok,close"});
    ASSERT_TRUE(slave.Ready()) << slave.Error();
    Window.Length = "10";
    WriteRequest write;
    write.FollowingLength[1] = 6;
    write.FunctionCode = 6;
    write.StartAddress = 5;
    write.RegisterOrByteCount = 1;
    // Told apart by their values: 1, 2 and 3.
    for (std::uint8_t id = 1; id <= 3; ++id) {
        write.TransactionId[1] = id;
        write.ValueBytes[1] = id;
        Queue.Append(write);
    }
    StartTcp(slave.PortText());
    ASSERT_TRUE(Ended());
    ASSERT_EQ(Window.Writes.size(), 2u);
    EXPECT_EQ(Window.Writes[0].Status, NoneText);
    EXPECT_EQ(Window.Writes[1].Status, "TCP Connection Error");
    EXPECT_TRUE(Window.Writes[1].Error);
    EXPECT_EQ(Window.ReadStatus, "TCP Connection Error");
    EXPECT_EQ(Boxes.Texts(), (std::vector<std::string>{"Connection closed by server !", "Socket not connected !"}));
    EXPECT_EQ(Queue.Size(), 1u);

    StartTcp(slave.PortText());
    ASSERT_TRUE(PumpUntil([&] { return Window.Writes.size() == 3 && Queue.Empty(); }));
    EXPECT_EQ(Window.Writes[2].Status, NoneText);
    // The third write went out once, the first request of the new
    // connection: its number 1 again (unit 1, function 6, address 4,
    // value 3).
    std::vector<std::string> sent;
    for (const auto& entry : Window.Log) {
        if (entry.Tx.find("[0x01][0x06][0x00][0x04][0x00][0x03]") != std::string::npos) sent.push_back(entry.Tx);
    }
    EXPECT_EQ(sent, std::vector<std::string>{
                        "TX: [0x00][0x01][0x00][0x00][0x00][0x06][0x01][0x06][0x00][0x04][0x00][0x03]\n"});
}

// A Disconnect or the program's end while the poller waits in each of its
// waits: for an answer that never comes, or in the delay.
struct Wait {
    const char* Name;
    const char* Action;
    const char* Timeout;
    const char* Delay;          // when the user disconnects
    const char* ShutdownDelay;  // when the program ends
};

void PrintTo(const Wait& w, std::ostream* os) { *os << w.Name; }

class TcpStopTest : public PollerRig, public ::testing::WithParamInterface<Wait> {
protected:
    void StartWaiting(const char* delay)
    {
        const Wait& wait = GetParam();
        Slave = std::make_unique<FaultSlave>(std::vector<std::string>{wait.Action});
        ASSERT_TRUE(Slave->Ready()) << Slave->Error();
        Window.Length = "10";
        Window.Timeout = wait.Timeout;
        Window.Delay = delay;
        StartTcp(Slave->PortText());
        // Let the first request go out; with an answer, until it is shown
        // and the delay has begun.
        if (std::string(wait.Action).find("silent") == 0)
            Gui.PumpFor(300ms);
        else
            ASSERT_TRUE(ReadsShown(1));
    }
    std::unique_ptr<FaultSlave> Slave;
};

TEST_P(TcpStopTest, DisconnectEndsThePollerWithinOneTimeOutAndDelay)
{
    StartWaiting(GetParam().Delay);
    const auto took = TimeDisconnect();
    EXPECT_GE(took.count(), 0) << "the poller did not end";
    EXPECT_LE(took, StopBound());
    EXPECT_EQ(Window.Restored, 1);
}

TEST_P(TcpStopTest, ClosingTheProgramEndsThePollerWithinOneTimeOut)
{
    StartWaiting(GetParam().ShutdownDelay);
    const auto start = std::chrono::steady_clock::now();
    // What the program does when its main window has closed.
    WorkerThread::BeginShutdown();
    Gui.Shutdown();
    // A wait for an answer runs out; a delay, however long, ends at once.
    const auto limit = std::chrono::milliseconds(std::stoi(GetParam().Timeout)) + 3s;
    ASSERT_TRUE(WorkerThread::WaitForAll(limit));
    EXPECT_LE(std::chrono::steady_clock::now() - start, limit);
    // The window is gone: nothing is handed to it any more.
    EXPECT_EQ(Window.Restored, 0);
}

const Wait Waits[] = {
    {"InTheAnswerWait", "silent*1000", "1500", "0", "0"},
    {"InTheDelay", "ok*1000", "1000", "700", "600000"},
};

INSTANTIATE_TEST_SUITE_P(Waits, TcpStopTest, ::testing::ValuesIn(Waits),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
