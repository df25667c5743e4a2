// The TCP link against peers that misbehave on purpose: refused and
// unresolvable connections, a server that closes or stays silent, answers in
// pieces, garbage, truncated, overlong and late answers.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/TcpSocket.h"
#include "support/FakeTcpPeer.h"
#include "support/TestSockets.h"
#include "support/MessageBoxRecorder.h"
#include "transactions/Tcpclient.h"
#include "transactions/tcp_helpers.h"

namespace {
using P = FakeTcpPeer;

// Answers to "read 2 holding registers from slave 1".
const Bytes AnswerA = RegisterAnswer(1, 3, {0x1111, 0x2222});
const Bytes AnswerB = RegisterAnswer(1, 3, {0x0A0B, 0x0C0D});
const Bytes Exception2 = {0, 1, 0, 0, 0, 3, 1, 0x83, 2};

ResultCode ReadTwo(TCPClient& client) { return client.ReadRegisters(3, 1, 1, 2); }

Bytes Join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A script that reads one request and answers it in pieces of the given
// sizes (the last piece takes the rest), with a short gap between pieces.
std::vector<P::Step> AnswerInPieces(const Bytes& answer, const std::vector<std::size_t>& sizes)
{
    std::vector<P::Step> script = {P::ReadRequest()};
    std::size_t at = 0;
    for (std::size_t k = 0; k <= sizes.size() && at < answer.size(); ++k) {
        const std::size_t size = k < sizes.size() ? sizes[k] : answer.size() - at;
        if (k > 0) script.push_back(P::Pause(20));
        script.push_back(P::Send(Bytes(answer.begin() + at, answer.begin() + at + size)));
        at += size;
    }
    return script;
}
}  // namespace

struct OpenFailureCase {
    const char* Name;
    std::function<std::string()> Port;
    const char* Message;
    const char* DetailStart;  // {port}: the port tried
};

class TcpOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

// The box keeps its text; why goes into its detail.
TEST_P(TcpOpenFailure, ShowsItsMessageAndStaysClosed)
{
    MessageBoxRecorder boxes;
    TCPClient client;
    const std::string port = GetParam().Port();
    EXPECT_FALSE(client.Open("127.0.0.1", port.c_str(), 1000));
    EXPECT_EQ(client.Socket, -1);
    const std::vector<RecordedBox> shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, GetParam().Message);
    EXPECT_EQ(shown[0].Title, "Error !");
    std::string start = GetParam().DetailStart;
    start.replace(start.find("{port}"), 6, port);
    EXPECT_EQ(shown[0].Detail.rfind(start, 0), 0u) << shown[0].Detail;
}

INSTANTIATE_TEST_SUITE_P(
    Tcp, TcpOpenFailure,
    ::testing::Values(
        OpenFailureCase{"NobodyListens", [] { return std::to_string(P::UnusedPort()); },
                        "Unable to connect to server", "Nothing listens on 127.0.0.1 port {port}: "},
        // Connect waits for the handshake as long as for an answer.
        OpenFailureCase{"NoAnswer", [] {
                            static UnansweredTcpPort port;
                            return port.PortText();
                        },
                        "Unable to connect to server", "No answer from 127.0.0.1 port {port} within the Timeout of 1000 ms ("},
        // A service name no resolver knows fails locally, without asking a
        // name server.
        OpenFailureCase{"UnknownService", [] { return std::string("no-such-modbus-service"); },
                        "Socket connect getaddrinfo failed",
                        "127.0.0.1 port {port} could not be resolved"}),
    CaseName);

TEST(TcpLink, WithoutAConnectionNothingIsSentAndTheLinkFails)
{
    MessageBoxRecorder boxes;
    TCPClient client;
    const std::uint8_t frame[] = {0, 1, 0, 0, 0, 6, 1, 3, 0, 0, 0, 1};
    std::uint16_t received = 99;
    EXPECT_FALSE(client.Send(frame, sizeof frame));
    EXPECT_EQ(client.Receive(12, received), 1);
    EXPECT_EQ(received, 0);
    EXPECT_EQ(ReadTwo(client), Result::TcpConnectionError);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Socket not connected !",
                                                       "Socket not connected !",
                                                       "Socket not connected !"}));
}

TEST(TcpLink, SendingOnAResetConnectionFailsAndClosesIt)
{
    MessageBoxRecorder boxes;
    // The peer closes with our bytes still unread, which resets the
    // connection instead of closing it in order.
    FakeTcpPeer peer({P::WaitForRelease(), P::Close()});
    TCPClient client;
    ASSERT_TRUE(ConnectTo(client, peer.Port(), 1000));
    const std::uint8_t frame[] = {0, 1, 0, 0, 0, 6, 1, 3, 0, 0, 0, 2};
    ASSERT_TRUE(client.Send(frame, sizeof frame));
    peer.Release();
    ASSERT_TRUE(peer.WaitForSteps(2));
    ASSERT_EQ(TcpSocket::WaitReadable(client.Socket, 10000), TcpSocket::Io::Done);

    EXPECT_EQ(ReadTwo(client), Result::TcpConnectionError);
    EXPECT_EQ(client.Socket, -1);
    EXPECT_EQ(boxes.Boxes(), (std::vector<RecordedBox>{{"write socket failed", "Error !"}}));
}

struct CloseCase {
    const char* Name;
    std::vector<P::Step> Script;
    std::size_t WaitForSteps;  // steps the peer finishes before we ask
    Bytes PartReceived;
};

class TcpServerCloses : public ::testing::TestWithParam<CloseCase> {};

TEST_P(TcpServerCloses, IsAConnectionErrorAndTheLinkStaysDown)
{
    const CloseCase& c = GetParam();
    MessageBoxRecorder boxes;
    FakeTcpPeer peer(c.Script);
    TCPClient client;
    ASSERT_TRUE(ConnectTo(client, peer.Port(), 5000));
    ASSERT_TRUE(peer.WaitForSteps(c.WaitForSteps));

    EXPECT_EQ(ReadTwo(client), Result::TcpConnectionError);
    EXPECT_EQ(client.LastResponse, c.PartReceived);
    EXPECT_EQ(client.Socket, -1);
    EXPECT_EQ(boxes.Take(), (std::vector<RecordedBox>{{"Connection closed by server !", "Error !"}}));

    // The next poll finds the link gone instead of using a dead socket.
    EXPECT_EQ(ReadTwo(client), Result::TcpConnectionError);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Socket not connected !"}));
}

INSTANTIATE_TEST_SUITE_P(
    Tcp, TcpServerCloses,
    ::testing::Values(
        CloseCase{"RightAfterAccepting", {P::Close()}, 1, {}},
        CloseCase{"InsteadOfAnswering", {P::ReadRequest(), P::Close()}, 0, {}},
        CloseCase{"InTheMiddleOfTheAnswer",
                  {P::ReadRequest(), P::Send(Bytes(AnswerA.begin(), AnswerA.begin() + 5)),
                   P::Pause(20), P::Close()},
                  0,
                  Bytes(AnswerA.begin(), AnswerA.begin() + 5)}),
    CaseName);

// A connection that died because the peer stopped answering reports
// "timed out" (ETIMEDOUT, WSAETIMEDOUT) to the next receive or send: on
// both systems a failure that closes the link, never "nothing yet", which
// would leave the poller waiting on a dead connection, time-out after
// time-out. The link's own time-out (20 s) is far from the system's.
struct DeadCase {
    const char* Name;
    bool BeforeTheRequest;  // it dies before the request is sent, else while the answer is awaited
    const char* Box;
};

class TcpDeadConnection : public ::testing::TestWithParam<DeadCase> {};

TEST_P(TcpDeadConnection, IsAConnectionErrorThatClosesTheLink)
{
    const DeadCase& c = GetParam();
    MessageBoxRecorder boxes;
    // The peer takes the request, if it is sent, and never reads again.
    FakeTcpPeer peer(c.BeforeTheRequest ? std::vector<P::Step>{P::WaitForRelease()}
                                        : std::vector<P::Step>{P::ReadRequest(), P::WaitForRelease()});
    TCPClient client;
    ASSERT_TRUE(ConnectTo(client, peer.Port(), 20000));
    const TestSockets::Socket ours = client.Socket;
    if (!TestSockets::GiveUpAfter(ours, 300)) {
        peer.Release();
        GTEST_SKIP() << "this system cannot be told to give up on a connection";
    }
    std::thread staller;
    if (c.BeforeTheRequest) {
        TestSockets::FillUntilStalled(ours);
    } else {
        staller = std::thread([&] {
            if (peer.WaitForSteps(1)) TestSockets::FillUntilStalled(ours);
        });
    }

    EXPECT_EQ(ReadTwo(client), Result::TcpConnectionError);
    if (staller.joinable()) staller.join();
    EXPECT_EQ(client.Socket, -1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.Box});
    peer.Release();
}

INSTANTIATE_TEST_SUITE_P(
    Tcp, TcpDeadConnection,
    ::testing::Values(DeadCase{"WhileTheAnswerIsAwaited", false, "Read socket recv failed"},
                      DeadCase{"BeforeTheRequestIsSent", true, "write socket failed"}),
    CaseName);

TEST(TcpLink, SilentServerTimesOutAndTheConnectionStaysUsable)
{
    MessageBoxRecorder boxes;
    FakeTcpPeer peer({P::ReadRequest(), P::ReadRequest(), P::Reply(AnswerB)});
    TCPClient client;
    ASSERT_TRUE(ConnectTo(client, peer.Port(), 200));

    EXPECT_EQ(ReadTwo(client), Result::TimeOut);
    EXPECT_TRUE(client.LastResponse.empty());
    EXPECT_NE(client.Socket, -1);

    EXPECT_EQ(ReadTwo(client), Result::Success);
    EXPECT_EQ(client.LastResponse, WithTransactionId(AnswerB, 2));
    EXPECT_TRUE(boxes.Empty());
}

TEST(TcpLink, ATimeOutOfZeroStillEnds)
{
    // The socket layer reads a zero receive time-out as "wait forever"; a
    // poller stuck like that could never be stopped.
    MessageBoxRecorder boxes;
    FakeTcpPeer peer({P::ReadRequest()});
    TCPClient client;
    ASSERT_TRUE(ConnectTo(client, peer.Port(), 0));
    EXPECT_EQ(client.AnswerTimeoutMs(), 1u);
    EXPECT_EQ(ReadTwo(client), Result::TimeOut);
    EXPECT_TRUE(boxes.Empty());
}

struct PiecesCase {
    const char* Name;
    Bytes Answer;
    std::vector<std::size_t> Pieces;  // sizes of all pieces but the last
    ResultCode Expected;
};

class TcpAnswerInPieces : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(TcpAnswerInPieces, IsJudgedWholeAndLeavesNothingBehind)
{
    const PiecesCase& c = GetParam();
    MessageBoxRecorder boxes;
    auto script = AnswerInPieces(c.Answer, c.Pieces);
    script.push_back(P::ReadRequest());
    script.push_back(P::Reply(AnswerB));
    FakeTcpPeer peer(script);
    TCPClient client;
    ASSERT_TRUE(ConnectTo(client, peer.Port(), 5000));

    EXPECT_EQ(ReadTwo(client), c.Expected);
    EXPECT_EQ(client.LastResponse, c.Answer);

    EXPECT_EQ(ReadTwo(client), Result::Success);
    EXPECT_EQ(AnswerRegisters(client, 2), (std::vector<std::uint16_t>{0x0A0B, 0x0C0D}));
    EXPECT_TRUE(boxes.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tcp, TcpAnswerInPieces,
    ::testing::Values(PiecesCase{"SplitInsideTheHeader", AnswerA, {3}, Result::Success},
                      PiecesCase{"SplitAfterTheHeader", AnswerA, {7}, Result::Success},
                      PiecesCase{"SplitInsideTheData", AnswerA, {10}, Result::Success},
                      PiecesCase{"LastByteAlone", AnswerA, {12}, Result::Success},
                      PiecesCase{"ByteByByte", AnswerA, std::vector<std::size_t>(12, 1),
                                 Result::Success},
                      PiecesCase{"ExceptionSplit", Exception2, {8}, 2}),
    CaseName);

struct LeftoverCase {
    const char* Name;
    Bytes Sent;           // everything the peer sends back, in one segment
    ResultCode Expected;  // for the transaction that gets it
    std::size_t Judged;   // bytes of it taken for the answer
};

class TcpLeftovers : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(TcpLeftovers, AreThrownAwayBeforeTheNextRequest)
{
    const LeftoverCase& c = GetParam();
    MessageBoxRecorder boxes;
    FakeTcpPeer peer({P::ReadRequest(), P::Send(c.Sent), P::ReadRequest(), P::Reply(AnswerB)});
    TCPClient client;
    ASSERT_TRUE(ConnectTo(client, peer.Port(), 500));

    EXPECT_EQ(ReadTwo(client), c.Expected);
    EXPECT_EQ(client.LastResponse, Bytes(c.Sent.begin(), c.Sent.begin() + c.Judged));

    EXPECT_EQ(ReadTwo(client), Result::Success);
    EXPECT_EQ(client.LastResponse, WithTransactionId(AnswerB, 2));
    EXPECT_TRUE(boxes.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tcp, TcpLeftovers,
    ::testing::Values(
        LeftoverCase{"TwoAnswersAtOnce", Join(AnswerA, AnswerA), Result::Success, 13},
        // Header says 11 following bytes (8 data bytes) where 4 were asked for.
        LeftoverCase{"OverlongAnswer",
                     {0, 1, 0, 0, 0, 11, 1, 3, 8, 1, 2, 3, 4, 5, 6, 7, 8},
                     Result::WrongCount,
                     13},
        // Its first bytes are no unanswered request's identifier: taken
        // for the answer, as far as the answer goes, and judged.
        LeftoverCase{"TextInsteadOfModbus",
                     Bytes{'H', 'T', 'T', 'P', '/', '1', '.', '1', ' ', '4', '0', '0', ' ',
                           'B', 'a', 'd', '\r', '\n', '\r', '\n'},
                     Result::WrongSlaveAddress,
                     13}),
    CaseName);

struct IncompleteCase {
    const char* Name;
    Bytes Sent;
};

class TcpIncompleteAnswer : public ::testing::TestWithParam<IncompleteCase> {};

TEST_P(TcpIncompleteAnswer, IsAnIllegalResponseAfterTheTimeOut)
{
    MessageBoxRecorder boxes;
    FakeTcpPeer peer({P::ReadRequest(), P::Send(GetParam().Sent)});
    TCPClient client;
    ASSERT_TRUE(ConnectTo(client, peer.Port(), 200));
    EXPECT_EQ(ReadTwo(client), Result::IllegalResponse);
    EXPECT_EQ(client.LastResponse, GetParam().Sent);
    EXPECT_NE(client.Socket, -1);
    EXPECT_TRUE(boxes.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tcp, TcpIncompleteAnswer,
    ::testing::Values(IncompleteCase{"DataCutShort", Bytes(AnswerA.begin(), AnswerA.begin() + 10)},
                      IncompleteCase{"HeaderCutShort", Bytes(AnswerA.begin(), AnswerA.begin() + 4)},
                      IncompleteCase{"AbsurdLengthField", {0, 1, 0, 0, 0xFF, 0xFF, 1, 3, 4}}),
    CaseName);

TEST(TcpLink, ALateAnswerIsNotTakenForTheNextOne)
{
    MessageBoxRecorder boxes;
    FakeTcpPeer peer({P::ReadRequest(), P::WaitForRelease(), P::Send(AnswerA), P::ReadRequest(),
                      P::Reply(AnswerB)});
    TCPClient client;
    ASSERT_TRUE(ConnectTo(client, peer.Port(), 200));
    EXPECT_EQ(ReadTwo(client), Result::TimeOut);

    // The answer to the first request arrives after its transaction gave up.
    peer.Release();
    ASSERT_TRUE(peer.WaitForSteps(3));
    ASSERT_EQ(TcpSocket::WaitReadable(client.Socket, 10000), TcpSocket::Io::Done);

    EXPECT_EQ(ReadTwo(client), Result::Success);
    EXPECT_EQ(client.LastResponse, WithTransactionId(AnswerB, 2));
    EXPECT_TRUE(boxes.Empty());
}

// Before a request, what is still waiting is read away, but only so much:
// a peer that sends faster than it can be read away must not hold the
// link there for ever.
TEST(TcpSocketDiscard, ReadsAwayNoMoreThanItsLimit)
{
    TestSockets::Socket ours = TestSockets::None, theirs = TestSockets::None;
    ASSERT_TRUE(TestSockets::ConnectedPair(ours, theirs));
    // Little enough to sit in the socket buffers of either system at once.
    const Bytes garbage(20000, 0xEE);
    ASSERT_EQ(TestSockets::Send(theirs, garbage.data(), garbage.size()), 20000);
    ASSERT_TRUE(TestSockets::WaitReadable(ours, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    EXPECT_EQ(TcpSocket::DiscardPending(ours, 4096, 1000), 4096u);
    EXPECT_EQ(TcpSocket::DiscardPending(ours, 1 << 30, 1000), garbage.size() - 4096);
    EXPECT_EQ(TcpSocket::DiscardPending(ours, 1 << 30, 1000), 0u);
    TestSockets::Close(ours);
    TestSockets::Close(theirs);
}

struct ReceiveCase {
    const char* Name;
    Bytes Sent;
    std::uint16_t MaxLength;
    std::uint16_t Expected;
};

class TcpReceive : public ::testing::TestWithParam<ReceiveCase> {};

TEST_P(TcpReceive, TakesOneAnswerAsItsHeaderSays)
{
    const ReceiveCase& c = GetParam();
    MessageBoxRecorder boxes;
    FakeTcpPeer peer({P::ReadRequest(), P::Send(c.Sent)});
    TCPClient client;
    ASSERT_TRUE(ConnectTo(client, peer.Port(), 5000));
    const std::uint8_t request[] = {0, 1, 0, 0, 0, 6, 1, 3, 0, 0, 0, 2};
    ASSERT_TRUE(client.Send(request, sizeof request));

    std::uint16_t received = 0;
    EXPECT_EQ(client.Receive(c.MaxLength, received), 0);
    ASSERT_EQ(received, c.Expected);
    EXPECT_EQ(Bytes(client.RxBuffer, client.RxBuffer + received),
              Bytes(c.Sent.begin(), c.Sent.begin() + c.Expected));
    EXPECT_TRUE(boxes.Empty());
}

namespace {
Bytes HugeAnswer()
{
    Bytes answer = {0, 1, 0, 0, 0xFF, 0xFF, 1, 3};
    for (int k = 0; k < 1500; ++k) answer.push_back(static_cast<std::uint8_t>(k));
    return answer;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Tcp, TcpReceive,
    ::testing::Values(
        ReceiveCase{"ExactAnswer", AnswerA, 13, 13},
        ReceiveCase{"ShorterAnswerEndsAtItsLength", Join(Exception2, {9, 9, 9, 9}), 13, 9},
        ReceiveCase{"LengthFieldZeroEndsWithTheHeader", Join({0, 1, 0, 0, 0, 0, 1}, {5, 5}), 13, 7},
        ReceiveCase{"NeverPastTheBuffer", HugeAnswer(), 0xFFFF, 1024},
        ReceiveCase{"NeverPastMaxLength", AnswerA, 5, 5}),
    CaseName);
