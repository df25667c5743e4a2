// Why a TCP connection was not made: the reason the socket layer gives for
// real failures on 127.0.0.1 (a closed port, a port that swallows the
// handshake, a service no resolver knows), bounded by the time-out it is
// given; and the words each reason gets in the box's details.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#endif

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

// Everything one connect attempt reports, kept together so that a test can check the outcome, the
// reason, the handle and the time spent from a single call. The handle is a plain value that
// nothing here closes by itself: a test that gets a connection has to close it.
struct Attempt {
    ConnectResult Result;
    ConnectFailure Failure;
    TcpSocket::Handle Socket;
    std::chrono::milliseconds Took;
};

// The host is a numeric address, so only the port text can fail to resolve. The port is text, not
// a number, so that a service name can be tried as well.
Attempt ConnectTo(const std::string& port, std::uint32_t timeoutMs)
{
    // The braces empty every field, so no check reads an indeterminate value if a field is left
    // unwritten.
    Attempt attempt{};
    // A steady clock, as a change of the system's time during the attempt would falsify the
    // measured wait.
    const auto started = std::chrono::steady_clock::now();
    attempt.Result = TcpSocket::Connect("127.0.0.1", port.c_str(), timeoutMs, attempt.Socket, attempt.Failure);
    // The cast cuts to whole milliseconds: 299.9 ms is counted as 299.
    attempt.Took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    return attempt;
}

TEST(TcpConnect, AClosedPortIsRefused)
{
    // The 5000 ms are only a ceiling. The refusal has to end the attempt, or the reason would be a
    // missing answer instead.
    const Attempt attempt = ConnectTo(std::to_string(FakeTcpPeer::UnusedPort()), 5000);
    EXPECT_EQ(attempt.Result, ConnectResult::NoneConnected);
    EXPECT_EQ(attempt.Socket, TcpSocket::Invalid);
    EXPECT_EQ(attempt.Failure.Reason, ConnectReason::Refused);
    // Windows and POSIX number their socket errors differently, so the test asks only for some
    // code and some words.
    EXPECT_NE(attempt.Failure.Error, 0);
    EXPECT_FALSE(attempt.Failure.ErrorText.empty());
}

// Without a time-out of its own, a connect to such a port waits for the
// system to give up, about two minutes.
TEST(TcpConnect, AHandshakeWithoutAnswerEndsAtTheTimeout)
{
    // The port has to keep swallowing handshakes during the whole attempt, so it lives until the
    // test ends. If it could not be set up, the checks below would mean nothing, hence the
    // assertion.
    UnansweredTcpPort port;
    ASSERT_TRUE(port.Ready());
    const Attempt attempt = ConnectTo(port.PortText(), 300);
    EXPECT_EQ(attempt.Result, ConnectResult::NoneConnected);
    EXPECT_EQ(attempt.Socket, TcpSocket::Invalid);
    EXPECT_EQ(attempt.Failure.Reason, ConnectReason::NoAnswer);
    EXPECT_NE(attempt.Failure.Error, 0);
    // 290 and not 300 leaves room for coarse timers and for the fraction cut off when the time was
    // measured. The upper bound is wide so that a busy machine does not fail the test, yet far
    // below the system's own limit.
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
    // The peer plays its steps in order: it takes a request first and sends its three bytes after
    // that, so an answer also shows that the request got through.
    FakeTcpPeer peer({FakeTcpPeer::ReadRequest(), FakeTcpPeer::Send({1, 2, 3})});
    const Attempt attempt = ConnectTo(peer.PortText(), 1000);
    // Stops here on failure, since the calls below need a connected handle.
    ASSERT_EQ(attempt.Result, ConnectResult::Connected);
    EXPECT_EQ(attempt.Failure.Reason, ConnectReason::None);
    // Back to blocking calls: a whole request goes out, the answer comes in.
    const std::uint8_t request[] = {0, 1, 0, 0, 0, 6, 1, 3, 0, 0, 0, 1};
    EXPECT_EQ(TcpSocket::SendAll(attempt.Socket, request, sizeof request), TcpSocket::Io::Done);
    // Waiting with a limit comes before receiving: on a blocking socket, a receive without data
    // would hold the test with no time-out.
    ASSERT_EQ(TcpSocket::WaitReadable(attempt.Socket, 5000), TcpSocket::Io::Done);
    std::uint8_t answer[8] = {};
    std::size_t got = 0;
    // The buffer has room for 8 bytes, so a count of 3 is what the peer sent and not where the
    // buffer ended.
    EXPECT_EQ(TcpSocket::ReceiveSome(attempt.Socket, answer, sizeof answer, got), TcpSocket::Io::Done);
    EXPECT_EQ(got, 3u);
    TcpSocket::Close(attempt.Socket);
}

// ---------------------------------------------------------------------------
// The walk over the resolver's answer: an address whose socket cannot be
// made ends nothing, the next one is tried; what is reported is the last
// address's failure. The addresses are real: 127.0.0.1 with a peer
// listening or not, and a family no system has, whose socket() fails as
// an IPv6 address's does on a host without IPv6.

enum class Entry { Listening, Closed, NoSuchFamily };

// One resolver answer and what the walk has to make of it. Addresses are tried in the order given,
// and Name becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation.
struct WalkCase {
    const char* Name;
    std::vector<Entry> Addresses;
    ConnectResult Result;
    ConnectReason Reason;
};

// GoogleTest finds this by the argument's type when it prints a parameter; without it, a failure
// would show the struct's raw bytes.
void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.Name; }

class TcpConnectWalk : public testing::TestWithParam<WalkCase> {};

// Builds the address list by hand instead of asking a resolver, which would not return an entry of
// an unknown family.
TEST_P(TcpConnectWalk, PassesOverAddressesThatCannotBeOpened)
{
    const WalkCase& c = GetParam();
    FakeTcpPeer peer({FakeTcpPeer::ReadRequest(), FakeTcpPeer::Send({1, 2, 3})});
    const std::uint16_t closed = FakeTcpPeer::UnusedPort();
    const std::size_t count = c.Addresses.size();
    // Both vectors get their full size at once and must not grow afterwards: the list entries
    // point into places and at each other, and a reallocation would leave those pointers dangling.
    std::vector<sockaddr_in> places(count);
    std::vector<addrinfo> list(count);
    for (std::size_t k = 0; k < count; ++k) {
        places[k].sin_family = AF_INET;
        places[k].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // An entry of the unknown family gets the closed port. Were its family ignored, it would
        // be refused, which the expected reason Other tells apart.
        places[k].sin_port = htons(c.Addresses[k] == Entry::Listening ? peer.Port() : closed);
        // Only the family in the list entry is wrong; the address behind it stays a valid IPv4
        // one, so the failure comes from making the socket.
        list[k].ai_family = c.Addresses[k] == Entry::NoSuchFamily ? 1000 : AF_INET;
        list[k].ai_socktype = SOCK_STREAM;
        list[k].ai_protocol = IPPROTO_TCP;
        list[k].ai_addr = reinterpret_cast<sockaddr*>(&places[k]);
        list[k].ai_addrlen = sizeof places[k];
        // With two addresses, entry 0 leads to entry 1, and entry 1 holds null, which ends the
        // walk.
        list[k].ai_next = k + 1 < count ? &list[k + 1] : nullptr;
    }

    TcpSocket::Handle socket = TcpSocket::Invalid;
    ConnectFailure failure;
    EXPECT_EQ(TcpSocket::ConnectFirst(list.data(), 2000, socket, failure), c.Result);
    // After a success the reason has to be None, even when an earlier address in the list was
    // refused.
    EXPECT_EQ(failure.Reason, c.Reason);
    if (c.Result != ConnectResult::Connected) {
        EXPECT_EQ(socket, TcpSocket::Invalid);
        EXPECT_NE(failure.Error, 0);
        EXPECT_FALSE(failure.ErrorText.empty());
        return;
    }
    // The connection made is the live one.
    const std::uint8_t request[] = {0, 1, 0, 0, 0, 6, 1, 3, 0, 0, 0, 1};
    EXPECT_EQ(TcpSocket::SendAll(socket, request, sizeof request), TcpSocket::Io::Done);
    ASSERT_EQ(TcpSocket::WaitReadable(socket, 5000), TcpSocket::Io::Done);
    std::uint8_t answer[8] = {};
    std::size_t got = 0;
    EXPECT_EQ(TcpSocket::ReceiveSome(socket, answer, sizeof answer, got), TcpSocket::Io::Done);
    EXPECT_EQ(got, 3u);
    TcpSocket::Close(socket);
}

// The two mixed failures pin down which one is reported: closed port then unknown family gives
// SocketFailed with Other, the reverse order gives NoneConnected with Refused.
INSTANTIATE_TEST_SUITE_P(
    Table, TcpConnectWalk,
    testing::Values(
        WalkCase{"NoSuchFamilyThenALiveAddress", {Entry::NoSuchFamily, Entry::Listening},
                 ConnectResult::Connected, ConnectReason::None},
        WalkCase{"AClosedPortNoSuchFamilyThenALiveAddress",
                 {Entry::Closed, Entry::NoSuchFamily, Entry::Listening}, ConnectResult::Connected,
                 ConnectReason::None},
        WalkCase{"NoSuchFamilyThenAClosedPort", {Entry::NoSuchFamily, Entry::Closed},
                 ConnectResult::NoneConnected, ConnectReason::Refused},
        WalkCase{"AClosedPortThenNoSuchFamily", {Entry::Closed, Entry::NoSuchFamily},
                 ConnectResult::SocketFailed, ConnectReason::Other},
        WalkCase{"OnlyNoSuchFamily", {Entry::NoSuchFamily}, ConnectResult::SocketFailed,
                 ConnectReason::Other}),
    [](const testing::TestParamInfo<WalkCase>& info) { return info.param.Name; });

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
    // An invented code and text: finding both in the details shows that they are taken from the
    // failure, not asked of the system again.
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

// The NoAnswer fragment ends with an opening bracket, which fixes the system's error right behind
// the time-out, and its 750 is the value passed in by the test.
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

// A plain test may share this name, since the parameterized ones are registered with the prefix
// Table/.
TEST(TcpConnectWording, AConnectionMadeHasNothingToSay)
{
    EXPECT_EQ(DescribeTcpConnectFailure("127.0.0.1", "502", 1000, ConnectFailure{}), "");
}

// A system that gives no words for its error still gives its code.
TEST(TcpConnectWording, AnErrorWithoutWordsShowsItsCode)
{
    // Compared as a whole, to show that empty words leave no stray comma or space before the code.
    const ConnectFailure failure{ConnectReason::Other, 10051, ""};
    EXPECT_EQ(DescribeTcpConnectFailure("10.1.1.1", "502", 1000, failure),
              "The connection to 10.1.1.1 port 502 failed (error 10051).");
}

}  // namespace
