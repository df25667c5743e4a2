/*
 * Plays the far side of a serial line over a pty whose two ends this process holds. Read and Write
 * use the controlling end, and WaitDelivered watches the port's end.
 */
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "support/PtyPair.h"

SerialEndName::~SerialEndName() = default;

bool SerialEndName::Map(const std::string& path)
{
    // The path itself is the name to open, so this cannot fail.
    Mapped = path;
    return true;
}

PtyPeer::PtyPeer()
{
    termios raw{};
    cfmakeraw(&raw);
    char name[256] = {};
    int master = -1, slave = -1;
    // On failure Master stays -1, which Ready() reports. The raw settings keep the terminal from
    // echoing or altering bytes.
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) return;
    Master = master;
    Slave = slave;
    SlavePath = name;
}

PtyPeer::~PtyPeer()
{
    if (Master >= 0) close(static_cast<int>(Master));
    if (Slave >= 0) close(static_cast<int>(Slave));
}

std::vector<std::uint8_t> PtyPeer::Read(std::size_t count, int quietMs)
{
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        pollfd p{static_cast<int>(Master), POLLIN, 0};
        // The quiet time starts anew for each chunk, so the whole call may last longer than
        // quietMs.
        if (poll(&p, 1, quietMs) <= 0 || (p.revents & POLLIN) == 0) break;
        std::uint8_t chunk[1024];
        const std::size_t want = std::min(count - bytes.size(), sizeof chunk);
        const ssize_t n = read(static_cast<int>(Master), chunk, want);
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void PtyPeer::Write(const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(static_cast<int>(Master), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

bool PtyPeer::WaitDelivered(int limitMs) const
{
    // Polling takes nothing out, so the port still gets the bytes.
    pollfd p{static_cast<int>(Slave), POLLIN, 0};
    return poll(&p, 1, limitMs) > 0 && (p.revents & POLLIN) != 0;
}
