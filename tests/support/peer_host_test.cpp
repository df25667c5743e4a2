// peer_host, the Linux side of the tests under Wine, runs as the tester
// and listens where every local user can reach it: it serves only a client
// that shows its token, starts only its own folder's peers (and socat only
// for pty lines), links only its COM pool, answers what it cannot take
// with an error that changes nothing, and keeps serving after all of it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"

#ifndef QUORVANE_PEER_HOST_PROGRAM
#error "QUORVANE_PEER_HOST_PROGRAM must name the peer_host program"
#endif
#ifndef QUORVANE_FAULT_SLAVE
#error "QUORVANE_FAULT_SLAVE must name the fault_slave program"
#endif

namespace {

// One connection to the host, a line at a time.
class HostLine {
public:
    explicit HostLine(std::uint16_t port)
    {
        Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (connect(Fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(Fd);
            Fd = -1;
        }
        // Upper bound only: a START waits for its peer to be ready.
        timeval limit{30, 0};
        setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~HostLine()
    {
        if (Fd != -1) close(Fd);
    }
    bool Connected() const { return Fd != -1; }

    // Sends one request line and reads the answer's first line; "(closed)"
    // when the host hung up instead.
    std::string Ask(const std::string& request)
    {
        const std::string line = request + "\n";
        if (send(Fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return "(closed)";
        return ReadLine();
    }
    std::string ReadLine()
    {
        std::string line;
        char c = 0;
        while (recv(Fd, &c, 1, 0) == 1) {
            if (c == '\n') return line;
            line += c;
        }
        return "(closed)";
    }
    // The peer's output: its size on a line, then as many bytes.
    std::string Output()
    {
        std::string bytes(static_cast<std::size_t>(std::atoi(Ask("OUTPUT").c_str())), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = recv(Fd, bytes.data() + done, bytes.size() - done, 0);
            if (n <= 0) return "(closed)";
            done += static_cast<std::size_t>(n);
        }
        return bytes;
    }
    // Whether the host ended the connection (with our bytes still unread,
    // that resets it).
    bool HungUp()
    {
        char c = 0;
        const ssize_t n = recv(Fd, &c, 1, 0);
        return n == 0 || (n == -1 && errno == ECONNRESET);
    }

private:
    int Fd = -1;
};

std::string RandomToken()
{
    std::random_device random;
    std::string token;
    for (int i = 0; i < 32; ++i) token += "0123456789abcdef"[random() % 16];
    return token;
}

bool Exists(const std::string& path)
{
    struct stat state{};
    return lstat(path.c_str(), &state) == 0;
}

}  // namespace

class PeerHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        Pool = Scratch.Path("com");
        ASSERT_EQ(mkdir(Pool.c_str(), 0700), 0);
        ASSERT_TRUE(Host.Start({"env", "QUORVANE_PEER_TOKEN=" + Token, "QUORVANE_COM_POOL=" + Pool,
                                QUORVANE_PEER_HOST_PROGRAM},
                               "PEER_HOST", 20000))
            << Host.Error();
        const std::string output = Host.Output();
        Port = static_cast<std::uint16_t>(std::atoi(output.c_str() + output.find("PEER_HOST ") + 10));
        ASSERT_NE(Port, 0);
    }

    // A connection that has shown the token.
    void Admit(HostLine& line) { ASSERT_EQ(line.Ask("TOKEN " + Token), "OK"); }

    // The text with {token} (the host's), {half} (its first half),
    // {scratch} (the test's scratch folder, with its slash) and {peers}
    // (the host's folder) put in.
    std::string Expand(std::string text) const
    {
        const std::pair<std::string, std::string> words[] = {
            {"{token}", Token},
            {"{half}", Token.substr(0, Token.size() / 2)},
            {"{scratch}", Scratch.Path("")},
            {"{peers}", std::filesystem::path(QUORVANE_PEER_HOST_PROGRAM).parent_path().string()}};
        for (const auto& [word, value] : words) {
            for (std::size_t at; (at = text.find(word)) != std::string::npos;) text.replace(at, word.size(), value);
        }
        return text;
    }

    // The fault slave, started through the host; its port file in the
    // scratch folder.
    std::string StartFaultSlave(const std::string& name = QUORVANE_FAULT_SLAVE)
    {
        return "START 20000\tREADY\t" + name + "\t--port-file\t" + Scratch.Path("port");
    }

    // Starts the fault slave through the host on a new connection, once
    // admitted: the peer's process id, or 0 (a failure recorded).
    long StartPeer(HostLine& line)
    {
        EXPECT_TRUE(line.Connected());
        EXPECT_EQ(line.Ask("TOKEN " + Token), "OK");
        const std::string started = line.Ask(StartFaultSlave());
        EXPECT_EQ(started.rfind("OK ", 0), 0u) << started;
        return started.rfind("OK ", 0) == 0 ? std::atol(started.c_str() + 3) : 0;
    }

    // The host still starts a peer for an admitted client, and stops it.
    void ExpectStillServing()
    {
        HostLine line(Port);
        EXPECT_GT(StartPeer(line), 0);
        EXPECT_EQ(line.Ask("STOP"), "EXIT 0");
    }

    TempDir Scratch;
    std::string Pool;
    const std::string Token = RandomToken();
    ChildProcess Host;
    std::uint16_t Port = 0;
};

// Without the token nothing is served: the host answers once and hangs up.
struct TokenCase {
    const char* Name;
    std::string FirstLine;  // with the words of Expand
};

void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.Name; }

class PeerHostToken : public PeerHost, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(PeerHostToken, NothingIsDoneForAClientWithoutIt)
{
    HostLine line(Port);
    ASSERT_TRUE(line.Connected());
    EXPECT_EQ(line.Ask(Expand(GetParam().FirstLine)).rfind("ERR ", 0), 0u);
    EXPECT_TRUE(line.HungUp());
    EXPECT_FALSE(Exists(Scratch.Path("port"))) << "a peer was started";
    ExpectStillServing();
}

INSTANTIATE_TEST_SUITE_P(
    Refused, PeerHostToken,
    ::testing::Values(TokenCase{"AStartWithoutIt", "START 20000\tREADY\t{peers}/fault_slave\t--port-file\t{scratch}port"},
                      TokenCase{"AWrongOne", "TOKEN 0123456789abcdef0123456789abcdef"},
                      TokenCase{"ItsFirstHalf", "TOKEN {half}"},
                      TokenCase{"ItWithMore", "TOKEN {token}0"},
                      TokenCase{"Empty", "TOKEN "},
                      TokenCase{"OtherWords", "HELLO"}),
    [](const auto& info) { return std::string(info.param.Name); });

// An admitted client's requests that it cannot take: an error, and
// nothing is started, linked or left behind.
struct RequestCase {
    const char* Name;
    std::string Request;  // with the words of Expand
    const char* Answer;   // how the answer starts
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.Name; }

class PeerHostRequest : public PeerHost, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(PeerHostRequest, IsRefusedAndChangesNothing)
{
    const RequestCase& c = GetParam();
    const std::string request = Expand(c.Request);
    HostLine line(Port);
    ASSERT_TRUE(line.Connected());
    Admit(line);
    EXPECT_EQ(line.Ask(request).rfind(c.Answer, 0), 0u) << request;
    // The connection goes on.
    EXPECT_EQ(line.Ask("STOP"), "EXIT 0");

    EXPECT_FALSE(Exists(Scratch.Path("marker"))) << "a program of the request ran";
    EXPECT_TRUE(std::filesystem::is_empty(Pool)) << "a COM port was linked";
    ExpectStillServing();
}

INSTANTIATE_TEST_SUITE_P(
    Refused, PeerHostRequest,
    ::testing::Values(
        RequestCase{"AnotherProgram", "START 5000\tx\t/usr/bin/touch\t{scratch}marker", "ERR refused: "},
        RequestCase{"AnotherProgramByName", "START 5000\tx\ttouch\t{scratch}marker", "ERR refused: "},
        RequestCase{"AShellByWayOfThePeersFolder",
                    "START 5000\tx\t{peers}/../../../../../../../../bin/sh\t-c\ttouch {scratch}marker",
                    "ERR refused: "},
        RequestCase{"ThePeersFolderItself", "START 5000\tx\t{peers}", "ERR refused: "},
        RequestCase{"ItselfAgain", "START 5000\tx\t{peers}/peer_host", "ERR refused: "},
        RequestCase{"SocatRunningACommand",
                    "START 5000\tx\tsocat\t-d\tSYSTEM:touch {scratch}marker\ttcp-listen:0,bind=127.0.0.1",
                    "ERR refused: "},
        RequestCase{"SocatLinkingOutsideTheScratchFolders",
                    "START 5000\tx\tsocat\tpty,raw,echo=0,link={scratch}../marker\ttcp-listen:0,bind=127.0.0.1",
                    "ERR refused: "},
        RequestCase{"SocatListeningForEveryone", "START 5000\tx\tsocat\t-d\ttcp-listen:0\tpty,raw,echo=0,link={scratch}a",
                    "ERR refused: "},
        RequestCase{"ALimitThatIsNoNumber", "START abc\tREADY\t{peers}/fault_slave\t--port-file\t{scratch}marker",
                    "ERR malformed START"},
        RequestCase{"ALimitTooLargeForAnyNumber",
                    "START 99999999999999999999\tREADY\t{peers}/fault_slave\t--port-file\t{scratch}marker",
                    "ERR malformed START"},
        RequestCase{"ANegativeLimit", "START -5\tREADY\t{peers}/fault_slave\t--port-file\t{scratch}marker",
                    "ERR malformed START"},
        RequestCase{"NoProgram", "START 1000\tREADY", "ERR malformed START"},
        RequestCase{"NoReadyWord", "START 1000\t\t{peers}/fault_slave", "ERR malformed START"},
        RequestCase{"AnUnknownRequest", "RUN /bin/sh -c 'touch {scratch}marker'", "ERR unknown request"},
        RequestCase{"ALinkOutsideTheScratchFolders", "LINK /etc/passwd", "ERR refused: "},
        RequestCase{"ALinkOutOfAScratchFolder", "LINK {scratch}../../etc/passwd", "ERR refused: "},
        RequestCase{"AnUnlinkOutsideThePool", "UNLINK ../../marker", "ERR malformed UNLINK"},
        RequestCase{"AnUnlinkOfAPortNotInThePool", "UNLINK COM9", "ERR malformed UNLINK"},
        RequestCase{"AnUnlinkOfAFreePort", "UNLINK COM10", "ERR COM10 leads nowhere"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A line longer than any request: an error, and the host hangs up rather
// than read the rest as requests; it goes on serving others.
TEST_F(PeerHost, AnOverlongLineEndsItsConnectionOnly)
{
    HostLine line(Port);
    ASSERT_TRUE(line.Connected());
    Admit(line);
    EXPECT_EQ(line.Ask("START 1000\tREADY\t" + std::string(20000, 'x')).rfind("ERR ", 0), 0u);
    EXPECT_TRUE(line.HungUp());
    ExpectStillServing();
}

// What the Windows tests ask for: a peer of the folder by its path, its
// output, a COM port for a pty's name, and the end of both.
TEST_F(PeerHost, StartsItsPeersAndLinksComPortsForAnAdmittedClient)
{
    HostLine line(Port);
    ASSERT_GT(StartPeer(line), 0);
    EXPECT_TRUE(Exists(Scratch.Path("port")));
    // A second peer on the same connection is refused; the first runs on.
    EXPECT_EQ(line.Ask(StartFaultSlave()).rfind("ERR a peer runs", 0), 0u);
    EXPECT_EQ(line.Output().rfind("READY ", 0), 0u);

    HostLine links(Port);
    Admit(links);
    const std::string pty = Scratch.Path("port");
    EXPECT_EQ(links.Ask("LINK " + pty), "OK COM10");
    EXPECT_EQ(links.Ask("LINK " + pty), "OK COM11");
    EXPECT_EQ(std::filesystem::read_symlink(Pool + "/com10").string(), pty);
    EXPECT_EQ(links.Ask("UNLINK COM10"), "OK");
    EXPECT_FALSE(Exists(Pool + "/com10"));
    EXPECT_EQ(links.Ask("UNLINK COM11"), "OK");

    // Stopped by the host; a peer that had to be stopped did not end by itself.
    EXPECT_EQ(line.Ask("STOP"), "EXIT 0");
}

// Told to end, it ends the peers it started as well.
TEST_F(PeerHost, TakesItsPeersAlongWhenItEnds)
{
    HostLine line(Port);
    const long peer = StartPeer(line);
    ASSERT_GT(peer, 0);
    Host.Stop();
    // Ended, and reaped or waiting to be (its parent was the host).
    auto ended = [peer] {
        const std::string stat = FileText("/proc/" + std::to_string(peer) + "/stat");
        const std::size_t state = stat.rfind(") ");
        return stat.empty() || (state != std::string::npos && stat[state + 2] == 'Z');
    };
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = ended();
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone) << "the fault slave " << peer << " outlived its host";
}

// Started without a token it does not run at all.
TEST(PeerHostStart, RefusesToRunWithoutAToken)
{
    ChildProcess host;
    EXPECT_FALSE(host.Start({"env", "-u", "QUORVANE_PEER_TOKEN", QUORVANE_PEER_HOST_PROGRAM}, "PEER_HOST", 20000));
    EXPECT_NE(host.Error().find("QUORVANE_PEER_TOKEN"), std::string::npos) << host.Error();
}
