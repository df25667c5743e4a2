// Writes are never lost, doubled or reordered: a long run of writes built
// as the write editor builds them, queued while the poller polls, while no
// poller runs and across a Disconnect and a new Connect, reaches a
// libmodbus slave exactly once each, in order. A write the slave refuses
// is counted and shown, and not sent again.
#include <memory>
#include <string>
#include <vector>

#include "pollers/poller_rig.h"
#include "support/SlaveLink.h"
#include "support/TestSlave.h"
#include "writeeditor/WriteValues.h"

namespace {

using Recorded = TestSlave::RecordedWrite;

// Past the end of the slave's 1000-register map: refused with exception 2.
constexpr std::uint16_t RefusedStart = 1500;

struct PlannedWrite {
    WriteRequest Request;
    Recorded Expected;
    bool Refused;
};

// The i-th write of the run: functions 05, 06, 15, 16 in turn, lengths
// and values varying, every 97th one aimed past the end of the map.
PlannedWrite PlanWrite(int i)
{
    WriteEditorState editor;
    editor.FunctionIndex = i % WriteFunctionCount;
    editor.FormatIndex = 1;  // unsigned
    const bool refused = i % 97 == 50;
    const std::uint16_t start = refused ? RefusedStart : static_cast<std::uint16_t>(1 + (i * 7) % 900);
    editor.StartAddressText = std::to_string(start);
    Recorded expected{1, 0, start - 1, {}};
    int length = 1;
    switch (editor.FunctionIndex) {
    case 0:  // 05: one coil, FF00 or 0000 on the wire
        expected.Function = 5;
        editor.ValueCells = {i % 3 == 0 ? "1" : "0"};
        expected.Values = {static_cast<std::uint16_t>(i % 3 == 0 ? 0xFF00 : 0)};
        break;
    case 1:  // 06: one register
        expected.Function = 6;
        editor.ValueCells = {std::to_string(i * 13 % 65536)};
        expected.Values = {static_cast<std::uint16_t>(i * 13 % 65536)};
        break;
    case 2:  // 15: up to 20 coils
        expected.Function = 15;
        length = 1 + i % 20;
        for (int k = 0; k < length; ++k) {
            const bool on = (i + k) % 3 != 0;
            editor.ValueCells.push_back(on ? "1" : "0");
            expected.Values.push_back(on ? 1 : 0);
        }
        break;
    default:  // 16: up to 5 registers
        expected.Function = 16;
        length = 1 + i % 5;
        for (int k = 0; k < length; ++k) {
            const int value = (i * 31 + k) % 65536;
            editor.ValueCells.push_back(std::to_string(value));
            expected.Values.push_back(static_cast<std::uint16_t>(value));
        }
        break;
    }
    editor.LengthText = std::to_string(length);
    PlannedWrite planned{{}, expected, refused};
    const std::string refusal = BuildWriteRequest(editor, planned.Request);
    EXPECT_EQ(refusal, "") << "write " << i;
    return planned;
}

struct WriteRun {
    const char* Name;
    bool Rtu;
    int Count;
};

void PrintTo(const WriteRun& r, std::ostream* os) { *os << r.Name; }

class WriteRunTest : public PollerRig, public ::testing::WithParamInterface<WriteRun> {
protected:
    void StartPoller()
    {
        if (GetParam().Rtu)
            StartSerial(Link->MasterDevice());
        else
            StartTcp(Link->Slave().PortText());
    }
    std::unique_ptr<SlaveLink> Link;
};

TEST_P(WriteRunTest, EveryWriteArrivesOnceInOrderAcrossADisconnect)
{
    const WriteRun& run = GetParam();
    Link = std::make_unique<SlaveLink>(run.Rtu, 115200);
    ASSERT_TRUE(Link->Ready()) << Link->Error();
    Window.BaudRate = 10;  // 115200, used over RTU
    TestSlave& slave = Link->Slave();
    Window.Length = "10";
    Window.Delay = "0";

    std::vector<PlannedWrite> plan;
    for (int i = 0; i < run.Count; ++i) plan.push_back(PlanWrite(i));
    const auto append = [&](int from, int to) {
        for (int i = from; i < to; ++i) Queue.Append(plan[static_cast<std::size_t>(i)].Request);
    };
    const int a = run.Count * 4 / 10, b = run.Count * 6 / 10;

    // Some queued before Connect, more while it polls.
    append(0, a / 2);
    StartPoller();
    for (int i = a / 2; i < a; i += 25) {
        append(i, std::min(i + 25, a));
        Gui.PumpFor(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(PumpUntil([&] { return Display.WriteCount >= static_cast<std::uint32_t>(a * 3 / 4); }));
    ASSERT_TRUE(TimeDisconnect().count() >= 0);

    // Queued while no poller runs: they wait for the next one.
    append(a, b);
    StartPoller();
    for (int i = b; i < run.Count; i += 25) {
        append(i, std::min(i + 25, run.Count));
        Gui.PumpFor(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(PumpUntil([&] {
        return Queue.Empty() && Display.WriteCount == static_cast<std::uint32_t>(run.Count);
    }, std::chrono::seconds(60)));
    ASSERT_TRUE(TimeDisconnect().count() >= 0);

    std::vector<Recorded> expected;
    std::size_t refused = 0;
    for (const PlannedWrite& p : plan) {
        expected.push_back(p.Expected);
        refused += p.Refused ? 1 : 0;
    }
    const std::vector<Recorded> arrived = slave.Writes();
    ASSERT_EQ(arrived.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(arrived[i], expected[i]);
    }

    // Refused ones counted and shown in red, once each; the others fine.
    EXPECT_EQ(Display.WriteErrorCount, refused);
    ASSERT_EQ(Window.Writes.size(), plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Window.Writes[i].Status,
                  plan[i].Refused ? "Modbus exception 02 - ILLEGAL DATA ADDRESS" : "None");
        EXPECT_EQ(Window.Writes[i].Error, plan[i].Refused);
    }
    // The last write (function 16) left its values where it was aimed.
    const Recorded& last = expected.back();
    ASSERT_EQ(last.Function, 16);
    std::vector<std::uint16_t> holding;
    ASSERT_TRUE(slave.ReadHolding(last.Address, static_cast<int>(last.Values.size()), holding))
        << slave.Error();
    EXPECT_EQ(holding, last.Values);
}

const WriteRun Runs[] = {
    {"Tcp", false, 1000},
    {"Rtu", true, 1000},
};

INSTANTIATE_TEST_SUITE_P(Links, WriteRunTest, ::testing::ValuesIn(Runs),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
