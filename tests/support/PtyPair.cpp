#include "support/PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef QUORVANE_TIMING_RELAY
#error "QUORVANE_TIMING_RELAY must name the timing_relay binary"
#endif

namespace {
// Upper bound only: a loaded machine may take a while to start a process.
constexpr int ReadyLimitMs = 20000;
}  // namespace

PtyPair::PtyPair()
{
    IsReady = Process.Start({"socat", "-d", "-d", "pty,raw,echo=0,link=" + EndA(),
                             "pty,raw,echo=0,link=" + EndB()},
                            "starting data transfer loop", ReadyLimitMs);
}

TimingRelay::TimingRelay(const Options& options)
{
    IsReady = Process.Start({QUORVANE_TIMING_RELAY, "--link-a", EndA(), "--link-b", EndB(),
                             "--baud", std::to_string(options.Baud), "--gap-after",
                             std::to_string(options.GapAfter), "--gap-ms",
                             std::to_string(options.GapMs), "--gap-answer",
                             std::to_string(options.GapAnswer)},
                            "READY", ReadyLimitMs);
}

PtyPeer::PtyPeer()
{
    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    if (openpty(&Master, &Slave, name, &raw, nullptr) != 0) {
        Master = Slave = -1;
        return;
    }
    SlavePath = name;
}

PtyPeer::~PtyPeer()
{
    if (Master >= 0) close(Master);
    if (Slave >= 0) close(Slave);
}

std::vector<std::uint8_t> PtyPeer::Read(std::size_t count, int quietMs)
{
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        pollfd p{Master, POLLIN, 0};
        if (poll(&p, 1, quietMs) <= 0 || (p.revents & POLLIN) == 0) break;
        std::uint8_t chunk[1024];
        const std::size_t want = std::min(count - bytes.size(), sizeof chunk);
        const ssize_t n = read(Master, chunk, want);
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void PtyPeer::Write(const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(Master, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

bool PtyPeer::WaitDelivered(int limitMs) const
{
    pollfd p{Slave, POLLIN, 0};
    return poll(&p, 1, limitMs) > 0 && (p.revents & POLLIN) != 0;
}
