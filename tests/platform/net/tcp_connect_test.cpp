// Why a TCP connection was not made: the reason the socket layer gives for
// real failures on 127.0.0.1 (a closed port, a port that swallows the
// handshake, a service no resolver knows), bounded by the time-out it is
// given; and the words each reason gets in the box's details.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/net/TcpConnectDiagnosis.h"
#include "platform/net/TcpSocket.h"
#include "support/FakeTcpPeer.h"

namespace {

using TcpSocket::ConnectFailure;
using TcpSocket::ConnectReason;
using TcpSocket::ConnectResult;

struct Attempt {
    ConnectResult Result;
    ConnectFailure Failure;
    TcpSocket::Handle Socket;
    std::chrono::milliseconds Took;
};

Attempt ConnectTo(const std::string& port, std::uint32_t timeoutMs)
{
    Attempt attempt{};
    const auto started = std::chrono::steady_clock::now();
    attempt.Result = TcpSocket::Connect("127.0.0.1", port.c_str(), timeoutMs, attempt.Socket, attempt.Failure);
    attempt.Took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    return attempt;
}

TEST(TcpConnect, AClosedPortIsRefused)
{
    const Attempt attempt = ConnectTo(std::to_string(FakeTcpPeer::UnusedPort()), 5000);
    EXPECT_EQ(attempt.Result, ConnectResult::NoneConnected);
    EXPECT_EQ(attempt.Socket, TcpSocket::Invalid);
    EXPECT_EQ(attempt.Failure.Reason, ConnectReason::Refused);
    EXPECT_NE(attempt.Failure.Error, 0);
    EXPECT_FALSE(attempt.Failure.ErrorText.empty());
}

// Without a time-out of its own, a connect to such a port waits for the
// system to give up, about two minutes.
TEST(TcpConnect, AHandshakeWithoutAnswerEndsAtTheTimeout)
{
    UnansweredTcpPort port;
    ASSERT_TRUE(port.Ready());
    const Attempt attempt = ConnectTo(port.PortText(), 300);
    EXPECT_EQ(attempt.Result, ConnectResult::NoneConnected);
    EXPECT_EQ(attempt.Socket, TcpSocket::Invalid);
    EXPECT_EQ(attempt.Failure.Reason, ConnectReason::NoAnswer);
    EXPECT_NE(attempt.Failure.Error, 0);
    EXPECT_GE(attempt.Took.count(), 290) << "it gave the handshake its time";
    EXPECT_LT(attempt.Took.count(), 30000) << "it did not wait for the system to give up";
}

TEST(TcpConnect, AnUnknownServiceIsNotResolved)
{
    const Attempt attempt = ConnectTo("no-such-modbus-service", 1000);
    EXPECT_EQ(attempt.Result, ConnectResult::ResolveFailed);
    EXPECT_EQ(attempt.Failure.Reason, ConnectReason::Unresolved);
    EXPECT_FALSE(attempt.Failure.ErrorText.empty());
}

TEST(TcpConnect, AListeningPortConnectsAndTheLinkWorks)
{
    FakeTcpPeer peer({FakeTcpPeer::ReadRequest(), FakeTcpPeer::Send({1, 2, 3})});
    const Attempt attempt = ConnectTo(peer.PortText(), 1000);
    ASSERT_EQ(attempt.Result, ConnectResult::Connected);
    EXPECT_EQ(attempt.Failure.Reason, ConnectReason::None);
    // Back to blocking calls: a whole request goes out, the answer comes in.
    const std::uint8_t request[] = {0, 1, 0, 0, 0, 6, 1, 3, 0, 0, 0, 1};
    EXPECT_EQ(TcpSocket::SendAll(attempt.Socket, request, sizeof request), TcpSocket::Io::Done);
    ASSERT_EQ(TcpSocket::WaitReadable(attempt.Socket, 5000), TcpSocket::Io::Done);
    std::uint8_t answer[8] = {};
    std::size_t got = 0;
    EXPECT_EQ(TcpSocket::ReceiveSome(attempt.Socket, answer, sizeof answer, got), TcpSocket::Io::Done);
    EXPECT_EQ(got, 3u);
    TcpSocket::Close(attempt.Socket);
}

// ---------------------------------------------------------------------------
// The words: every reason names the address and port tried and the
// system's error, and says what to look at.

struct WordingCase {
    const char* Name;
    ConnectReason Reason;
    std::vector<std::string> Says;
};

void PrintTo(const WordingCase& c, std::ostream* out) { *out << c.Name; }

class TcpConnectWording : public testing::TestWithParam<WordingCase> {};

TEST_P(TcpConnectWording, NamesTheAddressTheErrorAndWhatToCheck)
{
    const WordingCase& c = GetParam();
    const ConnectFailure failure{c.Reason, 4242, "Something the system said"};
    const std::string detail = DescribeTcpConnectFailure("192.168.7.20", "1502", 750, failure);
    EXPECT_NE(detail.find("192.168.7.20"), std::string::npos) << detail;
    EXPECT_NE(detail.find("port 1502"), std::string::npos) << detail;
    EXPECT_NE(detail.find("(Something the system said, error 4242)"), std::string::npos) << detail;
    for (const std::string& piece : c.Says) {
        EXPECT_NE(detail.find(piece), std::string::npos) << "missing \"" << piece << "\" in:\n" << detail;
    }
    EXPECT_NE(detail.back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(
    Table, TcpConnectWording,
    testing::Values(
        WordingCase{"Refused", ConnectReason::Refused,
                    {"Nothing listens on 192.168.7.20 port 1502", "Is the slave running, and is the port right?"}},
        WordingCase{"NoAnswer", ConnectReason::NoAnswer,
                    {"No answer from 192.168.7.20 port 1502 within the Timeout of 750 ms (", "address may be wrong",
                     "a firewall", "the device may be off", "ping 192.168.7.20", "longer Timeout"}},
        WordingCase{"NetworkUnreachable", ConnectReason::NetworkUnreachable,
                    {"The network of 192.168.7.20 cannot be reached", "cable",
                     "an address in the same range as 192.168.7.20", "a route"}},
        WordingCase{"HostUnreachable", ConnectReason::HostUnreachable,
                    {"192.168.7.20 cannot be reached, trying port 1502", "cable", "same range", "route"}},
        WordingCase{"NoResources", ConnectReason::NoResources,
                    {"could not open a connection to 192.168.7.20 port 1502", "a local address is in use",
                     "out of ports", "press Connect again"}},
        WordingCase{"Unresolved", ConnectReason::Unresolved,
                    {"192.168.7.20 port 1502 could not be resolved", "four numbers", "from 1 to 65535"}},
        WordingCase{"Other", ConnectReason::Other, {"The connection to 192.168.7.20 port 1502 failed"}}),
    [](const testing::TestParamInfo<WordingCase>& info) { return info.param.Name; });

TEST(TcpConnectWording, AConnectionMadeHasNothingToSay)
{
    EXPECT_EQ(DescribeTcpConnectFailure("127.0.0.1", "502", 1000, ConnectFailure{}), "");
}

// A system that gives no words for its error still gives its code.
TEST(TcpConnectWording, AnErrorWithoutWordsShowsItsCode)
{
    const ConnectFailure failure{ConnectReason::Other, 10051, ""};
    EXPECT_EQ(DescribeTcpConnectFailure("10.1.1.1", "502", 1000, failure),
              "The connection to 10.1.1.1 port 502 failed (error 10051).");
}

}  // namespace
