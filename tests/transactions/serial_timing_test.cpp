// The RTU link on a line with real character timing: our relay passes each
// byte one character time after the previous one, between the link and the
// libmodbus test slave.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/LineOnTime.h"
#include "support/MessageBoxRecorder.h"
#include "support/PtyPair.h"
#include "support/TestSlave.h"
#include "transactions/Serial.h"
#include "transactions/serial_slave_map.h"

namespace {

struct Speed {
    std::uint32_t Baud;
    std::uint8_t Index;  // in the link's speed list
};

// How the relay's line behaves (TimingRelay::Options) and how late the
// slave answers.
struct LineShape {
    std::uint32_t GapAfter = 0;
    std::uint32_t GapMs = 0;
    std::uint32_t GapAnswer = 0;
    int AnswerDelayMs = 0;
};

class SerialTimingTest : public testing::TestWithParam<Speed> {
protected:
    // Runs the case on a fresh line and slave until the relay kept time
    // (LineOnTime.h): the relay reports every pause inside an answer that
    // grew past the link's quiet time although a shorter one was meant.
    void RunOnAPunctualLine(const LineShape& shape, const std::function<void()>& body)
    {
        RunWhileTheLineKeepsTime([&] {
            std::vector<std::string> late;
            Start(shape);
            if (Port && Port->IsOpen) body();
            if (Relay) late = Relay->LatePauses();
            Stop();
            for (std::string& pause : late) pause = "the relay's " + pause;
            return late;
        });
    }

    void Start(const LineShape& shape)
    {
        Port = std::make_unique<SerialPort>();
        Port->SetBaudRate(GetParam().Index);
        TimingRelay::Options line;
        line.Baud = GetParam().Baud;
        line.GapAfter = shape.GapAfter;
        line.GapMs = shape.GapMs;
        line.GapAnswer = shape.GapAnswer;
        // The link's clock counts whole milliseconds: a pause 1 ms short of
        // the quiet time may already end an answer.
        line.WatchGapMs = Port->QuietMs() - 1;
        Relay = std::make_unique<TimingRelay>(line);
        ASSERT_TRUE(Relay->Ready()) << Relay->Error();
        TestSlave::Options options;
        options.Device = Relay->EndB();
        options.Baud = static_cast<int>(GetParam().Baud);
        options.MapSize = 3000;
        options.AnswerDelayMs = shape.AnswerDelayMs;
        Slave = std::make_unique<TestSlave>(options);
        ASSERT_TRUE(Slave->Ready()) << Slave->Error();
        Port->PortPath = SerialDevicePath(Relay->EndA());
        Port->Open();
        ASSERT_TRUE(Port->IsOpen);
    }

    void Stop()
    {
        Port.reset();
        Slave.reset();
        Relay.reset();
    }
    void TearDown() override { Stop(); }

    struct Read {
        std::uint8_t Function;
        std::uint32_t Start;
        std::uint32_t Quantity;
    };

    // Every size of answer, from the shortest to the longest libmodbus gives.
    void ExpectEveryReadWhole()
    {
        const std::vector<Read> reads = {{3, 1, 1},    {3, 50, 10},   {4, 7, 60},    {3, 2000, 125},
                                         {1, 1, 1},    {2, 3, 9},     {1, 100, 100}, {2, 1, 2000}};
        for (const Read& r : reads) {
            SCOPED_TRACE(testing::Message() << "function " << int(r.Function) << ", "
                                            << r.Quantity << " from " << r.Start);
            const ResultCode result = r.Function >= 3
                                          ? Port->ReadRegisters(r.Function, 1, r.Start, r.Quantity)
                                          : Port->ReadBits(r.Function, 1, r.Start, r.Quantity);
            EXPECT_EQ(result, Result::Success);
            EXPECT_EQ(Port->LastResponse, SlaveReadAnswer(1, r.Function, r.Start, r.Quantity));
        }
        const std::vector<std::uint8_t> registers(2 * 100, 0x5A);
        EXPECT_EQ(Port->WriteMultipleRegisters(16, 1, 10, registers.data(), 100), Result::Success);
        EXPECT_EQ(Port->LastResponse, WithCrc({1, 16, 0, 9, 0, 100}));
    }

    MessageBoxRecorder Boxes;
    std::unique_ptr<TimingRelay> Relay;
    std::unique_ptr<TestSlave> Slave;
    std::unique_ptr<SerialPort> Port;
};

TEST_P(SerialTimingTest, AnswersOfEverySizeArriveWhole)
{
    RunOnAPunctualLine({}, [&] { ExpectEveryReadWhole(); });
}

// Pauses of 12 ms inside every answer: more than 3.5 characters at either
// speed, and far more than a 1 ms look at the input queue.
TEST_P(SerialTimingTest, AnAnswerSentInBurstsWithGapsIsReadAsOne)
{
    RunOnAPunctualLine({.GapAfter = 7, .GapMs = 12}, [&] { ExpectEveryReadWhole(); });
}

// One answer stalls for longer than a quiet line in its middle: it is
// judged at the stall, and its tail (and the next answer behind it) must
// not spoil the reads after it. Reads follow each other at once, as with a
// poll delay of 0.
TEST_P(SerialTimingTest, OneStalledAnswerSpoilsAtMostTheNextRead)
{
    // The 25-byte answers: the second one, once, after 15 bytes.
    RunOnAPunctualLine({.GapAfter = 15, .GapMs = 120, .GapAnswer = 2}, [&] {
        Port->TimeoutMs = 1000;
        std::vector<ResultCode> results;
        for (int i = 0; i < 12; ++i) results.push_back(Port->ReadRegisters(3, 1, 100, 10));
        EXPECT_EQ(results[0], Result::Success);
        EXPECT_NE(results[1], Result::Success);  // the stalled one
        int failed = 0;
        for (ResultCode r : results) failed += r != Result::Success ? 1 : 0;
        EXPECT_LE(failed, 2) << ::testing::PrintToString(std::vector<int>(results.begin(), results.end()));
        EXPECT_EQ(results.back(), Result::Success);
        EXPECT_EQ(Port->LastResponse, SlaveReadAnswer(1, 3, 100, 10));
    });
}

TEST_P(SerialTimingTest, ALateAnswerIsDiscardedBeforeTheNextRequest)
{
    constexpr int AnswerDelayMs = 600;
    RunOnAPunctualLine({.AnswerDelayMs = AnswerDelayMs}, [&] {
        const std::uint8_t value[2] = {0x11, 0x22};
        Port->TimeoutMs = 100;
        EXPECT_EQ(Port->WriteSingle(6, 1, 10, value), Result::TimeOut);
        // The slave serves one request at a time: by the time this read
        // through its side port is answered, the late echo of the write has
        // been on the line for AnswerDelayMs.
        std::vector<std::uint16_t> registers;
        ASSERT_TRUE(Slave->ReadHolding(9, 1, registers)) << Slave->Error();
        EXPECT_EQ(registers, std::vector<std::uint16_t>{0x1122});

        Port->TimeoutMs = 5000;
        EXPECT_EQ(Port->ReadRegisters(3, 1, 10, 1), Result::Success);
        EXPECT_EQ(Port->LastResponse, WithCrc({1, 3, 2, 0x11, 0x22}));
    });
}

INSTANTIATE_TEST_SUITE_P(Speeds, SerialTimingTest,
                         testing::Values(Speed{9600, 5}, Speed{115200, 10}),
                         [](const testing::TestParamInfo<Speed>& info) {
                             return "Baud" + std::to_string(info.param.Baud);
                         });

}  // namespace
