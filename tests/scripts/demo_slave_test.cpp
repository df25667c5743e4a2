// scripts/demo-slave.sh --rtu: the printed port is a serial line to the
// demo slave at 19200 baud that Quorvane's own link opens, reads and opens
// again; stopping the script ends the line and takes the link away.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "support/ChildProcess.h"
#include "support/MessageBoxRecorder.h"
#include "transactions/Serial.h"

namespace {

constexpr int StartLimitMs = 20000;

// The port the script tells the user to type: the line after the hint.
std::string PrintedPort(const std::string& output)
{
    const std::string hint = "type this port:\n  ";
    const std::size_t at = output.find(hint);
    if (at == std::string::npos) return {};
    const std::size_t start = at + hint.size();
    return output.substr(start, output.find('\n', start) - start);
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

TEST(DemoSlave, RtuLineServesThePrintedPortUntilStopped)
{
    TempDir runtime;
    const std::string runtimeDir = runtime.Path("run");
    ASSERT_EQ(mkdir(runtimeDir.c_str(), 0700), 0);
    ChildProcess demo;
    ASSERT_TRUE(demo.Start({"env", "XDG_RUNTIME_DIR=" + runtimeDir, "DEMO_SLAVE=" QUORVANE_TEST_SLAVE,
                            "bash", QUORVANE_DEMO_SCRIPT, "--rtu"},
                           "type this port:", StartLimitMs))
        << demo.Error();
    // The whole line is printed at once, but the test may have read only
    // part of it.
    std::string port;
    for (int i = 0; i < 500 && port.empty(); ++i) {
        port = PrintedPort(demo.Output());
        if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(port, runtimeDir + "/quorvane-rtu");

    MessageBoxRecorder boxes;
    // Connect, poll, Disconnect, and once more: the line outlives a user.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SerialPort link;
        link.PortPath = port;
        link.SetBaudRate(7);  // 19200
        link.TimeoutMs = 1000;
        link.Open();
        ASSERT_TRUE(link.IsOpen);
        ASSERT_EQ(link.ReadRegisters(3, 1, 1, 3), Result::Success);
        const std::uint8_t* data = link.ReceiveBuffer() + 3;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(data[2 * i] << 8 | data[2 * i + 1], 1000 + i);
        }
        link.Close();
    }
    EXPECT_TRUE(boxes.Empty());

    EXPECT_TRUE(demo.Stop()) << demo.Output();
    EXPECT_FALSE(Exists(port));
    EXPECT_FALSE(Exists(runtimeDir + "/quorvane-rtu-slave"));
}

}  // namespace
