// The serial poller on a line that misbehaves: noise, broken and foreign
// answers, a peer that babbles, and a line that dies (the adapter pulled
// out). Nothing crashes or spins, every fault is shown, the poller
// recovers while the line lives, and Disconnect and the program's end stop
// it in time.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pollers/poller_rig.h"
#include "support/PtyPair.h"
#include "support/TestSockets.h"
#include "support/TestSlave.h"
#include "transactions/Crc.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes WithCrc(Bytes frame)
{
    const Crc::Bytes crc = Crc::Compute(frame.data(), frame.size());
    frame.push_back(crc.First);
    frame.push_back(crc.Second);
    return frame;
}

// Plays an RTU slave (address 1, holding register i = 1000 + i) on a pty,
// misbehaving by a script: one action per request, then good answers.
class ScriptedRtuSlave {
public:
    explicit ScriptedRtuSlave(std::vector<std::string> script)
        : Script(std::move(script)), Worker([this] { Run(); })
    {
    }
    ~ScriptedRtuSlave()
    {
        Stopping = true;
        Worker.join();
    }
    bool Ready() const { return Pty.Ready(); }
    const std::string& Path() const { return Pty.Path(); }

private:
    void Run()
    {
        for (std::size_t n = 0; !Stopping;) {
            // A read request: slave, function, address, quantity, CRC.
            Bytes request = Pty.Read(8, 20);
            if (request.size() < 8) continue;
            const int address = request[2] << 8 | request[3];
            const int quantity = request[4] << 8 | request[5];
            Bytes answer = {1, request[1], static_cast<std::uint8_t>(2 * quantity)};
            for (int i = 0; i < quantity; ++i) {
                const int value = 1000 + address + i;
                answer.push_back(static_cast<std::uint8_t>(value >> 8));
                answer.push_back(static_cast<std::uint8_t>(value));
            }
            answer = WithCrc(answer);
            const std::string action = n < Script.size() ? Script[n] : "ok";
            ++n;
            if (action == "ok") Pty.Write(answer);
            if (action == "late") {
                // 20 ms after the poller's time-out of 200 ms.
                std::this_thread::sleep_for(220ms);
                Pty.Write(answer);
            }
            if (action == "noise") Pty.Write(Bytes(7, 0x55));
            if (action == "noise-first") {
                // In one write: a pause between the noise and the answer
                // (this thread held up on a busy machine) would end the
                // frame after the noise.
                Bytes frame = answer;
                frame.insert(frame.begin(), {0xFF, 0x00, 0x55});
                Pty.Write(frame);
            }
            if (action == "noise-after") {
                Bytes frame = answer;
                frame.insert(frame.end(), 6, 0xAA);
                Pty.Write(frame);
            }
            if (action == "bad-crc") {
                answer.back() ^= 0xFF;
                Pty.Write(answer);
            }
            if (action == "other-slave") {
                answer.resize(answer.size() - 2);
                answer[0] = 2;
                Pty.Write(WithCrc(answer));
            }
            if (action == "exception") Pty.Write(WithCrc({1, static_cast<std::uint8_t>(request[1] | 0x80), 2}));
            if (action == "babble") {
                // Noise that goes on for longer than any answer would. Each
                // burst is longer than the answer expected, which is judged
                // whole on the first one: a late burst (this thread held
                // up) cannot cut it.
                const auto until = std::chrono::steady_clock::now() + 400ms;
                while (std::chrono::steady_clock::now() < until && !Stopping) {
                    Pty.Write(Bytes(32, 0x3C));
                    std::this_thread::sleep_for(2ms);
                }
            }
        }
    }

    std::vector<std::string> Script;
    PtyPeer Pty;
    std::atomic<bool> Stopping{false};
    std::thread Worker;
};

struct LineFault {
    const char* Name;
    const char* Action;  // what the line does to the second request
    const char* Shown;   // status of the second read
};

void PrintTo(const LineFault& f, std::ostream* os) { *os << f.Name; }

class SerialFaultTest : public PollerRig, public ::testing::WithParamInterface<LineFault> {};

TEST_P(SerialFaultTest, IsShownAndThePollerRecovers)
{
    const LineFault& fault = GetParam();
    ScriptedRtuSlave slave({"ok", fault.Action});
    ASSERT_TRUE(slave.Ready());
    Window.BaudRate = 10;  // 115200
    Window.Length = "10";
    Window.Timeout = "200";
    StartSerial(slave.Path());

    ASSERT_TRUE(ReadsShown(2));
    EXPECT_EQ(Window.Reads[0].Status, "None");
    EXPECT_EQ(Window.Reads[1].Status, fault.Shown);
    EXPECT_EQ(Window.Reads[1].Error, std::string(fault.Shown) != "None");
    ASSERT_TRUE(PumpUntil([&] { return Window.GoodReadAfter(1); })) << Window.ReadStatus;
    EXPECT_EQ(Window.Cell(1, 1), "1000");
    EXPECT_EQ(Window.Cell(1, 10), "1009");
    EXPECT_TRUE(Boxes.Empty());

    const auto took = TimeDisconnect();
    EXPECT_GE(took.count(), 0) << "the poller did not end";
    EXPECT_LE(took, StopBound());
    EXPECT_EQ(Window.Restored, 1);
}

const LineFault LineFaults[] = {
    {"NoAnswer", "silent", "Time Out"},
    {"NoiseInsteadOfAnAnswer", "noise", "Illegal response"},
    {"NoiseBeforeTheAnswer", "noise-first", "Wrong slave address in response"},
    {"NoiseAfterTheAnswer", "noise-after", "None"},
    {"DamagedAnswer", "bad-crc", "CRC error in response"},
    {"AnswerOfAnotherSlave", "other-slave", "Wrong slave address in response"},
    {"Exception", "exception", "Modbus exception 02 - ILLEGAL DATA ADDRESS"},
    {"EndlessNoise", "babble", "Wrong slave address in response"},
};

INSTANTIATE_TEST_SUITE_P(Faults, SerialFaultTest, ::testing::ValuesIn(LineFaults),
                         [](const auto& info) { return std::string(info.param.Name); });

// Answers that come just after the time-out: the next request must wait
// until the line is quiet, or the late answer would be read as its answer,
// and over two blocks of the same size land in the other block's cells.
TEST_F(PollerRig, LateAnswersNeverLandInAnotherBlocksCells)
{
    ScriptedRtuSlave slave(std::vector<std::string>(12, "late"));  // then good answers
    ASSERT_TRUE(slave.Ready());
    Window.BaudRate = 10;  // 115200
    Window.Length = "250";  // two blocks of 125
    Window.Timeout = "200";
    Window.Delay = "0";
    StartSerial(slave.Path());
    ASSERT_TRUE(PumpUntil([&] { return Window.GoodReadsShown() >= 6; }));
    StopRequested = true;
    ASSERT_TRUE(Ended());

    // Holding register i holds 1000 + i.
    EXPECT_EQ(Window.ValuesOutOfPlace(1000), 0u) << "of " << Window.Written.size() << " values shown";
    EXPECT_EQ(Window.Cell(11, 1), "1125");  // first item of the second block
    EXPECT_EQ(Window.Cell(19, 25), "1249");  // last item
}

// A line that never goes quiet, at 300 baud: after a failed exchange the
// poller reads the line away until it has been quiet, for at most a full
// buffer's time on the line (37 s at 300 baud). Disconnect must not wait
// for that: the poller is idle again within the time-out and a second.
TEST_F(PollerRig, DisconnectOnASlowNoisyLineEndsTheWaitForQuiet)
{
    PtyPeer line;
    ASSERT_TRUE(line.Ready());
    std::atomic<bool> stopping{false};
    // Far less than the 128 ms of quiet the line would need between bursts.
    std::thread noise([&] {
        while (!stopping) {
            line.Write(Bytes(16, 0xA5));
            std::this_thread::sleep_for(10ms);
        }
    });
    struct Join {
        std::atomic<bool>& Stopping;
        std::thread& Noise;
        ~Join()
        {
            Stopping = true;
            Noise.join();
        }
    } join{stopping, noise};

    Window.BaudRate = 0;  // 300
    Window.Length = "10";
    Window.Timeout = "1000";
    Window.Delay = "0";
    StartSerial(line.Path());
    // Into the first exchange, which finds noise waiting and reads the line
    // away first.
    Gui.PumpFor(500ms);
    ASSERT_EQ(WorkerThread::RunningCount(), 1);

    const auto took = TimeDisconnect(40s);
    EXPECT_GE(took.count(), 0) << "the poller did not end";
    EXPECT_LE(took, 1000ms + 1s);
    EXPECT_EQ(Window.Restored, 1);
    EXPECT_TRUE(Boxes.Empty());
}

// A socat pty pair whose socat can be killed: both of its ptys go away at
// once, as a USB serial adapter does when it is pulled out.
class UnpluggableLine : public PtyPair {
public:
    void Unplug() { Process.Stop(); }
};

double CpuSeconds() { return TestSockets::ProcessCpuSeconds(); }

class UnpluggedTest : public PollerRig {
protected:
    // Polls a libmodbus slave through the line, then pulls the line out
    // and waits until the poller has noticed.
    void PollThenUnplug()
    {
        ASSERT_TRUE(Line.Ready()) << Line.Error();
        TestSlave::Options options;
        options.Device = Line.EndB();
        options.Baud = 115200;
        Slave = std::make_unique<TestSlave>(options);
        ASSERT_TRUE(Slave->Ready()) << Slave->Error();
        Window.BaudRate = 10;
        Window.Length = "10";
        Window.Timeout = "300";
        StartSerial(Line.EndA());
        ASSERT_TRUE(PumpUntil([&] { return Display.ReadCount >= 2; }));
        ASSERT_EQ(Window.ReadStatus, "None");

        // The slave goes first (on a dead line it would only spin), then
        // the line itself.
        Slave->Stop();
        Line.Unplug();
        const std::size_t before = Window.Reads.size();
        ASSERT_TRUE(PumpUntil([&] {
            return Window.Reads.size() > before + 1 && Window.Reads.back().Error;
        }));
    }
    UnpluggableLine Line;
    std::unique_ptr<TestSlave> Slave;
};

TEST_F(UnpluggedTest, ThePollerShowsTimeOutsWithoutSpinningAndDisconnects)
{
    PollThenUnplug();
    EXPECT_EQ(Window.ReadStatus, "Time Out");
    EXPECT_TRUE(Boxes.Empty());

    // A dead line must not turn the poller into a busy loop: over a second
    // of polling it, this whole process (poller and pumping GUI stand-in)
    // uses well under half a core. A spinning poller uses a whole one.
    // Nor may it cut the waits short: nothing arrives on a dead line, so
    // every read waits its whole time-out, and a second holds at most
    // four of them (a loaded machine only makes that fewer).
    const double cpuBefore = CpuSeconds();
    const std::size_t readsBefore = Window.Reads.size();
    const auto wallBefore = std::chrono::steady_clock::now();
    Gui.PumpFor(1s);
    const double cpu = CpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    EXPECT_LT(cpu, 0.5 * wall) << cpu << " s of CPU in " << wall << " s";
    EXPECT_LE(Window.Reads.size() - readsBefore, std::size_t(wall * 1000 / 300) + 1);
    EXPECT_EQ(Window.ReadStatus, "Time Out");

    const auto took = TimeDisconnect();
    EXPECT_GE(took.count(), 0) << "the poller did not end";
    EXPECT_LE(took, StopBound());
    EXPECT_EQ(Window.Restored, 1);
}

TEST_F(UnpluggedTest, ClosingTheProgramEndsThePollerWithinOneTimeOut)
{
    PollThenUnplug();
    const auto start = std::chrono::steady_clock::now();
    WorkerThread::BeginShutdown();
    Gui.Shutdown();
    const auto limit = 300ms + 3s;
    ASSERT_TRUE(WorkerThread::WaitForAll(limit));
    EXPECT_LE(std::chrono::steady_clock::now() - start, limit);
}

}  // namespace
