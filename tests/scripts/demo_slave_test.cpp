// scripts/demo-slave.sh: over RTU the printed port is a serial line to the
// demo slave at 19200 baud that Quorvane's own link opens, reads, writes
// and opens again; stopping the script ends the line and takes the link
// away. Over TCP and RTU alike the slave prints each write it receives in
// words.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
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
        if (round == 0) {
            const std::uint8_t on[2] = {0xFF, 0x00};
            EXPECT_EQ(link.WriteSingle(5, 1, 3, on), Result::Success);
            const std::uint8_t coils[2] = {0xCD, 0x01};  // 1011 0011, 1 0
            EXPECT_EQ(link.WriteMultipleCoils(15, 1, 1, coils, 2, 10), Result::Success);
            const std::uint8_t registers[4] = {0xFF, 0xFF, 0x00, 0x07};
            EXPECT_EQ(link.WriteMultipleRegisters(16, 1, 11, registers, 2), Result::Success);
        }
        link.Close();
    }
    EXPECT_TRUE(boxes.Empty());
    // Each write is printed before it is answered.
    const std::string said = demo.Output();
    for (const char* line : {"write 05: unit 1, coil 000003 (wire 2) = 1 (0xFF00)\n",
                             "write 15: unit 1, 10 coils 000001-000010 (wire 0-9) = 10110011 10 (bytes 0xCD 0x01)\n",
                             "write 16: unit 1, 2 registers 400011-400012 (wire 10-11):\n"
                             "  register 400011 (wire 10) = 65535 (0xFFFF, signed -1)\n"
                             "  register 400012 (wire 11) = 7 (0x0007)\n"}) {
        EXPECT_NE(said.find(line), std::string::npos) << "missing:\n" << line << "in:\n" << said;
    }

    EXPECT_TRUE(demo.Stop()) << demo.Output();
    EXPECT_FALSE(PathExists(port));
    EXPECT_FALSE(PathExists(runtimeDir + "/quorvane-rtu-slave"));
}

// Over TCP on a port the system picks (0), written to by libmodbus's
// client; the first lines say what the slave serves.
TEST(DemoSlave, TcpSlaveSaysEachWrite)
{
    ChildProcess demo;
    ASSERT_TRUE(demo.Start({"env", "DEMO_SLAVE=" QUORVANE_TEST_SLAVE, "bash", QUORVANE_DEMO_SCRIPT, "0"}, "READY",
                           StartLimitMs))
        << demo.Error();
    std::string output;
    std::size_t ready = std::string::npos;
    for (int i = 0; i < 500; ++i) {
        output = demo.Output();
        ready = output.find("READY ");
        if (ready != std::string::npos && output.find('\n', ready) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(ready, std::string::npos) << output;
    EXPECT_NE(output.find("Each write it receives is printed here."), std::string::npos) << output;
    const int port = std::atoi(output.c_str() + ready + 6);
    ASSERT_GT(port, 0);

    modbus_t* client = modbus_new_tcp("127.0.0.1", port);
    ASSERT_NE(client, nullptr);
    modbus_set_slave(client, 1);
    ASSERT_EQ(modbus_connect(client), 0) << modbus_strerror(errno);
    EXPECT_EQ(modbus_write_register(client, 4, 4321), 1) << modbus_strerror(errno);
    EXPECT_EQ(modbus_write_bit(client, 9, 0), 1) << modbus_strerror(errno);
    const std::uint16_t one[1] = {0x8000};
    EXPECT_EQ(modbus_write_registers(client, 999, 1, one), 1) << modbus_strerror(errno);
    const std::uint8_t bit[1] = {1};
    EXPECT_EQ(modbus_write_bits(client, 7, 1, bit), 1) << modbus_strerror(errno);
    modbus_close(client);
    modbus_free(client);

    const std::string said = demo.Output();
    for (const char* line : {"write 06: unit 1, register 400005 (wire 4) = 4321 (0x10E1)\n",
                             "write 05: unit 1, coil 000010 (wire 9) = 0 (0x0000)\n",
                             "write 16: unit 1, 1 register 401000 (wire 999):\n"
                             "  register 401000 (wire 999) = 32768 (0x8000, signed -32768)\n",
                             "write 15: unit 1, 1 coil 000008 (wire 7) = 1 (bytes 0x01)\n"}) {
        EXPECT_NE(said.find(line), std::string::npos) << "missing:\n" << line << "in:\n" << said;
    }
    EXPECT_TRUE(demo.Stop()) << demo.Output();
}

}  // namespace
