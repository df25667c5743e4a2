// Modbus TCP answers of the five transactions over a real stream socket
// (a socketpair whose far end a helper thread plays): the answer comes in
// one write or in several, followed by a close or by silence. Whatever
// arrives, a transaction ends with a result the display knows, stays in its
// buffers, and only calls an answer good when it is.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "FuzzCommon.h"
#include "FuzzRequests.h"
#include "transactions/Pdu.h"
#include "transactions/Tcpclient.h"

namespace {

ResultCode Run(TCPClient& client, const FuzzRequest& r, const WriteRequest& w)
{
    const auto start = static_cast<std::uint16_t>(r.Start);
    const auto quantity = static_cast<std::uint16_t>(r.Quantity);
    switch (r.What) {
    case Kind::ReadBits: return client.ReadBits(r.Function, r.Slave, start, quantity);
    case Kind::ReadRegisters: return client.ReadRegisters(r.Function, r.Slave, start, quantity);
    case Kind::WriteSingle: return client.WriteSingle(r.Function, r.Slave, start, w, r.Value);
    case Kind::WriteCoils:
        return client.WriteMultipleCoils(r.Function, r.Slave, start, w, r.Data.data(), r.ByteCount,
                                         quantity);
    case Kind::WriteRegisters:
        return client.WriteMultipleRegisters(r.Function, r.Slave, start, w, r.Data.data(),
                                             static_cast<std::uint8_t>(quantity));
    }
    return Result::WrongParameters;
}

// The far end: waits for each request, then writes that exchange's pieces
// and finally closes or stays silent. A failed write (the client gave up
// and closed) ends it.
void PlayPeer(int fd, std::vector<std::vector<std::vector<std::uint8_t>>> exchanges, bool closeAtEnd)
{
    for (const auto& pieces : exchanges) {
        std::uint8_t request[1024];
        if (::read(fd, request, sizeof request) <= 0) break;
        for (const auto& piece : pieces) {
            if (!piece.empty() && ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) break;
        }
    }
    if (closeAtEnd) ::shutdown(fd, SHUT_WR);
}

std::uint16_t IdAt(const std::uint8_t* frame) { return static_cast<std::uint16_t>(frame[0] << 8 | frame[1]); }

// Enough requests in one run for more than the 16 time-outs whose late
// answers the client recognises.
constexpr std::size_t MostRequests = 20;
constexpr std::size_t Remembered = 16;

// How many frames of what the peer sent may start with the identifier, as
// the client cuts them: a receive starts at the start of a piece the peer
// wrote (what arrived before a request is read away whole), and each frame
// is followed by the next, by the length field of its header. Bytes of
// the same value inside a frame's data are no frame.
int FramesWithId(const std::vector<std::vector<std::vector<std::uint8_t>>>& exchanges, std::uint16_t id)
{
    std::vector<std::uint8_t> stream;
    std::vector<bool> frameStart;
    for (const auto& pieces : exchanges)
        for (const auto& piece : pieces) {
            frameStart.resize(stream.size());
            frameStart.push_back(true);
            stream.insert(stream.end(), piece.begin(), piece.end());
        }
    frameStart.resize(stream.size() + 1);
    int frames = 0;
    for (std::size_t at = 0; at + 1 < stream.size(); ++at) {
        if (!frameStart[at]) continue;
        if (IdAt(&stream[at]) == id) ++frames;
        if (at + 6 > stream.size()) continue;
        const std::size_t following = std::size_t{stream[at + 4]} << 8 | stream[at + 5];
        frameStart[std::min(stream.size(), at + std::max<std::size_t>(7, 6 + following))] = true;
    }
    return frames;
}

}  // namespace

// The links' error boxes have nobody to click them away here.
extern "C" int LLVMFuzzerInitialize(int*, char***) { return SilenceErrorBoxes(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    std::vector<FuzzRequest> requests(in.ConsumeIntegralInRange<std::size_t>(1, MostRequests));
    for (FuzzRequest& r : requests) r = TakeRequest(in);
    WriteRequest header;
    header.TransactionId[0] = in.ConsumeIntegral<std::uint8_t>();
    header.TransactionId[1] = in.ConsumeIntegral<std::uint8_t>();
    header.FollowingLength[1] = in.ConsumeIntegral<std::uint8_t>();
    const bool closeAtEnd = in.ConsumeBool();

    std::vector<std::vector<std::vector<std::uint8_t>>> exchanges(requests.size());
    for (auto& pieces : exchanges) {
        const int count = in.ConsumeIntegralInRange<int>(0, 6);
        for (int i = 0; i < count; ++i)
            pieces.push_back(in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<int>(0, 400)));
    }

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
    TCPClient client;
    client.Socket = ends[0];
    std::thread peer(PlayPeer, ends[1], exchanges, closeAtEnd);
    // The last 16 requests left without an answer, oldest first, as the
    // client remembers them; and the number the next request takes.
    std::vector<std::uint16_t> timedOut;
    std::uint16_t nextId = 1;

    for (const FuzzRequest& r : requests) {
        const std::size_t sentBefore = client.LastRequest.size();
        const bool connected = client.Socket != -1;
        const ResultCode result = Run(client, r, header);
        // Refused before anything went out; the last frames stay as they were.
        if (MustRefuse(r, true)) {
            FUZZ_CHECK(result == Result::WrongParameters);
            FUZZ_CHECK(client.LastRequest.size() == sentBefore);
            continue;
        }
        const std::vector<std::uint8_t>& answer = client.LastResponse;
        const std::uint8_t function = r.Function;
        const bool exceptionAnswer =
            answer.size() == 9 && answer[7] == static_cast<std::uint8_t>(function + 0x80);
        FUZZ_CHECK(IsTransactionResult(result, exceptionAnswer));
        if (!exceptionAnswer) FUZZ_CHECK(result != Result::CrcError);
        FUZZ_CHECK(answer.size() <= 7 + GoodAnswerPduLength(r));
        FUZZ_CHECK(client.LastRequest.size() >= 12);
        if (exceptionAnswer && result != Result::TcpConnectionError)
            FUZZ_CHECK(result == Pdu::ExceptionResult(answer[8]));
        // Reads and writes go out numbered from one counter, 1 up on each
        // connection, whatever number the write carried.
        const std::uint16_t own = IdAt(client.LastRequest.data());
        FUZZ_CHECK(own == nextId);
        FUZZ_CHECK(std::find(timedOut.begin(), timedOut.end(), own) == timedOut.end());
        // Whatever a transaction takes for its answer carries its own
        // transaction identifier or one no earlier request is still waiting
        // on: a gateway may answer with 0 or always the same number, but the
        // late answer of a request that timed out is never taken for a later
        // one's. One late answer per such request is dropped; a frame with
        // that number can only be taken when the peer sent a second one.
        if (answer.size() >= 2) {
            const std::uint16_t id = IdAt(answer.data());
            FUZZ_CHECK(id == own || std::find(timedOut.begin(), timedOut.end(), id) == timedOut.end() ||
                       FramesWithId(exchanges, id) >= 2);
        }
        if (result == Result::TimeOut && answer.empty()) {
            if (timedOut.size() == Remembered) timedOut.erase(timedOut.begin());
            timedOut.push_back(own);
        }
        nextId = static_cast<std::uint16_t>(own + 1);
        // A connection that closed takes its numbers with it.
        if (connected && client.Socket == -1) {
            timedOut.clear();
            nextId = 1;
        }
        if (result == Result::Success && !exceptionAnswer) {
            FUZZ_CHECK(answer.size() == 7 + GoodAnswerPduLength(r));
            FUZZ_CHECK(answer[6] == r.Slave && answer[7] == function);
        }
        if (result == Result::TimeOut && !exceptionAnswer) FUZZ_CHECK(answer.empty());
        if (result == Result::TcpConnectionError && !exceptionAnswer) FUZZ_CHECK(client.Socket == -1);
    }
    // The client's end closes here, which also ends a peer still waiting
    // for a request that was never sent.
    client.Close();
    peer.join();
    ::close(ends[1]);
    return 0;
}
