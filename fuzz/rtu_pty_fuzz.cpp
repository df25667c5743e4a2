// RTU answers through a real pseudo-terminal: the SerialPort opens the
// port side of a pty with the platform's own serial device, and a helper
// thread on the other side waits for each request and writes the answer
// in pieces with short gaps. Slower than rtu_answer_fuzz (real time, and a
// broken answer is only judged once the line has gone quiet), but it runs
// the real device layer: queue draining, polling, reading in pieces.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "RtuAnswers.h"

namespace {

struct Pty {
    int Master = -1;
    int Slave = -1;  // held so that the pty lives between runs
    std::string Path;
};

const Pty& TheLine()
{
    static const Pty line = [] {
        Pty p;
        termios raw{};
        cfmakeraw(&raw);
        char name[256] = {};
        if (openpty(&p.Master, &p.Slave, name, &raw, nullptr) != 0) std::abort();
        p.Path = name;
        return p;
    }();
    return line;
}

// Waits for a request on the master side, takes all of it, then writes the
// answer's pieces with their gaps.
void PlayPeer(int master, const std::vector<AnswerPiece>& pieces)
{
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) return;
    std::uint8_t request[1024];
    do {
        if (::read(master, request, sizeof request) <= 0) return;
    } while (poll(&p, 1, 2) > 0);
    for (const AnswerPiece& piece : pieces) {
        if (piece.GapMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(piece.GapMs));
        if (!piece.Bytes.empty()) (void)!::write(master, piece.Bytes.data(), piece.Bytes.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return SilenceErrorBoxes(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Pty& line = TheLine();
    FuzzedDataProvider in(data, size);
    const std::vector<FuzzRequest> requests = TakeRequests(in);

    SerialPort port;
    port.PortPath = line.Path;
    // Fast lines only: the send wait is a real sleep here.
    port.SetBaudRate(static_cast<std::uint8_t>(in.ConsumeIntegralInRange<int>(9, 12)));
    port.TimeoutMs = in.ConsumeIntegralInRange<std::uint32_t>(0, 20);
    std::vector<std::vector<AnswerPiece>> answers;
    for (std::size_t i = 0; i < requests.size(); ++i) answers.push_back(TakeRtuAnswer(in, 5, 4));

    port.Open();
    FUZZ_CHECK(port.IsOpen);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const FuzzRequest& r = requests[i];
        if (MustRefuse(r, false)) {
            FUZZ_CHECK(RunRtu(port, r) == Result::WrongParameters);
            continue;
        }
        std::thread peer(PlayPeer, line.Master, answers[i]);
        const ResultCode result = RunRtu(port, r);
        peer.join();
        CheckRtuOutcome(port, r, result);
    }
    port.Close();
    return 0;
}
