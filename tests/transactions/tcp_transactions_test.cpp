// The Modbus TCP transactions against a scripted peer: the request frame of
// every function, every answer check and which one wins, and the argument
// checks that keep a bad request off the wire.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/FakeTcpPeer.h"
#include "support/FaultSlave.h"
#include "support/MessageBoxRecorder.h"
#include "transactions/Tcpclient.h"
#include "transactions/exception_codes.h"
#include "transactions/tcp_helpers.h"

namespace {
using P = FakeTcpPeer;
using Call = std::function<ResultCode(TCPClient&)>;

WriteRequest Request(std::uint16_t transaction, std::uint16_t following)
{
    WriteRequest r;
    r.TransactionId[0] = static_cast<std::uint8_t>(transaction >> 8);
    r.TransactionId[1] = static_cast<std::uint8_t>(transaction & 0xFF);
    r.FollowingLength[0] = static_cast<std::uint8_t>(following >> 8);
    r.FollowingLength[1] = static_cast<std::uint8_t>(following & 0xFF);
    return r;
}

const std::uint8_t CoilOn[2] = {0xFF, 0x00};
const std::uint8_t Word[2] = {0xAB, 0xCD};
const std::uint8_t CoilData[2] = {0xCD, 0x01};
const std::uint8_t Registers[6] = {0x00, 0x01, 0x00, 0x02, 0x00, 0x03};

Bytes Bits(std::uint16_t count)
{
    Bytes data((count + 7) / 8, 0x5A);
    return data;
}

Bytes BitAnswer(std::uint8_t unit, std::uint8_t function, std::uint16_t quantity)
{
    const Bytes data = Bits(quantity);
    const auto byteCount = static_cast<std::uint8_t>(data.size());
    Bytes answer = {0, 1, 0, 0, 0, 0, unit, function, byteCount};
    PutFollowingLength(answer, 3u + byteCount);
    answer.insert(answer.end(), data.begin(), data.end());
    return answer;
}

// Runs one call against a peer that reads one request and sends `answer`.
struct Exchanged {
    ResultCode Result = 0;
    std::vector<Bytes> Requests;
};
Exchanged RunAgainstPeer(const Call& call, const Bytes& answer, std::uint32_t timeoutMs,
                         TCPClient& client)
{
    FakeTcpPeer peer({P::ReadRequest(), P::Send(answer)});
    Exchanged e;
    if (!ConnectTo(client, peer.Port(), timeoutMs)) return e;
    e.Result = call(client);
    e.Requests = peer.Requests();
    client.Close();
    return e;
}
}  // namespace

// One exchange with the peer: what the call must send (left empty where
// the row is about the answer) and what it makes of the answer.
struct ExchangeCase {
    const char* Name;
    Call Run;
    Bytes Request;
    Bytes Answer;
    ResultCode Expected = Result::Success;
};

// Rows about the answer alone.
struct AnswerCase {
    const char* Name;
    Call Run;
    Bytes Answer;
    ResultCode Expected;
    operator ExchangeCase() const { return {Name, Run, {}, Answer, Expected}; }
};

class TcpExchange : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(TcpExchange, SendsItsFrameAndJudgesTheAnswer)
{
    const ExchangeCase& c = GetParam();
    MessageBoxRecorder boxes;
    TCPClient client;
    const Exchanged e = RunAgainstPeer(c.Run, c.Answer, 2000, client);
    EXPECT_EQ(e.Result, c.Expected) << "status text: " << StatusText(e.Result);
    if (!c.Request.empty()) {
        EXPECT_EQ(e.Requests, std::vector<Bytes>{c.Request});
        EXPECT_EQ(client.LastRequest, c.Request);
    }
    EXPECT_EQ(client.LastResponse, c.Answer);
    EXPECT_TRUE(boxes.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Frames, TcpExchange,
    ::testing::Values(
        ExchangeCase{"ReadTenHoldingRegisters",
                  [](TCPClient& t) { return t.ReadRegisters(3, 1, 1, 10); },
                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x0A},
                  RegisterAnswer(1, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
        ExchangeCase{"ReadInputRegistersHighSlaveMostRegisters",
                  [](TCPClient& t) { return t.ReadRegisters(4, 200, 100, 127); },
                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0xC8, 0x04, 0x00, 0x63, 0x00, 0x7F},
                  RegisterAnswer(200, 4, std::vector<std::uint16_t>(127, 0xBEEF))},
        ExchangeCase{"ReadTenCoils", [](TCPClient& t) { return t.ReadBits(1, 1, 1, 10); },
                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x01, 0x00, 0x00, 0x00, 0x0A},
                  BitAnswer(1, 1, 10)},
        ExchangeCase{"ReadEightDiscreteInputs", [](TCPClient& t) { return t.ReadBits(2, 7, 9, 8); },
                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x07, 0x02, 0x00, 0x08, 0x00, 0x08},
                  BitAnswer(7, 2, 8)},
        ExchangeCase{"Read2040CoilsAtTheLastAddress",
                  [](TCPClient& t) { return t.ReadBits(1, 1, 65535, 2040); },
                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x01, 0xFF, 0xFE, 0x07, 0xF8},
                  BitAnswer(1, 1, 2040)},
        // A write goes out under the connection's own number, 1 for its
        // first request, whatever number the write editor gave it.
        ExchangeCase{"WriteSingleCoil",
                  [](TCPClient& t) { return t.WriteSingle(5, 1, 4, Request(7, 6), CoilOn); },
                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x05, 0x00, 0x03, 0xFF, 0x00},
                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x05, 0x00, 0x03, 0xFF, 0x00}},
        ExchangeCase{"WriteSingleRegister",
                  [](TCPClient& t) { return t.WriteSingle(6, 3, 300, Request(0x1234, 6), Word); },
                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x03, 0x06, 0x01, 0x2B, 0xAB, 0xCD},
                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x03, 0x06, 0x01, 0x2B, 0xAB, 0xCD}},
        ExchangeCase{"WriteTenCoils",
                  [](TCPClient& t) {
                      return t.WriteMultipleCoils(15, 1, 20, Request(0x0102, 9), CoilData, 2, 10);
                  },
                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x09, 0x01, 0x0F, 0x00, 0x13, 0x00, 0x0A, 0x02,
                   0xCD, 0x01},
                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x0F, 0x00, 0x13, 0x00, 0x0A}},
        ExchangeCase{"WriteThreeRegisters",
                  [](TCPClient& t) {
                      return t.WriteMultipleRegisters(16, 1, 1, Request(3, 13), Registers, 3);
                  },
                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x0D, 0x01, 0x10, 0x00, 0x00, 0x00, 0x03, 0x06,
                   0x00, 0x01, 0x00, 0x02, 0x00, 0x03},
                  {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x10, 0x00, 0x00, 0x00, 0x03}}),
    CaseName);

namespace {
ResultCode ReadTwo(TCPClient& t) { return t.ReadRegisters(3, 1, 1, 2); }
ResultCode WriteWord(TCPClient& t) { return t.WriteSingle(6, 1, 5, Request(9, 6), Word); }
ResultCode WriteThree(TCPClient& t)
{
    return t.WriteMultipleRegisters(16, 1, 5, Request(9, 13), Registers, 3);
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Answers, TcpExchange,
    ::testing::Values(
        AnswerCase{"GoodRead", ReadTwo, {0, 1, 0, 0, 0, 7, 1, 3, 4, 0, 10, 0, 11}, Result::Success},
        AnswerCase{"OtherProtocolIdIsNotLookedAt", ReadTwo,
                   {0, 1, 0x56, 0x78, 0, 7, 1, 3, 4, 0, 10, 0, 11}, Result::Success},
        AnswerCase{"Exception", ReadTwo, {0, 1, 0, 0, 0, 3, 1, 0x83, 2}, 2},
        AnswerCase{"UnknownExceptionCodePassedOn", ReadTwo, {0, 1, 0, 0, 0, 3, 1, 0x83, 0x0B}, 11},
        AnswerCase{"ExceptionFromAnotherUnitStillCounts", ReadTwo, {0, 1, 0, 0, 0, 3, 9, 0x83, 4},
                   4},
        AnswerCase{"NineBytesButNotAnExceptionToThisFunction", ReadTwo,
                   {0, 1, 0, 0, 0, 3, 1, 0x84, 2}, Result::IllegalResponse},
        AnswerCase{"WrongUnit", ReadTwo, {0, 1, 0, 0, 0, 7, 2, 3, 4, 0, 10, 0, 11},
                   Result::WrongSlaveAddress},
        AnswerCase{"WrongFunction", ReadTwo, {0, 1, 0, 0, 0, 7, 1, 4, 4, 0, 10, 0, 11},
                   Result::WrongFunction},
        AnswerCase{"WrongByteCount", ReadTwo, {0, 1, 0, 0, 0, 7, 1, 3, 6, 0, 10, 0, 11},
                   Result::WrongCount},
        AnswerCase{"UnitIsCheckedBeforeFunctionAndCount", ReadTwo,
                   {0, 1, 0, 0, 0, 7, 2, 4, 6, 0, 10, 0, 11}, Result::WrongSlaveAddress},
        AnswerCase{"FunctionIsCheckedBeforeCount", ReadTwo,
                   {0, 1, 0, 0, 0, 7, 1, 4, 6, 0, 10, 0, 11}, Result::WrongFunction},
        AnswerCase{"LengthIsCheckedFirst", ReadTwo, {0, 1, 0, 0, 0, 5, 2, 4, 6, 0, 10},
                   Result::IllegalResponse},
        AnswerCase{"Nothing", ReadTwo, {}, Result::TimeOut},
        AnswerCase{"SingleWriteEchoingAnotherAddress", WriteWord,
                   {0, 1, 0, 0, 0, 6, 1, 6, 0x12, 0x34, 0xAB, 0xCD}, Result::Success},
        AnswerCase{"SingleWriteEchoingAnotherValue", WriteWord,
                   {0, 1, 0, 0, 0, 6, 1, 6, 0, 4, 0xAB, 0xCE}, Result::WrongCount},
        AnswerCase{"MultipleWriteEchoingAnotherQuantity", WriteThree,
                   {0, 1, 0, 0, 0, 6, 1, 16, 0, 4, 0, 2}, Result::WrongCount},
        AnswerCase{"MultipleWriteRefused", WriteThree, {0, 1, 0, 0, 0, 3, 1, 0x90, 3}, 3}),
    CaseName);

class TcpExceptionCode : public ::testing::TestWithParam<ExceptionCodeCase> {};

TEST_P(TcpExceptionCode, BecomesTheResultUnlessItIsOneOfTheMastersOwn)
{
    MessageBoxRecorder boxes;
    TCPClient client;
    const Bytes answer = {0, 1, 0, 0, 0, 3, 1, 0x83, GetParam().Code};
    EXPECT_EQ(RunAgainstPeer(ReadTwo, answer, 2000, client).Result, GetParam().Expected);
    EXPECT_EQ(client.LastResponse, answer);
    EXPECT_FALSE(StopRequested);
    EXPECT_TRUE(boxes.Empty());
}

INSTANTIATE_TEST_SUITE_P(Table, TcpExceptionCode, ::testing::ValuesIn(ExceptionCodeCases), CaseName);

// Transaction identifiers: a frame that carries the number of an earlier
// request still unanswered (it timed out) is that request's late answer,
// dropped while the wait goes on; any other frame is the answer, also from
// a gateway that does not echo the number. Against the fault slave, which
// answers from the test slave's map (holding register i = 1000 + i).
struct IdStep {
    Call Run;
    ResultCode Expected;
    std::vector<std::uint16_t> Registers;  // read, when the step succeeds
};

struct IdCase {
    const char* Name;
    const char* Script;  // the fault slave's actions, one per request
    std::vector<IdStep> Steps;
};

class TcpLateAnswers : public ::testing::TestWithParam<IdCase> {};

TEST_P(TcpLateAnswers, OnlyLateAnswersOfUnansweredRequestsAreDropped)
{
    const IdCase& c = GetParam();
    MessageBoxRecorder boxes;
    FaultSlave slave({c.Script});
    ASSERT_TRUE(slave.Ready()) << slave.Error();
    TCPClient client;
    // The late answers come 700 ms after their request: 200 ms into the
    // next request's wait.
    ASSERT_TRUE(ConnectTo(client, slave.Port(), 500));
    for (std::size_t k = 0; k < c.Steps.size(); ++k) {
        const IdStep& step = c.Steps[k];
        EXPECT_EQ(int(step.Run(client)), int(step.Expected)) << "step " << k;
        if (step.Expected == Result::Success && !step.Registers.empty()) {
            EXPECT_EQ(AnswerRegisters(client, step.Registers.size()), step.Registers) << "step " << k;
        }
    }
    EXPECT_TRUE(boxes.Empty());
}

namespace {
const Call ReadThreeAt11 = [](TCPClient& t) { return t.ReadRegisters(3, 1, 11, 3); };
const Call ReadOneAt31 = [](TCPClient& t) { return t.ReadRegisters(3, 1, 31, 1); };
// Writes as the write editor numbers them: its first write carries 1, the
// number the connection's first request takes.
const Call WriteThreeAt21 = [](TCPClient& t) {
    return t.WriteMultipleRegisters(16, 1, 21, Request(1, 13), Registers, 3);
};
const Call WriteWordAt31 = [](TCPClient& t) { return t.WriteSingle(6, 1, 31, Request(1, 6), Word); };
const Call ReadThreeAt21 = [](TCPClient& t) { return t.ReadRegisters(3, 1, 21, 3); };
const std::vector<std::uint16_t> At1 = {1000, 1001};
const std::vector<std::uint16_t> At11 = {1010, 1011, 1012};
const std::vector<std::uint16_t> Written = {1, 2, 3};
const std::vector<std::uint16_t> WordWritten = {0xABCD};
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Fault, TcpLateAnswers,
    ::testing::Values(
        // Of the same function, but of another length: taken, it would be
        // an illegal response.
        IdCase{"LateReadAnswerDuringTheNextRead",
               "late:700",
               {{ReadTwo, Result::TimeOut, {}}, {ReadThreeAt11, Result::Success, At11}}},
        // The read passes over the write's number, still unanswered.
        IdCase{"LateWriteEchoDuringARead",
               "late:700",
               {{WriteThreeAt21, Result::TimeOut, {}}, {ReadTwo, Result::Success, At1}}},
        // The first read times out, then the editor's first write goes out:
        // the read's late answer comes during the write's wait, its echo
        // 100 ms later. Under the editor's number the write would take the
        // read's answer (a wrong function), and the next read the write's
        // echo (an illegal response), although the slave did the write.
        IdCase{"LateReadAnswerDuringAWriteOfRegisters",
               "late:700,late:100",
               {{ReadThreeAt11, Result::TimeOut, {}},
                {WriteThreeAt21, Result::Success, {}},
                {ReadThreeAt21, Result::Success, Written}}},
        // The same with a single write (an illegal response under the
        // editor's number) and a read of one register (then a wrong
        // function).
        IdCase{"LateReadAnswerDuringASingleWrite",
               "late:700,late:100",
               {{ReadOneAt31, Result::TimeOut, {}},
                {WriteWordAt31, Result::Success, {}},
                {ReadOneAt31, Result::Success, WordWritten}}},
        IdCase{"GatewayAnsweringWithId0",
               "id:0*3",
               {{ReadTwo, Result::Success, At1},
                {ReadThreeAt11, Result::Success, At11},
                {WriteThreeAt21, Result::Success, {}}}},
        IdCase{"GatewayAnsweringWithId1",
               "id:1*3",
               {{ReadTwo, Result::Success, At1},
                {ReadThreeAt11, Result::Success, At11},
                {WriteThreeAt21, Result::Success, {}}}},
        // Only the unanswered number is dropped, not every other one.
        IdCase{"GatewayAnsweringWithId0AfterATimeOut",
               "silent,id:0",
               {{ReadTwo, Result::TimeOut, {}}, {ReadThreeAt11, Result::Success, At11}}}),
    CaseName);

// Reads and writes count up from 1 on one counter, whatever number the
// write editor gave a write; the frame kept for the log is the one sent.
TEST(TcpTransactionIdNumbers, ReadsAndWritesCountUpFromOneTogether)
{
    MessageBoxRecorder boxes;
    const Bytes good = RegisterAnswer(1, 3, {10, 11});
    const Bytes echo = {0, 0, 0, 0, 0, 6, 1, 6, 0, 4, 0xAB, 0xCD};
    FakeTcpPeer peer({P::ReadRequest(), P::Reply(good), P::ReadRequest(), P::Reply(echo),
                      P::ReadRequest(), P::Reply(good), P::ReadRequest(), P::Reply(echo),
                      P::ReadRequest(), P::Reply(good)});
    TCPClient client;
    ASSERT_TRUE(ConnectTo(client, peer.Port(), 1000));
    const std::vector<Call> calls = {ReadTwo, WriteWord, ReadTwo,
                                     [](TCPClient& t) { return t.WriteSingle(6, 1, 5, Request(2, 6), Word); },
                                     ReadTwo};
    std::vector<std::uint16_t> logged;
    for (const Call& call : calls) {
        EXPECT_EQ(call(client), Result::Success);
        logged.push_back(static_cast<std::uint16_t>(client.LastRequest[0] << 8 | client.LastRequest[1]));
    }

    std::vector<std::uint16_t> sent;
    for (const Bytes& request : peer.Requests()) sent.push_back(static_cast<std::uint16_t>(request[0] << 8 | request[1]));
    EXPECT_EQ(sent, (std::vector<std::uint16_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(logged, sent);
    EXPECT_TRUE(boxes.Empty());
}

// The numbering itself, past the end of the 16-bit range and with late
// answers outstanding.
TEST(TcpTransactionIdNumbers, PassOverZeroAndTheNumbersOfUnansweredRequests)
{
    TcpTransactionIds ids;
    EXPECT_EQ(ids.Next(), 1);
    EXPECT_EQ(ids.Next(), 2);
    ids.TimedOut(2);
    ids.TimedOut(3);  // the number the next request would take
    EXPECT_TRUE(ids.IsLate(3));
    EXPECT_EQ(ids.Next(), 4);
    while (ids.Next() != 0xFFFF) {
    }
    // Round again: 0 is what gateways that do not echo the number send,
    // 2 and 3 may still be answered late.
    EXPECT_EQ(ids.Next(), 1);
    EXPECT_EQ(ids.Next(), 4);
    // Their late answer came: the number is free.
    ids.Answered(2);
    EXPECT_FALSE(ids.IsLate(2));
    EXPECT_TRUE(ids.IsLate(3));
    // A new connection starts again at 1, with nothing late.
    ids.Reset();
    EXPECT_FALSE(ids.IsLate(3));
    EXPECT_EQ(ids.Next(), 1);
}

// Only the last 16 requests that timed out are remembered: older late
// answers are judged like any other frame.
TEST(TcpTransactionIdNumbers, TheOldestOfMoreThan16TimeOutsIsForgotten)
{
    TcpTransactionIds ids;
    for (std::uint16_t id = 1; id <= TcpTransactionIds::UnansweredLimit + 1; ++id) ids.TimedOut(id);
    EXPECT_FALSE(ids.IsLate(1));
    for (std::uint16_t id = 2; id <= TcpTransactionIds::UnansweredLimit + 1; ++id) EXPECT_TRUE(ids.IsLate(id)) << id;
}

struct ArgumentCase {
    const char* Name;
    Call Run;
    bool Accepted;
};

class TcpArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(TcpArguments, RefusedOnesSendNothingAndKeepTheLastFrames)
{
    const ArgumentCase& c = GetParam();
    MessageBoxRecorder boxes;
    // The peer never answers: an accepted request simply times out.
    FakeTcpPeer peer({P::ReadRequest()});
    TCPClient client;
    ASSERT_TRUE(ConnectTo(client, peer.Port(), 100));
    client.LastRequest = {1, 2, 3};
    client.LastResponse = {4, 5};

    const ResultCode result = c.Run(client);
    if (c.Accepted) {
        EXPECT_EQ(result, Result::TimeOut);
        ASSERT_TRUE(peer.WaitForSteps(1));
        EXPECT_EQ(peer.Requests(), std::vector<Bytes>{client.LastRequest});
    } else {
        EXPECT_EQ(result, Result::WrongParameters);
        EXPECT_EQ(client.LastRequest, (Bytes{1, 2, 3}));
        EXPECT_EQ(client.LastResponse, (Bytes{4, 5}));
        // Had anything gone out, the peer would have read it before this.
        const std::uint8_t probe[] = {0, 1, 0, 0, 0, 6, 1, 3, 0, 0, 0, 1};
        ASSERT_TRUE(client.Send(probe, sizeof probe));
        ASSERT_TRUE(peer.WaitForSteps(1));
        EXPECT_EQ(peer.Requests(), std::vector<Bytes>{Bytes(probe, probe + sizeof probe)});
    }
    EXPECT_TRUE(boxes.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tcp, TcpArguments,
    ::testing::Values(
        ArgumentCase{"ReadRegistersQuantity0", [](TCPClient& t) { return t.ReadRegisters(3, 1, 1, 0); }, false},
        ArgumentCase{"ReadRegistersQuantity128", [](TCPClient& t) { return t.ReadRegisters(3, 1, 1, 128); }, false},
        ArgumentCase{"ReadRegistersQuantity127", [](TCPClient& t) { return t.ReadRegisters(3, 1, 1, 127); }, true},
        ArgumentCase{"ReadRegistersWithACoilFunction", [](TCPClient& t) { return t.ReadRegisters(1, 1, 1, 1); }, false},
        ArgumentCase{"ReadRegistersSlave0", [](TCPClient& t) { return t.ReadRegisters(4, 0, 1, 1); }, false},
        ArgumentCase{"ReadRegistersSlave200", [](TCPClient& t) { return t.ReadRegisters(4, 200, 1, 1); }, true},
        ArgumentCase{"ReadRegistersStart0", [](TCPClient& t) { return t.ReadRegisters(3, 1, 0, 1); }, false},
        ArgumentCase{"ReadBitsQuantity0", [](TCPClient& t) { return t.ReadBits(1, 1, 1, 0); }, false},
        ArgumentCase{"ReadBitsWithARegisterFunction", [](TCPClient& t) { return t.ReadBits(3, 1, 1, 8); }, false},
        ArgumentCase{"ReadBitsSlave0", [](TCPClient& t) { return t.ReadBits(2, 0, 1, 8); }, false},
        ArgumentCase{"ReadBitsStart0", [](TCPClient& t) { return t.ReadBits(2, 1, 0, 8); }, false},
        ArgumentCase{"ReadBits2041NotLimitedHere", [](TCPClient& t) { return t.ReadBits(2, 1, 1, 2041); }, true},
        ArgumentCase{"WriteSingleWithFunction16", [](TCPClient& t) { return t.WriteSingle(16, 1, 1, Request(1, 6), Word); }, false},
        ArgumentCase{"WriteSingleSlave0", [](TCPClient& t) { return t.WriteSingle(6, 0, 1, Request(1, 6), Word); }, false},
        ArgumentCase{"WriteSingleStart0", [](TCPClient& t) { return t.WriteSingle(5, 1, 0, Request(1, 6), CoilOn); }, false},
        ArgumentCase{"WriteCoilsNoBytes", [](TCPClient& t) { return t.WriteMultipleCoils(15, 1, 1, Request(1, 7), CoilData, 0, 1); }, false},
        // The most one write may carry: 1968 coils, 123 registers.
        ArgumentCase{"WriteCoils1969", [](TCPClient& t) { Bytes d(247, 0); return t.WriteMultipleCoils(15, 1, 1, Request(1, 254), d.data(), 247, 1969); }, false},
        ArgumentCase{"WriteCoils2040", [](TCPClient& t) { Bytes d(255, 0); return t.WriteMultipleCoils(15, 1, 1, Request(1, 262), d.data(), 255, 2040); }, false},
        ArgumentCase{"WriteCoils1968", [](TCPClient& t) { Bytes d(246, 0); return t.WriteMultipleCoils(15, 1, 1, Request(1, 253), d.data(), 246, 1968); }, true},
        ArgumentCase{"WriteCoilsWithFunction16", [](TCPClient& t) { return t.WriteMultipleCoils(16, 1, 1, Request(1, 9), CoilData, 2, 10); }, false},
        ArgumentCase{"WriteCoilsSlave0", [](TCPClient& t) { return t.WriteMultipleCoils(15, 0, 1, Request(1, 9), CoilData, 2, 10); }, false},
        ArgumentCase{"WriteRegisters0", [](TCPClient& t) { return t.WriteMultipleRegisters(16, 1, 1, Request(1, 7), Registers, 0); }, false},
        ArgumentCase{"WriteRegisters124", [](TCPClient& t) { Bytes d(248, 0); return t.WriteMultipleRegisters(16, 1, 1, Request(1, 255), d.data(), 124); }, false},
        ArgumentCase{"WriteRegisters127", [](TCPClient& t) { Bytes d(254, 0); return t.WriteMultipleRegisters(16, 1, 1, Request(1, 261), d.data(), 127); }, false},
        ArgumentCase{"WriteRegisters123", [](TCPClient& t) { Bytes d(246, 0); return t.WriteMultipleRegisters(16, 1, 1, Request(1, 253), d.data(), 123); }, true},
        ArgumentCase{"WriteRegistersSlave0", [](TCPClient& t) { return t.WriteMultipleRegisters(16, 0, 1, Request(1, 13), Registers, 3); }, false},
        ArgumentCase{"WriteRegistersStart0", [](TCPClient& t) { return t.WriteMultipleRegisters(16, 1, 0, Request(1, 13), Registers, 3); }, false}),
    CaseName);
