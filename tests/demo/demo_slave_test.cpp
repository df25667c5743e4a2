// quorvane-demo-slave, as a user runs it: over RTU the printed port is a
// serial line to the demo slave at 19200 baud that Quorvane's own link
// opens, reads, writes and opens again, and stopping the program ends the
// line and takes the link away; over TCP libmodbus's client reads its map.
// Over both it prints each write it receives in words. scripts/demo-slave.sh
// runs the program it finds built, without installing or building anything.
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/ChildProcess.h"
#include "support/MessageBoxRecorder.h"
#include "transactions/Serial.h"

namespace {

constexpr int StartLimitMs = 20000;

// What follows `before` in the output, up to the end of that line.
std::string AfterText(const std::string& output, const std::string& before)
{
    const std::size_t at = output.find(before);
    if (at == std::string::npos) return {};
    const std::size_t start = at + before.size();
    const std::size_t end = output.find('\n', start);
    if (end == std::string::npos) return {};
    return output.substr(start, end - start);
}

// The port a TCP demo slave says it serves on.
int PrintedTcpPort(const ChildProcess& demo)
{
    return std::atoi(AfterText(demo.Output(), "Modbus TCP on 127.0.0.1:").c_str());
}

void ExpectLines(const std::string& said, std::initializer_list<const char*> lines)
{
    for (const char* line : lines) {
        EXPECT_NE(said.find(line), std::string::npos) << "missing:\n" << line << "in:\n" << said;
    }
}

TEST(DemoSlave, RtuLineServesThePrintedPortUntilStopped)
{
    TempDir runtime;
    const std::string runtimeDir = runtime.Path("run");
    ASSERT_EQ(mkdir(runtimeDir.c_str(), 0700), 0);
    ChildProcess demo;
    ASSERT_TRUE(demo.Start({"env", "XDG_RUNTIME_DIR=" + runtimeDir, QUORVANE_DEMO_SLAVE, "--rtu"},
                           "type this port:", StartLimitMs))
        << demo.Error();
    // The port's line comes with the hint, but the test may have read only
    // part of it.
    std::string port;
    for (int i = 0; i < 500 && port.empty(); ++i) {
        port = AfterText(demo.Output(), "type this port:\n  ");
        if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(port, runtimeDir + "/quorvane-rtu");
    EXPECT_NE(demo.Output().find("Modbus RTU at 19200 baud, 8 data bits, no parity, 1 stop bit"), std::string::npos);

    // One line at a time: a second demo line is refused while this one runs.
    ChildProcess second;
    EXPECT_FALSE(second.Start({"env", "XDG_RUNTIME_DIR=" + runtimeDir, QUORVANE_DEMO_SLAVE, "--rtu"},
                              "type this port:", StartLimitMs));
    EXPECT_NE(second.Output().find("already running on " + port), std::string::npos) << second.Output();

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
    ExpectLines(demo.Output(), {"write 05: unit 1, coil 000003 (wire 2) = 1 (0xFF00)\n",
                                "write 15: unit 1, 10 coils 000001-000010 (wire 0-9) = 10110011 10 (bytes 0xCD 0x01)\n",
                                "write 16: unit 1, 2 registers 400011-400012 (wire 10-11):\n"
                                "  register 400011 (wire 10) = 65535 (0xFFFF, signed -1)\n"
                                "  register 400012 (wire 11) = 7 (0x0007)\n"});

    EXPECT_TRUE(demo.Stop()) << demo.Output();
    EXPECT_FALSE(PathExists(port));
}

// Over TCP on a port the system picks (0), read and written by libmodbus's
// client; the first lines say what the slave serves and where.
TEST(DemoSlave, TcpSlaveAnswersAndSaysEachWrite)
{
    ChildProcess demo;
    ASSERT_TRUE(demo.Start({QUORVANE_DEMO_SLAVE, "0"}, "press Connect.", StartLimitMs)) << demo.Error();
    const int port = PrintedTcpPort(demo);
    ASSERT_GT(port, 0) << demo.Output();
    EXPECT_NE(demo.Output().find("Each write it receives is printed here."), std::string::npos) << demo.Output();
    EXPECT_NE(demo.Output().find(" as the port, and press Connect."), std::string::npos) << demo.Output();

    modbus_t* client = modbus_new_tcp("127.0.0.1", port);
    ASSERT_NE(client, nullptr);
    modbus_set_slave(client, 1);
    ASSERT_EQ(modbus_connect(client), 0) << modbus_strerror(errno);
    std::uint16_t registers[3] = {};
    EXPECT_EQ(modbus_read_registers(client, 997, 3, registers), 3) << modbus_strerror(errno);
    EXPECT_EQ(registers[0], 1997);
    EXPECT_EQ(registers[2], 1999);
    std::uint8_t inputs[4] = {};
    EXPECT_EQ(modbus_read_input_bits(client, 2, 4, inputs), 4) << modbus_strerror(errno);
    EXPECT_EQ((std::vector<int>{inputs[0], inputs[1], inputs[2], inputs[3]}), (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(modbus_write_register(client, 4, 4321), 1) << modbus_strerror(errno);
    EXPECT_EQ(modbus_write_bit(client, 9, 0), 1) << modbus_strerror(errno);
    const std::uint16_t one[1] = {0x8000};
    EXPECT_EQ(modbus_write_registers(client, 999, 1, one), 1) << modbus_strerror(errno);
    const std::uint8_t bit[1] = {1};
    EXPECT_EQ(modbus_write_bits(client, 7, 1, bit), 1) << modbus_strerror(errno);
    // Past the map: exception 2, and the slave goes on.
    EXPECT_EQ(modbus_read_registers(client, 1000, 1, registers), -1);
    EXPECT_EQ(errno, EMBXILADD);
    EXPECT_EQ(modbus_read_registers(client, 4, 1, registers), 1) << modbus_strerror(errno);
    EXPECT_EQ(registers[0], 4321);
    modbus_close(client);
    modbus_free(client);

    ExpectLines(demo.Output(), {"write 06: unit 1, register 400005 (wire 4) = 4321 (0x10E1)\n",
                                "write 05: unit 1, coil 000010 (wire 9) = 0 (0x0000)\n",
                                "write 16: unit 1, 1 register 401000 (wire 999):\n"
                                "  register 401000 (wire 999) = 32768 (0x8000, signed -32768)\n",
                                "write 15: unit 1, 1 coil 000008 (wire 7) = 1 (bytes 0x01)\n"});
    EXPECT_TRUE(demo.Stop()) << demo.Output();
}

// An argument that is no port, or more than one, gets the usage and
// status 2; nothing is served.
TEST(DemoSlave, RefusesWhatIsNoPort)
{
    for (const char* arguments : {"70000", "-1", "port", "--tcp 502", "1502 --rtu"}) {
        SCOPED_TRACE(arguments);
        // Appended: gcc 12 warns of an out-of-bounds copy in the sum.
        std::string command = QUORVANE_DEMO_SLAVE;
        command.append(" ").append(arguments).append(" 2>&1");
        FILE* out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string said;
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, out) != nullptr) said += chunk;
        const int status = pclose(out);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << said;
        EXPECT_NE(said.find("usage: quorvane-demo-slave [PORT]"), std::string::npos) << said;
        EXPECT_EQ(said.find("Demo slave:"), std::string::npos) << said;
    }
}

// The script runs the program it finds built and hands it its arguments.
// In a copy of the tree that has no install script and a cmake that
// fails, it can serve only by not installing or building anything.
TEST(DemoSlaveScript, RunsTheBuiltProgramWithoutBuilding)
{
    TempDir tree;
    for (const char* folder : {"scripts", "build", "build/demo", "bin"}) {
        ASSERT_EQ(mkdir(tree.Path(folder).c_str(), 0755), 0) << folder;
    }
    {
        std::ofstream(tree.Path("scripts/demo-slave.sh")) << FileText(QUORVANE_DEMO_SCRIPT);
        std::ofstream(tree.Path("bin/cmake")) << "#!/bin/sh\necho cmake ran >&2\nexit 1\n";
    }
    ASSERT_EQ(chmod(tree.Path("bin/cmake").c_str(), 0755), 0);
    ASSERT_EQ(symlink(QUORVANE_DEMO_SLAVE, tree.Path("build/demo/quorvane-demo-slave").c_str()), 0);

    ChildProcess demo;
    const char* path = std::getenv("PATH");
    ASSERT_TRUE(demo.Start({"env", "PATH=" + tree.Path("bin") + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
                            "bash", tree.Path("scripts/demo-slave.sh"), "0"},
                           "press Connect.", StartLimitMs))
        << demo.Error() << demo.Output();
    const int port = PrintedTcpPort(demo);
    ASSERT_GT(port, 0) << demo.Output();
    modbus_t* client = modbus_new_tcp("127.0.0.1", port);
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(modbus_connect(client), 0) << modbus_strerror(errno);
    EXPECT_EQ(modbus_write_register(client, 0, 7), 1) << modbus_strerror(errno);
    modbus_close(client);
    modbus_free(client);
    ExpectLines(demo.Output(), {"write 06: unit 255, register 400001 (wire 0) = 7 (0x0007)\n"});
    EXPECT_EQ(demo.Output().find("first start builds"), std::string::npos) << demo.Output();
    EXPECT_TRUE(demo.Stop()) << demo.Output();
}

}  // namespace
