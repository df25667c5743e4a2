#pragma once
// The transaction identifiers of one Modbus TCP connection. Every request,
// read or write, takes the next number of one counter, so that no two
// requests still waiting for an answer share one; the numbers of requests
// that timed out are kept, because a frame that carries one of them is
// that request's answer come too late.
#include <cstddef>
#include <cstdint>
#include <vector>

class TcpTransactionIds {
public:
    // Timed-out requests whose late answers are still recognised: an answer
    // later than this many time-outs is judged like any other frame.
    static constexpr std::size_t UnansweredLimit = 16;

    // The number for the next request: one up from the last, from 1 to
    // 65535 and round again, never 0 (what gateways that do not echo the
    // number answer with) and never that of a request still unanswered.
    std::uint16_t Next();
    // The request with this number got no answer in time.
    void TimedOut(std::uint16_t id);
    // Whether a frame with this number is the late answer of such a request.
    bool IsLate(std::uint16_t id) const;
    // The late answer with this number came: the number is free again.
    void Answered(std::uint16_t id);
    // A new connection: numbering starts again at 1, nothing is late.
    void Reset();

private:
    std::uint16_t Last = 0;
    std::vector<std::uint16_t> Unanswered;  // oldest first
};
