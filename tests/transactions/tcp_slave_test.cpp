// The Modbus TCP transactions against a real slave (libmodbus) on
// 127.0.0.1: every function, byte for byte, values written and read back,
// exceptions past the end of the map, a wrong unit, dropped answers and a
// slave that goes away.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/MessageBoxRecorder.h"
#include "support/TestSlave.h"
#include "transactions/Tcpclient.h"
#include "transactions/tcp_helpers.h"

namespace {
using Call = std::function<ResultCode(TCPClient&)>;
using Write = TestSlave::RecordedWrite;

// A write as the write editor numbers it; over TCP it goes out under the
// connection's own number (1 for the first request of a connection).
WriteRequest Numbered(std::uint8_t transaction, std::uint8_t following)
{
    // Only the low bytes are filled in, so both arguments have to fit in one byte. The following
    // length counts what comes after the length field: 6 for a single write, and 7 plus the data
    // bytes for a multiple one, so 9 for ten coils and 13 for three registers.
    WriteRequest r;
    r.TransactionId[1] = transaction;
    r.FollowingLength[1] = following;
    return r;
}

const std::uint8_t CoilOn[2] = {0xFF, 0x00};
const std::uint8_t CoilOff[2] = {0x00, 0x00};
const std::uint8_t Word[2] = {0xAB, 0xCD};
// Coils are packed lowest bit first: 0xCD gives 1, 0, 1, 1, 0, 0, 1, 1 and the low two bits of
// 0x01 give 1, 0, which makes ten.
const std::uint8_t CoilData[2] = {0xCD, 0x01};
// Three registers, high byte first: 1, 2, 3.
const std::uint8_t Registers[6] = {0x00, 0x01, 0x00, 0x02, 0x00, 0x03};

// Skips the seven header bytes, the function and the byte count. Use it only after a successful
// read: a shorter response would put the start past the end, and a write's echo has no byte count.
Bytes Data(const TCPClient& client) { return Bytes(client.LastResponse.begin() + 9, client.LastResponse.end()); }
}  // namespace

// Members are destroyed in reverse order, so the client goes before the slave it is connected to,
// and the recorder outlives both.
class TcpSlave : public ::testing::Test {
protected:
    // Can be called again within a test to swap the default slave for one with other options; the
    // same client then connects to the new slave. The ASSERT macros return from this function
    // only.
    void Connect(const TestSlave::Options& options, std::uint32_t timeoutMs = 5000)
    {
        // The new slave is built before the assignment destroys the old one, so both exist for a
        // moment. The port is therefore asked of the slave below, not fixed here.
        Slave = std::make_unique<TestSlave>(options);
        ASSERT_TRUE(Slave->Ready()) << Slave->Error();
        ASSERT_TRUE(ConnectTo(Client, Slave->Port(), timeoutMs));
    }
    void SetUp() override { Connect({}); }

    MessageBoxRecorder Boxes;
    std::unique_ptr<TestSlave> Slave;
    TCPClient Client;
};

// Request and Answer are whole frames, header included. Their transaction number is 1 in every row
// because each case gets a fresh fixture and so a fresh connection. A slave's exception is
// expected as its bare code, such as 2.
struct SlaveExchangeCase {
    const char* Name;
    Call Run;
    Bytes Request;
    Bytes Answer;
    ResultCode Expected;
};

class TcpSlaveExchange : public TcpSlave, public ::testing::WithParamInterface<SlaveExchangeCase> {};

// The calls count addresses from 1 and the wire from 0: a read at 6 sends 0x0005 and gets input
// registers 5 and 6. Bits are packed lowest first, so ten alternating coils from coil 0 come back
// as 0x55, 0x01, and discrete inputs 0, 3 and 6 as 0x49.
TEST_P(TcpSlaveExchange, MatchesByteForByte)
{
    const SlaveExchangeCase& c = GetParam();
    const ResultCode result = c.Run(Client);
    EXPECT_EQ(result, c.Expected) << StatusText(result);
    EXPECT_EQ(Client.LastRequest, c.Request);
    EXPECT_EQ(Client.LastResponse, c.Answer);
    // An exception answer is reported through the result alone, without a message box.
    EXPECT_TRUE(Boxes.Empty());
}

// The slave's map: coil i = (i % 2 == 0), discrete input i = (i % 3 == 0),
// holding register i = 1000 + i, input register i = i; 1000 of each.
INSTANTIATE_TEST_SUITE_P(
    Tcp, TcpSlaveExchange,
    ::testing::Values(
        SlaveExchangeCase{"HoldingRegisters", [](TCPClient& t) { return t.ReadRegisters(3, 1, 1, 3); },
                          {0, 1, 0, 0, 0, 6, 1, 3, 0x00, 0x00, 0, 3},
                          {0, 1, 0, 0, 0, 9, 1, 3, 6, 0x03, 0xE8, 0x03, 0xE9, 0x03, 0xEA},
                          Result::Success},
        SlaveExchangeCase{"InputRegisters", [](TCPClient& t) { return t.ReadRegisters(4, 1, 6, 2); },
                          {0, 1, 0, 0, 0, 6, 1, 4, 0x00, 0x05, 0, 2},
                          {0, 1, 0, 0, 0, 7, 1, 4, 4, 0x00, 0x05, 0x00, 0x06},
                          Result::Success},
        SlaveExchangeCase{"LastInputRegister", [](TCPClient& t) { return t.ReadRegisters(4, 1, 1000, 1); },
                          {0, 1, 0, 0, 0, 6, 1, 4, 0x03, 0xE7, 0, 1},
                          {0, 1, 0, 0, 0, 5, 1, 4, 2, 0x03, 0xE7},
                          Result::Success},
        SlaveExchangeCase{"Coils", [](TCPClient& t) { return t.ReadBits(1, 1, 1, 10); },
                          {0, 1, 0, 0, 0, 6, 1, 1, 0x00, 0x00, 0, 10},
                          {0, 1, 0, 0, 0, 5, 1, 1, 2, 0x55, 0x01},
                          Result::Success},
        SlaveExchangeCase{"DiscreteInputs", [](TCPClient& t) { return t.ReadBits(2, 1, 1, 9); },
                          {0, 1, 0, 0, 0, 6, 1, 2, 0x00, 0x00, 0, 9},
                          {0, 1, 0, 0, 0, 5, 1, 2, 2, 0x49, 0x00},
                          Result::Success},
        SlaveExchangeCase{"HoldingRegistersPastTheEnd",
                          [](TCPClient& t) { return t.ReadRegisters(3, 1, 1000, 2); },
                          {0, 1, 0, 0, 0, 6, 1, 3, 0x03, 0xE7, 0, 2},
                          {0, 1, 0, 0, 0, 3, 1, 0x83, 2},
                          2},
        SlaveExchangeCase{"CoilsPastTheEnd", [](TCPClient& t) { return t.ReadBits(1, 1, 1001, 1); },
                          {0, 1, 0, 0, 0, 6, 1, 1, 0x03, 0xE8, 0, 1},
                          {0, 1, 0, 0, 0, 3, 1, 0x81, 2},
                          2},
        SlaveExchangeCase{"RegisterWritePastTheEnd",
                          [](TCPClient& t) { return t.WriteSingle(6, 1, 1001, Numbered(5, 6), Word); },
                          {0, 1, 0, 0, 0, 6, 1, 6, 0x03, 0xE8, 0xAB, 0xCD},
                          {0, 1, 0, 0, 0, 3, 1, 0x86, 2},
                          2}),
    CaseName);

// Recorded holds the unit, the function, the address counted from 0 and the values. A single coil
// is recorded as its raw word, 0xFF00 or 0, but a multiple coil write as one 0 or 1 per coil.
struct WriteBackCase {
    const char* Name;
    Call Run;
    Bytes Answer;          // the slave's echo
    Write Recorded;        // what reached the slave
    Call ReadBack;
    Bytes ReadBackData;    // the answer's data after the write
};

class TcpSlaveWrite : public TcpSlave, public ::testing::WithParamInterface<WriteBackCase> {};

TEST_P(TcpSlaveWrite, ReachesTheSlaveAndReadsBack)
{
    const WriteBackCase& c = GetParam();
    ASSERT_EQ(c.Run(Client), Result::Success);
    // The echo has to be checked before the read back, which replaces LastResponse.
    EXPECT_EQ(Client.LastResponse, c.Answer);
    EXPECT_EQ(Slave->Writes(), std::vector<Write>{c.Recorded});

    ASSERT_EQ(c.ReadBack(Client), Result::Success);
    EXPECT_EQ(Data(Client), c.ReadBackData);
    EXPECT_TRUE(Boxes.Empty());
}

// The read backs also cover neighbours that must keep their old values. Coils 0 to 2 start as 1,
// 0, 1, so setting coil 1 gives 0x07 and clearing coil 0 gives 0x04. After the ten coils, coils 28
// to 31 read 1, 0 (written) and 1, 0 (untouched), hence 0x05. Around the three registers, 0x044B
// is 1099 and 0x044F is 1103.
INSTANTIATE_TEST_SUITE_P(
    Tcp, TcpSlaveWrite,
    ::testing::Values(
        WriteBackCase{"CoilOn", [](TCPClient& t) { return t.WriteSingle(5, 1, 2, Numbered(1, 6), CoilOn); },
                      {0, 1, 0, 0, 0, 6, 1, 5, 0x00, 0x01, 0xFF, 0x00},
                      {1, 5, 1, {0xFF00}},
                      [](TCPClient& t) { return t.ReadBits(1, 1, 1, 3); },
                      {0x07}},
        WriteBackCase{"CoilOff", [](TCPClient& t) { return t.WriteSingle(5, 1, 1, Numbered(2, 6), CoilOff); },
                      {0, 1, 0, 0, 0, 6, 1, 5, 0x00, 0x00, 0x00, 0x00},
                      {1, 5, 0, {0x0000}},
                      [](TCPClient& t) { return t.ReadBits(1, 1, 1, 3); },
                      {0x04}},
        WriteBackCase{"Register", [](TCPClient& t) { return t.WriteSingle(6, 1, 11, Numbered(3, 6), Word); },
                      {0, 1, 0, 0, 0, 6, 1, 6, 0x00, 0x0A, 0xAB, 0xCD},
                      {1, 6, 10, {0xABCD}},
                      [](TCPClient& t) { return t.ReadRegisters(3, 1, 10, 3); },
                      {0x03, 0xF1, 0xAB, 0xCD, 0x03, 0xF3}},
        WriteBackCase{"TenCoils",
                      [](TCPClient& t) { return t.WriteMultipleCoils(15, 1, 21, Numbered(4, 9), CoilData, 2, 10); },
                      {0, 1, 0, 0, 0, 6, 1, 15, 0x00, 0x14, 0x00, 0x0A},
                      {1, 15, 20, {1, 0, 1, 1, 0, 0, 1, 1, 1, 0}},
                      [](TCPClient& t) { return t.ReadBits(1, 1, 21, 12); },
                      {0xCD, 0x05}},
        WriteBackCase{"ThreeRegisters",
                      [](TCPClient& t) { return t.WriteMultipleRegisters(16, 1, 101, Numbered(5, 13), Registers, 3); },
                      {0, 1, 0, 0, 0, 6, 1, 16, 0x00, 0x64, 0x00, 0x03},
                      {1, 16, 100, {1, 2, 3}},
                      [](TCPClient& t) { return t.ReadRegisters(3, 1, 100, 5); },
                      {0x04, 0x4B, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x04, 0x4F}}),
    CaseName);

TEST_F(TcpSlave, WritesArriveInTheOrderSent)
{
    ASSERT_EQ(Client.WriteSingle(6, 1, 1, Numbered(1, 6), Word), Result::Success);
    ASSERT_EQ(Client.WriteMultipleRegisters(16, 1, 1, Numbered(2, 13), Registers, 3), Result::Success);
    ASSERT_EQ(Client.WriteSingle(5, 1, 7, Numbered(3, 6), CoilOn), Result::Success);
    EXPECT_EQ(Slave->Writes(), (std::vector<Write>{{1, 6, 0, {0xABCD}},
                                                   {1, 16, 0, {1, 2, 3}},
                                                   {1, 5, 6, {0xFF00}}}));
    // Register 0 holds 1 and not 0xABCD only if the second write came after the first; register 3,
    // just past the written block, keeps 1003.
    std::vector<std::uint16_t> holding;
    ASSERT_TRUE(Slave->ReadHolding(0, 4, holding)) << Slave->Error();
    EXPECT_EQ(holding, (std::vector<std::uint16_t>{1, 2, 3, 1003}));
}

TEST_F(TcpSlave, LongReadsUpToWhatTheSlaveServes)
{
    // This master asks for up to 127 registers at once; a libmodbus slave
    // serves at most 125 and refuses more with exception 3.
    struct Row {
        std::uint16_t Quantity;
        ResultCode Expected;
    };
    // Both quantities pass the client's own argument check, so the 3 comes from the slave.
    for (const Row& row : {Row{125, Result::Success}, Row{127, 3}}) {
        SCOPED_TRACE(row.Quantity);
        ASSERT_EQ(Client.ReadRegisters(4, 1, 1, row.Quantity), row.Expected);
        if (row.Expected == Result::Success) {
            // Nine bytes come before the data, then two per register: 259 bytes for 125 registers.
            ASSERT_EQ(Client.LastResponse.size(), 9u + 2u * row.Quantity);
            // Input register i holds i and the read starts at register 0, so the last of 125
            // values is 124.
            EXPECT_EQ(AnswerRegisters(Client, row.Quantity).back(), row.Quantity - 1);
        }
    }
}

TEST_F(TcpSlave, AnotherUnitIsNotAnsweredByASlaveThatKeepsToItsOwn)
{
    TestSlave::Options strict;
    strict.OnlyOwnId = true;
    // The timeout is short because the first read below has to wait it out in full.
    Connect(strict, 300);
    EXPECT_EQ(Client.ReadRegisters(3, 2, 1, 1), Result::TimeOut);
    EXPECT_TRUE(Client.LastResponse.empty());
    // A timeout leaves the connection open: the same client gets its answer without connecting
    // again.
    EXPECT_EQ(Client.ReadRegisters(3, 1, 1, 1), Result::Success);
    EXPECT_TRUE(Boxes.Empty());
}

TEST_F(TcpSlave, ADroppedRequestTimesOutAndTheNextIsAnswered)
{
    TestSlave::Options dropping;
    dropping.DropFirst = 1;
    Connect(dropping, 300);
    EXPECT_EQ(Client.ReadRegisters(3, 1, 1, 1), Result::TimeOut);
    EXPECT_EQ(Client.ReadRegisters(3, 1, 1, 1), Result::Success);
    // Register 0 holds 1000, so this is the answer to the second request.
    EXPECT_EQ(AnswerRegisters(Client, 1), std::vector<std::uint16_t>{1000});
    EXPECT_TRUE(Boxes.Empty());
}

TEST_F(TcpSlave, ASlaveThatGoesAwayEndsTheLink)
{
    // Shows that the link worked before the slave stopped, so the failure below comes from the
    // stop.
    ASSERT_EQ(Client.ReadRegisters(3, 1, 1, 1), Result::Success);
    ASSERT_TRUE(Slave->Stop());
    // A closed connection has its own result, distinct from the TimeOut of a slave that stays
    // silent.
    EXPECT_EQ(Client.ReadRegisters(3, 1, 1, 1), Result::TcpConnectionError);
    // Unlike a timeout or an exception, losing the link does tell the user, and exactly once.
    EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Connection closed by server !"});
    // The client has given up its socket as well, so another request would need a new connection
    // first.
    EXPECT_EQ(Client.Socket, -1);
}
