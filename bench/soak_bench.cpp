// soak_bench: the TCP poller polls the libmodbus test slave 100,000 times
// (Delay 0, logging on, now and then a queued write) through the real
// poller thread and the GUI hand-over, into a window stand-in whose log
// keeps text the way the log pane does (up to 4,000,000 characters, then
// nothing more). Prints resident memory at the start, after warming up and
// at the end, the counters, and how fast it went.
//
//   soak_bench [POLLS]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "display/Updatehmi.h"
#include "platform/widgets/MessageBox.h"
#include "platform/threads/WorkerThread.h"
#include "pollers/Pollers.h"
#include "support/FakeGuiThread.h"
#include "support/FakeWindow.h"
#include "support/TestSlave.h"

namespace {

constexpr std::size_t LogPaneLimit = 4000000;

class SoakWindow : public FakeWindow {
public:
    std::string Pane;  // what the log pane would hold
    std::size_t LogBytes = 0;
    std::size_t ErrorLines = 0;

    // As the pane: once full, the oldest lines make room, a sixteenth of
    // the limit at a time.
    void AppendLog(const std::string& tx, const std::string& rx, bool rxError) override
    {
        LogBytes += tx.size() + rx.size();
        if (rxError) ++ErrorLines;
        if (Pane.size() + tx.size() + rx.size() > LogPaneLimit) {
            const std::size_t end = Pane.find('\n', Pane.size() + tx.size() + rx.size() - LogPaneLimit + LogPaneLimit / 16);
            Pane.erase(0, end == std::string::npos ? Pane.size() : end + 1);
        }
        Pane += tx;
        Pane += rx;
    }
};

long ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

WriteRequest SingleRegisterWrite(std::uint16_t id, std::uint16_t value)
{
    WriteRequest r;
    r.TransactionId[0] = static_cast<std::uint8_t>(id >> 8);
    r.TransactionId[1] = static_cast<std::uint8_t>(id);
    r.FollowingLength[1] = 6;
    r.FunctionCode = 6;
    r.StartAddress = 500;
    r.RegisterOrByteCount = 1;
    r.ValueBytes[0] = static_cast<std::uint8_t>(value >> 8);
    r.ValueBytes[1] = static_cast<std::uint8_t>(value);
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::uint32_t polls = argc > 1 ? static_cast<std::uint32_t>(std::atol(argv[1])) : 100000;
    std::size_t boxes = 0;
    SetMessageBoxHandler([&](const std::string& text, const std::string&) {
        ++boxes;
        std::fprintf(stderr, "box: %s\n", text.c_str());
    });

    TestSlave slave;
    if (!slave.Ready()) {
        std::fprintf(stderr, "soak_bench: %s\n", slave.Error().c_str());
        return 1;
    }
    FakeGuiThread gui;
    SoakWindow window;
    window.TcpPort = slave.PortText();
    window.Length = "300";  // three blocks: 125, 125, 50
    window.Delay = "0";
    window.Logging = true;
    WriteQueue queue;
    UpdateHMI& display = TcpDisplayState();
    display.Target = &window;

    const long startKiB = ResidentKiB();
    const auto started = std::chrono::steady_clock::now();
    StartTcpPoller(PollerContext{&window, &queue, &display});

    long warmKiB = 0;
    std::uint32_t queued = 0;
    const std::uint32_t warmUp = polls / 10;
    bool ok = gui.PumpUntil(
        [&] {
            // One write every hundred polls, as a user might send them.
            while (queued < display.ReadCount / 100) {
                queue.Append(SingleRegisterWrite(static_cast<std::uint16_t>(queued + 1),
                                                 static_cast<std::uint16_t>(queued)));
                ++queued;
            }
            if (warmKiB == 0 && display.ReadCount >= warmUp) warmKiB = ResidentKiB();
            return display.ReadCount >= polls;
        },
        std::chrono::hours(1));
    StopRequested = true;
    ok = gui.PumpUntil([] { return WorkerThread::RunningCount() == 0; }) && ok;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long endKiB = ResidentKiB();

    std::printf("polls %u in %.1f s (%.0f polls/s), %u writes queued\n", display.ReadCount, seconds,
                display.ReadCount / seconds, queued);
    std::printf("resident memory: start %ld KiB, after %u polls %ld KiB, end %ld KiB\n", startKiB,
                warmUp, warmKiB, endKiB);
    std::printf("reads %u, read errors %u; writes %u, write errors %u; error boxes %zu\n",
                display.ReadCount, display.ReadErrorCount, display.WriteCount,
                display.WriteErrorCount, boxes);
    std::printf("log: %zu bytes appended until the pane was full, pane holds %zu characters, %zu red lines\n", window.LogBytes,
                window.Pane.size(), window.ErrorLines);
    std::printf("last read status: %s; grid cell (1,1) = %s\n", window.ReadStatus.c_str(),
                window.Cell(1, 1).c_str());
    const bool clean = ok && display.ReadErrorCount == 0 && display.WriteErrorCount == 0 && boxes == 0;
    std::printf("%s\n", clean ? "no errors" : "ERRORS (the slave caused none)");
    return clean ? 0 : 1;
}
