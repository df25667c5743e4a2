// Waiting for input on a real line: a pseudo-terminal the test plays the
// peer on (under Wine, a COM port that leads to one). A wait of 0 looks at
// the queue and returns, also on a silent line, and reads nothing; a wait
// of some time lasts it, or ends with the first byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/serial/SerialDevice.h"
#include "support/PtyPair.h"
#include "transactions/Serial.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The middle one of a few runs: one slow moment of a shared machine does
// not decide it, a wait that really waits does.
template <typename Step>
double MedianMs(int runs, const Step& step, std::vector<double>& all)
{
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        step();
        all.push_back(MsSince(start));
    }
    std::vector<double> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
}

class SerialWait : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Peer.Ready());
        ASSERT_TRUE(Device.Open(SerialDevicePath(Peer.Path()), SerialLineSettings{}));
    }

    PtyPeer Peer;
    SerialDevice Device;
};

TEST_F(SerialWait, AZeroWaitOnASilentLineReturnsAtOnce)
{
    std::vector<double> all;
    const double median = MedianMs(21, [&] { EXPECT_FALSE(Device.WaitForInput(0)); }, all);
    EXPECT_LT(median, 5.0) << "ms of each wait: " << testing::PrintToString(all);
}

// The byte a zero wait finds stays queued for the read, and nothing is
// taken from a line that is silent.
TEST_F(SerialWait, AZeroWaitFindsWhatIsQueuedAndLeavesIt)
{
    Peer.Write({0x42, 0x43});
    const Clock::time_point start = Clock::now();
    bool seen = false;
    while (!seen && MsSince(start) < 5000) {
        seen = Device.WaitForInput(0);
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(seen);
    EXPECT_TRUE(Device.WaitForInput(0));
    std::uint8_t bytes[8] = {};
    std::size_t got = 0;
    for (int round = 0; round < 100 && got < 2; ++round) {
        got += Device.ReadQueued(bytes + got, sizeof bytes - got);
        if (got < 2) Device.WaitForInput(20);
    }
    ASSERT_EQ(got, 2u);
    EXPECT_EQ(bytes[0], 0x42);
    EXPECT_EQ(bytes[1], 0x43);
    EXPECT_FALSE(Device.WaitForInput(0));
}

TEST_F(SerialWait, AWaitOnASilentLineLastsItsTime)
{
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(Device.WaitForInput(100));
    // The clock the wait counts with has whole milliseconds.
    EXPECT_GE(MsSince(start), 99.0);
}

TEST_F(SerialWait, AByteEndsAWait)
{
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Peer.Write({0x7E});
    });
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(Device.WaitForInput(10000));
    const double took = MsSince(start);
    peer.join();
    EXPECT_LT(took, 10000.0);
    std::uint8_t byte = 0;
    EXPECT_EQ(Device.ReadQueued(&byte, 1), 1u);
    EXPECT_EQ(byte, 0x7E);
}

// A response time-out of 0: the link looks once for an answer and reports
// the time-out, with no wait of its own. (After a time-out the next request
// first waits for a quiet line, which is not this wait.)
TEST(SerialWaitOfTheLink, ATimeOutOfZeroOnASilentLineEndsAtOnce)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.Ready());
    SerialPort port;
    port.PortPath = SerialDevicePath(peer.Path());
    port.SetBaudRate(10);  // 115200
    port.TimeoutMs = 0;
    port.Open();
    ASSERT_TRUE(port.IsOpen);
    std::vector<double> all;
    const double median = MedianMs(21, [&] {
        std::uint32_t count = 1;
        EXPECT_FALSE(port.ReceiveFrame(count, sizeof port.RxBuffer));
        EXPECT_EQ(count, 0u);
    }, all);
    EXPECT_LT(median, 5.0) << "ms of each wait: " << testing::PrintToString(all);

    EXPECT_EQ(port.ReadRegisters(3, 1, 1, 1), Result::TimeOut);
    EXPECT_EQ(peer.Read(8, 500).size(), 8u) << "the request went out whole";
}

}  // namespace
