// The whole poller against a bare client loop: polls per second of a TCP
// poller with the real main window (transaction, hand-over to the GUI
// thread, grid, counters, log) at Delay 0 with logging on, reading 125
// holding registers, against libmodbus's own client reading the same block
// from the same slave in the same run. Also prints the CPU time and the
// context switches of this process per poll (GUI thread and poller; the
// slave is a process of its own) at Delay 0 and at Delay 100 (with an empty
// log and with one at its limit; split into the GUI thread's part and
// the poller's), how long GUI events wait while polling
// runs, and how long Disconnect takes to end the poller.
//
//   poll_bench [seconds per measurement [seconds at Delay 100]]
//   (default 3, and the same at Delay 100; 0 leaves that stretch out)
#include <dirent.h>
#include <modbus/modbus.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "display/Updatehmi.h"
#include "mainwindow/QuorvaneMainWindow.h"
#include "platform/widgets/MessageBox.h"
#include "platform/threads/QtGuiDispatcher.h"
#include "platform/threads/WorkerThread.h"
#include "shell/Startup.h"
#include "support/TestSlave.h"

namespace {
using Clock = std::chrono::steady_clock;

// Runs the event loop for ms milliseconds.
void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU time and context switches of the whole process so far.
struct Usage {
    double CpuSeconds = 0;
    long Switches = 0;
};
Usage ProcessUsage()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_nvcsw + usage.ru_nivcsw};
}

// Time on the CPU of the GUI thread (the main thread) and of all other
// threads of this process so far, in nanoseconds, as the scheduler counts it.
struct ThreadTimes {
    double GuiNs = 0, OthersNs = 0;
};
ThreadTimes ThreadUsage()
{
    ThreadTimes times;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return times;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        const std::string path = std::string("/proc/self/task/") + task->d_name + "/schedstat";
        FILE* stat = std::fopen(path.c_str(), "r");
        if (stat == nullptr) continue;
        unsigned long long ns = 0;
        if (std::fscanf(stat, "%llu", &ns) == 1) {
            (std::atoi(task->d_name) == getpid() ? times.GuiNs : times.OthersNs) += static_cast<double>(ns);
        }
        std::fclose(stat);
    }
    closedir(tasks);
    return times;
}

// What a stretch of polling cost: polls per second, and per poll the CPU
// time in microseconds (of that the GUI thread's and the others') and the
// context switches.
struct PollCost {
    double PollsPerSecond = 0, CpuMicroseconds = 0, Switches = 0, GuiMicroseconds = 0, OthersMicroseconds = 0;
};
PollCost Measure(const UpdateHMI& display, double seconds, const std::function<void(int)>& wait)
{
    const std::uint32_t before = display.ReadCount;
    const Usage used = ProcessUsage();
    const ThreadTimes threadsBefore = ThreadUsage();
    const auto start = Clock::now();
    wait(static_cast<int>(seconds * 1000));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const Usage now = ProcessUsage();
    const ThreadTimes threadsNow = ThreadUsage();
    const double polls = std::max<double>(1, display.ReadCount - before);
    return {(display.ReadCount - before) / elapsed, (now.CpuSeconds - used.CpuSeconds) * 1e6 / polls,
            (now.Switches - used.Switches) / polls, (threadsNow.GuiNs - threadsBefore.GuiNs) / 1e3 / polls,
            (threadsNow.OthersNs - threadsBefore.OthersNs) / 1e3 / polls};
}

double LibmodbusRate(std::uint16_t port, double seconds, double* cpuMicroseconds = nullptr)
{
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (ctx == nullptr || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "poll_bench: libmodbus cannot connect\n");
        std::exit(1);
    }
    std::uint16_t registers[125];
    long count = 0;
    const Usage used = ProcessUsage();
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (modbus_read_registers(ctx, 0, 125, registers) != 125) {
            std::fprintf(stderr, "poll_bench: libmodbus read failed\n");
            std::exit(1);
        }
        ++count;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (cpuMicroseconds != nullptr) {
        *cpuMicroseconds = (ProcessUsage().CpuSeconds - used.CpuSeconds) * 1e6 / std::max(1L, count);
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return count / elapsed;
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const double slowSeconds = argc > 2 ? std::atof(argv[2]) : seconds;
    QApplication app(argc, argv);
    // The fonts and the visual style of the program: what the window draws
    // costs what it costs a user.
    SetApplicationTitle();
    LoadApplicationFonts();
    ApplyVisualStyle(VisualStyleName);
    SetMessageBoxHandler([](const std::string& text, const std::string&) {
        std::fprintf(stderr, "poll_bench: message box: %s\n", text.c_str());
    });
    InstallQtGuiDispatcher();

    TestSlave slave;
    if (!slave.Ready()) {
        std::fprintf(stderr, "poll_bench: %s\n", slave.Error().c_str());
        return 1;
    }

    TMainForm window;
    window.show();
    window.findChild<QCheckBox*>("ModbusTCP")->setChecked(true);
    window.findChild<QLineEdit*>("TCPPort")->setText(QString::fromStdString(slave.PortText()));
    window.findChild<QLineEdit*>("MbusLength")->setText("125");
    window.findChild<QLineEdit*>("Delay")->setText("0");
    auto* connect = window.findChild<QPushButton*>("Connect");
    const auto disconnect = [&] {
        window.DisconnectClick();
        while (!connect->isEnabled()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };

    // The bare loop runs before and after the poller; the better of the two
    // counts, so that a busy moment of the machine does not flatter us.
    double bareCpu = 0;
    const double theirsBefore = LibmodbusRate(slave.Port(), seconds, &bareCpu);

    UpdateHMI& display = TcpDisplayState();
    window.ConnectClick();
    Spin(300);  // connected and polling

    // GUI events while polling: a timer asks every 10 ms how late it is.
    std::vector<double> lateness;
    QElapsedTimer since;
    since.start();
    qint64 expected = 10;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        lateness.push_back(static_cast<double>(std::max<qint64>(0, since.elapsed() - expected)));
        expected = since.elapsed() + 10;
    });
    probe.start();

    const PollCost fast = Measure(display, seconds, Spin);
    probe.stop();

    // Disconnect: until the poller has ended and the window is idle again.
    const auto disconnectAt = Clock::now();
    disconnect();
    const double disconnectMs =
        std::chrono::duration<double, std::milli>(Clock::now() - disconnectAt).count();

    double bareCpuAfter = 0;
    const double theirsAfter = LibmodbusRate(slave.Port(), seconds, &bareCpuAfter);
    const double theirs = std::max(theirsBefore, theirsAfter);
    bareCpu = theirsAfter > theirsBefore ? bareCpuAfter : bareCpu;

    // A slow poller: what a poll costs when the machine is mostly idle. Its
    // log is far from full, as a slow poller's log is for hours; then the
    // same with a log that has nearly reached its limit, as after a day.
    PollCost slow, slowFullLog;
    int filled = 0;
    if (slowSeconds > 0) {
        window.Button1Click();
        window.findChild<QLineEdit*>("Delay")->setText("100");
        window.ConnectClick();
        Spin(300);
        slow = Measure(display, slowSeconds, Spin);
        disconnect();

        // Entries as long as this poller's: a request of 12 bytes, an
        // answer of 259; the log filled to its limit, so that the entries
        // to come make room by dropping the oldest lines.
        const std::string tx = "TX: " + std::string(12 * 6, '0') + "\n";
        const std::string rx = "RX: " + std::string(259 * 6, '0') + "\n";
        const int entry = static_cast<int>(tx.size() + rx.size());
        window.Button1Click();
        for (filled = 0; filled + entry <= TMainForm::LogLimit; filled += entry) {
            window.AppendLog(tx, rx, false);
        }
        window.RefreshDisplay();
        window.ConnectClick();
        Spin(300);
        slowFullLog = Measure(display, slowSeconds, Spin);
        disconnect();
    }

    std::sort(lateness.begin(), lateness.end());
    const double median = lateness.empty() ? 0 : lateness[lateness.size() / 2];
    const double worst = lateness.empty() ? 0 : lateness.back();

    std::printf("whole poller, TCP, 125 registers, Delay 0, logging on: %.0f polls/s; "
                "libmodbus bare client loop: %.0f reads/s; ratio %.2f (read errors %u)\n",
                fast.PollsPerSecond, theirs, fast.PollsPerSecond / theirs, display.ReadErrorCount);
    std::printf("CPU time of this process per poll: Delay 0: %.1f us, %.1f context switches; "
                "bare loop: %.1f us per read\n",
                fast.CpuMicroseconds, fast.Switches, bareCpu);
    if (slowSeconds > 0) {
        std::printf("Delay 100, logging on, log emptied first: %.1f polls/s, CPU time %.1f us per poll "
                    "(%.2f%% of one core; GUI thread %.1f us, poller %.1f us), %.1f context switches per poll\n",
                    slow.PollsPerSecond, slow.CpuMicroseconds, slow.CpuMicroseconds * slow.PollsPerSecond / 1e4,
                    slow.GuiMicroseconds, slow.OthersMicroseconds, slow.Switches);
        std::printf("Delay 100, logging on, log of %d characters first (limit %d, the oldest lines dropped): "
                    "%.1f polls/s, CPU time %.1f us per poll (%.2f%% of one core; GUI thread %.1f us, poller %.1f us), "
                    "%.1f context switches per poll\n",
                    filled, TMainForm::LogLimit, slowFullLog.PollsPerSecond, slowFullLog.CpuMicroseconds,
                    slowFullLog.CpuMicroseconds * slowFullLog.PollsPerSecond / 1e4, slowFullLog.GuiMicroseconds,
                    slowFullLog.OthersMicroseconds, slowFullLog.Switches);
    }
    std::printf("GUI events while polling: median lateness %.1f ms, worst %.1f ms (%zu samples)\n",
                median, worst, lateness.size());
    std::printf("Disconnect to idle: %.1f ms\n", disconnectMs);
    return 0;
}
