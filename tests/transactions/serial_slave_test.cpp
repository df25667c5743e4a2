// The RTU link against the libmodbus test slave on the far end of a socat
// pty pair: every function, exceptions, a slave that does not answer, and
// the exact frames on the line.
#include <gtest/gtest.h>

#include "support/MessageBoxRecorder.h"
#include "support/PtyPair.h"
#include "support/TestSlave.h"
#include "transactions/Serial.h"
#include "transactions/serial_slave_map.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds the link on one end of a pty pair and the test slave on the other. Tests call StartSlave
// themselves instead of relying on SetUp, because the slave's address differs from case to case.
class SerialSlaveTest : public testing::Test {
protected:
    void StartSlave(int slaveId)
    {
        // The order matters: the pair supplies both device paths, and the slave must be ready
        // before the port opens and a test sends its first request.
        ASSERT_TRUE(Pair.Ready()) << Pair.Error();
        TestSlave::Options options;
        options.Device = Pair.EndB();
        options.Baud = 115200;
        options.Slave = slaveId;
        options.MapSize = MapSize;
        Slave = std::make_unique<TestSlave>(options);
        ASSERT_TRUE(Slave->Ready()) << Slave->Error();
        Port.PortPath = SerialDevicePath(Pair.EndA());
        // Index 10 is 115200 baud, the speed given to the slave above; change both together.
        Port.SetBaudRate(10);
        Port.TimeoutMs = 1000;
        Port.Open();
        ASSERT_TRUE(Port.IsOpen);
    }
    void TearDown() override { Port.Close(); }

    // libmodbus answers at most 125 registers or 2000 bits per read.
    static constexpr int MapSize = 3000;
    MessageBoxRecorder Boxes;  // a box here would be a fault; none may block
    // Members are destroyed in reverse order, so the port and the slave go before the pair that
    // connects them.
    PtyPair Pair;
    std::unique_ptr<TestSlave> Slave;
    SerialPort Port;
};

struct ReadCase {
    const char* Name;
    std::uint8_t Slave;
    std::uint8_t Function;
    // 1-based, as the transactions take it; the address on the wire is one lower.
    std::uint32_t Start;
    std::uint32_t Quantity;
};

class SlaveRead : public SerialSlaveTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(SlaveRead, GetsTheSlavesValuesFrameForFrame)
{
    const ReadCase& c = GetParam();
    StartSlave(c.Slave);
    const ResultCode result = c.Function >= 3
                                  ? Port.ReadRegisters(c.Function, c.Slave, c.Start, c.Quantity)
                                  : Port.ReadBits(c.Function, c.Slave, c.Start, c.Quantity);
    EXPECT_EQ(result, Result::Success);
    // The expected request is built by hand, high byte first: start 2876 becomes wire address
    // 2875, sent as 0x0B 0x3B.
    const std::uint16_t wire = static_cast<std::uint16_t>(c.Start - 1);
    EXPECT_EQ(Port.LastRequest,
              WithCrc({c.Slave, c.Function, static_cast<std::uint8_t>(wire >> 8),
                       static_cast<std::uint8_t>(wire & 0xFF),
                       static_cast<std::uint8_t>(c.Quantity >> 8),
                       static_cast<std::uint8_t>(c.Quantity & 0xFF)}));
    // The answer comes from the map's formula, not from the link. For 37 coils it has 5 data
    // bytes, so 10 bytes with the 3-byte header and the CRC.
    const Bytes answer = SlaveReadAnswer(c.Slave, c.Function, c.Start, c.Quantity);
    EXPECT_EQ(Port.LastResponse, answer);
    EXPECT_TRUE(std::equal(answer.begin(), answer.end(), Port.ReceiveBuffer()));
    EXPECT_TRUE(Boxes.Empty());
}

// The 125-register case ends exactly on the map's last item: wire addresses 2875 to 2999 of 3000.
// Slave200 shows that the address is carried through in both directions.
INSTANTIATE_TEST_SUITE_P(
    EveryReadFunction, SlaveRead,
    testing::Values(ReadCase{"Coils", 1, 1, 1, 37}, ReadCase{"Coils2000", 1, 1, 100, 2000},
                    ReadCase{"DiscreteInputs", 1, 2, 5, 9},
                    ReadCase{"HoldingRegisters", 1, 3, 1, 10},
                    ReadCase{"HoldingRegisters125", 1, 3, 2876, 125},
                    ReadCase{"InputRegisters", 1, 4, 300, 3},
                    ReadCase{"Slave200", 200, 3, 7, 2}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.Name); });

TEST_F(SerialSlaveTest, WritesOfEveryFunctionReachTheMap)
{
    StartSlave(1);
    // Coil 11 is wire address 10, which is on in the starting map, so writing it off is a visible
    // change.
    const std::uint8_t coilOff[2] = {0x00, 0x00};
    const std::uint8_t registerValue[2] = {0xBE, 0xEF};
    // The lowest bit is the first coil: bits 1 and 2 of the first byte are coils 21 and 22, bit 0
    // of the second is coil 28.
    const std::uint8_t coilBytes[2] = {0b0000'0110, 0b01};  // coils 20..29: 0 1 1 0 0 0 0 0 1 0
    const std::uint8_t registerBytes[6] = {0x00, 0x01, 0x80, 0x00, 0xFF, 0xFF};

    // Request and answer are separate because only functions 05 and 06 echo the whole request; 15
    // and 16 answer with just the start address and the quantity.
    struct WriteCase {
        const char* Name;
        std::function<ResultCode()> Run;
        Bytes Request;
        Bytes Answer;
        TestSlave::RecordedWrite Recorded;
    };
    const std::vector<WriteCase> cases = {
        {"05 coil 11 off", [&] { return Port.WriteSingle(5, 1, 11, coilOff); },
         WithCrc({1, 5, 0, 10, 0x00, 0x00}), WithCrc({1, 5, 0, 10, 0x00, 0x00}), {1, 5, 10, {0x0000}}},
        {"06 register 500", [&] { return Port.WriteSingle(6, 1, 500, registerValue); },
         WithCrc({1, 6, 0x01, 0xF3, 0xBE, 0xEF}), WithCrc({1, 6, 0x01, 0xF3, 0xBE, 0xEF}),
         {1, 6, 499, {0xBEEF}}},
        {"15 coils 20..29", [&] { return Port.WriteMultipleCoils(15, 1, 20, coilBytes, 2, 10); },
         WithCrc({1, 15, 0, 19, 0, 10, 2, 0b0000'0110, 0b01}), WithCrc({1, 15, 0, 19, 0, 10}),
         {1, 15, 19, {0, 1, 1, 0, 0, 0, 0, 0, 1, 0}}},
        {"16 registers 700..702",
         [&] { return Port.WriteMultipleRegisters(16, 1, 700, registerBytes, 3); },
         WithCrc({1, 16, 0x02, 0xBB, 0, 3, 6, 0x00, 0x01, 0x80, 0x00, 0xFF, 0xFF}),
         WithCrc({1, 16, 0x02, 0xBB, 0, 3}), {1, 16, 699, {0x0001, 0x8000, 0xFFFF}}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Run(), Result::Success);
        EXPECT_EQ(Port.LastRequest, c.Request);
        EXPECT_EQ(Port.LastResponse, c.Answer);
        // The slave's own record shows what it received, which a correct answer frame alone would
        // not prove. The newest write is last.
        const auto writes = Slave->Writes();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back(), c.Recorded);
    }

    // Read back through the slave's own map, and through the link itself.
    std::vector<std::uint16_t> registers;
    // The slave's side reads take 0-based addresses: register 500 of the link is 499 here.
    ASSERT_TRUE(Slave->ReadHolding(499, 1, registers)) << Slave->Error();
    EXPECT_EQ(registers, std::vector<std::uint16_t>{0xBEEF});
    ASSERT_TRUE(Slave->ReadHolding(699, 3, registers)) << Slave->Error();
    EXPECT_EQ(registers, (std::vector<std::uint16_t>{0x0001, 0x8000, 0xFFFF}));
    std::vector<std::uint8_t> coils;
    ASSERT_TRUE(Slave->ReadCoils(10, 1, coils)) << Slave->Error();
    EXPECT_EQ(coils, std::vector<std::uint8_t>{0});
    ASSERT_TRUE(Slave->ReadCoils(19, 10, coils)) << Slave->Error();
    EXPECT_EQ(coils, (std::vector<std::uint8_t>{0, 1, 1, 0, 0, 0, 0, 0, 1, 0}));

    ASSERT_EQ(Port.ReadRegisters(3, 1, 700, 3), Result::Success);
    // The data starts after slave, function and byte count, so three registers fill bytes 3 to 8.
    // The coil read below has two data bytes, with the unused high bits of the second zero.
    EXPECT_EQ(Bytes(Port.RxBuffer + 3, Port.RxBuffer + 9), Bytes(registerBytes, registerBytes + 6));
    ASSERT_EQ(Port.ReadBits(1, 1, 20, 10), Result::Success);
    EXPECT_EQ(Bytes(Port.RxBuffer + 3, Port.RxBuffer + 5), Bytes(coilBytes, coilBytes + 2));
}

TEST_F(SerialSlaveTest, AReadPastTheMapGivesTheSlavesException)
{
    StartSlave(1);
    // Register 3000 is the map's last, so a quantity of 2 runs one past it. The transaction
    // returns the slave's exception code itself, here 2.
    EXPECT_EQ(Port.ReadRegisters(3, 1, MapSize, 2), 2);
    // An exception frame carries the function with its top bit set, 3 becoming 0x83, and then the
    // code in place of data.
    EXPECT_EQ(Port.LastResponse, WithCrc({1, 0x83, 0x02}));
    EXPECT_EQ(Port.ReadBits(2, 1, MapSize + 1, 1), 2);
    EXPECT_EQ(Port.LastResponse, WithCrc({1, 0x82, 0x02}));
    // More than libmodbus serves in one read: its "illegal data value".
    EXPECT_EQ(Port.ReadRegisters(4, 1, 1, 127), 3);
    // Registers 1 to 127 all lie inside the map, so code 3 comes from the quantity and not from
    // the address.
    EXPECT_EQ(Port.LastResponse, WithCrc({1, 0x84, 0x03}));
    // The exchange after an exception is a normal one.
    EXPECT_EQ(Port.ReadRegisters(3, 1, MapSize, 1), Result::Success);
    // This is wire address 2999, the last valid one, holding 1000 + 2999 = 3999. It also pins the
    // boundary that the first read crossed.
    EXPECT_EQ(Port.LastResponse, SlaveReadAnswer(1, 3, MapSize, 1));
}

TEST_F(SerialSlaveTest, AnotherSlavesAddressGetsNoAnswer)
{
    StartSlave(1);
    Port.TimeoutMs = 300;
    EXPECT_EQ(Port.ReadRegisters(3, 5, 1, 10), Result::TimeOut);
    // After a timeout the last response is empty, while the last request still shows the frame
    // that was sent.
    EXPECT_TRUE(Port.LastResponse.empty());
    EXPECT_EQ(Port.LastRequest, WithCrc({5, 3, 0, 0, 0, 10}));
    // As on a shared bus, the libmodbus slave takes the next frame on the
    // line for slave 5's answer, and resynchronises on the rest of it by
    // flushing: a request or two may go unanswered before it serves again.
    Port.TimeoutMs = 1000;
    // Starts as a timeout only so that the loop runs at least once; it stops at the first success
    // and gives up after five tries.
    ResultCode result = Result::TimeOut;
    for (int attempt = 0; attempt < 5 && result != Result::Success; ++attempt) {
        result = Port.ReadRegisters(3, 1, 1, 10);
    }
    EXPECT_EQ(result, Result::Success);
    // Success alone is not enough: the frame must be slave 1's complete answer, with nothing left
    // over from the failed tries.
    EXPECT_EQ(Port.LastResponse, SlaveReadAnswer(1, 3, 1, 10));
}

}  // namespace
