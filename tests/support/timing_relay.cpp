// A serial line with real character timing, made of two pseudo-terminals.
//
//   timing_relay --link-a PATH --link-b PATH --baud N [--gap-after K --gap-ms M [--gap-answer A]]
//                [--watch-gap-ms W]
//
// Makes two ptys, links their terminal ends at PATH A (the master's port)
// and PATH B (the slave's port), prints READY and then passes every byte
// from one side to the other as a line at N baud would: each byte arrives
// one character time (11 bits) after the previous one has arrived, or after
// it was sent if the line was idle. With --gap-after K --gap-ms M, answers
// (B to A) pause M ms after every K bytes, as a slave that sends in bursts;
// with --gap-answer A only the A-th answer does (counted from 1), as a
// slave that stalls once.
//
// A relay on a busy machine can itself be late: a byte due now is passed
// on when the relay runs again. It keeps the times at which it really
// passed each byte of an answer on, and with --watch-gap-ms W it prints a
// line for every pause between two bytes of an answer that really lasted
// W ms or more although a shorter one was meant:
//   LATE answer 3 byte 17: a pause of 63.2 ms where 1.1 ms was meant
// A test whose link ends an answer after W ms of quiet learns from it that
// the line, not the link, broke the answer.
// Runs until SIGTERM or SIGINT, then removes its links.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

volatile sig_atomic_t StopNow = 0;
void OnSignal(int) { StopNow = 1; }

using Nanos = std::int64_t;

Nanos Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<Nanos>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Pending {
    std::uint8_t Byte;
    Nanos ArrivesAt;
    std::uint32_t Answer;  // the answer it belongs to, counted from 1
    std::uint32_t Index;   // its place in that answer, from 0
};

// One direction of the line.
struct Direction {
    int From = -1;
    int To = -1;
    Nanos CharacterNs = 0;
    std::uint32_t GapAfter = 0;
    Nanos GapNs = 0;
    std::uint32_t GapAnswer = 0;  // 0: every answer
    std::uint32_t Answers = 0;    // answers begun so far
    bool RequestSeen = false;     // the other direction carried a request since
    std::deque<Pending> Queue;
    Nanos LineFreeAt = 0;     // when the last queued byte has fully arrived
    std::uint32_t InBurst = 0;  // bytes of the current answer so far
    Nanos WatchNs = 0;          // report pauses this long that were not meant; 0: none
    Pending Passed{};           // the byte passed on last
    Nanos PassedAt = -1;        // when it really was

    void Take(const std::uint8_t* bytes, std::size_t n, Nanos now)
    {
        // A byte sent on an idle line starts a new answer.
        // An answer follows a request; bytes on an idle line start one too.
        if (RequestSeen || (Queue.empty() && now >= LineFreeAt)) {
            InBurst = 0;
            ++Answers;
            RequestSeen = false;
        }
        const bool gaps = GapAfter != 0 && (GapAnswer == 0 || GapAnswer == Answers);
        for (std::size_t i = 0; i < n; ++i) {
            Nanos start = std::max(now, LineFreeAt);
            if (gaps && InBurst != 0 && InBurst % GapAfter == 0) start += GapNs;
            LineFreeAt = start + CharacterNs;
            Queue.push_back({bytes[i], LineFreeAt, Answers, InBurst});
            ++InBurst;
        }
    }

    void Release(Nanos now)
    {
        while (!Queue.empty() && Queue.front().ArrivesAt <= now) {
            const Pending byte = Queue.front();
            Queue.pop_front();
            while (write(To, &byte.Byte, 1) < 0 && errno == EINTR) {
            }
            Watch(byte, now);
        }
    }

    // The pause before this byte as it really was, against the one meant.
    void Watch(const Pending& byte, Nanos now)
    {
        if (WatchNs > 0 && PassedAt >= 0 && byte.Index > 0 && byte.Answer == Passed.Answer) {
            const Nanos pause = now - PassedAt;
            const Nanos meant = byte.ArrivesAt - Passed.ArrivesAt;
            if (pause >= WatchNs && meant < WatchNs) {
                std::printf("LATE answer %u byte %u: a pause of %.1f ms where %.1f ms was meant\n", byte.Answer,
                            byte.Index, static_cast<double>(pause) / 1e6, static_cast<double>(meant) / 1e6);
                std::fflush(stdout);
            }
        }
        Passed = byte;
        PassedAt = now;
    }
};

bool MakeEnd(const std::string& link, int& master, int& slave)
{
    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) return false;
    unlink(link.c_str());
    return symlink(name, link.c_str()) == 0;
}

[[noreturn]] void Usage()
{
    std::fprintf(stderr,
                 "usage: timing_relay --link-a PATH --link-b PATH --baud N "
                 "[--gap-after K --gap-ms M [--gap-answer A]] [--watch-gap-ms W]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string linkA, linkB;
    unsigned long baud = 9600, gapAfter = 0, gapMs = 0, gapAnswer = 0, watchGapMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) Usage();
        const char* v = argv[++i];
        if (a == "--link-a") linkA = v;
        else if (a == "--link-b") linkB = v;
        else if (a == "--baud") baud = std::strtoul(v, nullptr, 10);
        else if (a == "--gap-after") gapAfter = std::strtoul(v, nullptr, 10);
        else if (a == "--gap-ms") gapMs = std::strtoul(v, nullptr, 10);
        else if (a == "--gap-answer") gapAnswer = std::strtoul(v, nullptr, 10);
        else if (a == "--watch-gap-ms") watchGapMs = std::strtoul(v, nullptr, 10);
        else Usage();
    }
    if (linkA.empty() || linkB.empty() || baud == 0) Usage();

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    // The terminal ends stay open here too: the ptys then live while the
    // users at either end open and close them, and reading a pty whose
    // terminal end nobody holds would fail.
    int masterA = -1, slaveA = -1, masterB = -1, slaveB = -1;
    if (!MakeEnd(linkA, masterA, slaveA) || !MakeEnd(linkB, masterB, slaveB)) {
        std::perror("timing_relay: pty");
        return 1;
    }
    const Nanos characterNs = static_cast<Nanos>(11) * 1000000000 / static_cast<Nanos>(baud);
    Direction requests;
    requests.From = masterA;
    requests.To = masterB;
    requests.CharacterNs = characterNs;
    Direction answers;
    answers.From = masterB;
    answers.To = masterA;
    answers.CharacterNs = characterNs;
    answers.GapAfter = static_cast<std::uint32_t>(gapAfter);
    answers.GapNs = static_cast<Nanos>(gapMs) * 1000000;
    answers.GapAnswer = static_cast<std::uint32_t>(gapAnswer);
    answers.WatchNs = static_cast<Nanos>(watchGapMs) * 1000000;

    std::printf("READY\n");
    std::fflush(stdout);

    while (!StopNow) {
        Nanos now = Now();
        Nanos next = -1;
        for (Direction* d : {&requests, &answers}) {
            if (!d->Queue.empty()) {
                const Nanos at = d->Queue.front().ArrivesAt;
                next = next < 0 ? at : std::min(next, at);
            }
        }
        timespec wait{};
        timespec* timeout = nullptr;
        if (next >= 0) {
            const Nanos left = std::max<Nanos>(0, next - now);
            wait.tv_sec = static_cast<time_t>(left / 1000000000);
            wait.tv_nsec = static_cast<long>(left % 1000000000);
            timeout = &wait;
        }
        pollfd fds[2] = {{masterA, POLLIN, 0}, {masterB, POLLIN, 0}};
        const int ready = ppoll(fds, 2, timeout, nullptr);
        now = Now();
        if (ready > 0) {
            Direction* ds[2] = {&requests, &answers};
            for (int i = 0; i < 2; ++i) {
                if ((fds[i].revents & POLLIN) == 0) continue;
                std::uint8_t chunk[4096];
                const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
                if (n > 0) ds[i]->Take(chunk, static_cast<std::size_t>(n), now);
                if (n > 0 && ds[i] == &requests) answers.RequestSeen = true;
            }
        }
        requests.Release(now);
        answers.Release(now);
    }
    unlink(linkA.c_str());
    unlink(linkB.c_str());
    return 0;
}
