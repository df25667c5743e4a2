/*
 * Gives the serving loop its stop flag and socket wait on Windows. A console event sets Stopping
 * from another thread, hence the atomic, and WaitReadable notices it by waiting in short slices.
 */
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "DemoSystem.h"

namespace {
std::atomic<bool> Stopping{false};

// Runs on a thread of its own that Windows starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD)
{
    Stopping = true;
    // Marks the event as handled, so that the default handler does not end the process before the
    // loop has closed its sockets.
    return TRUE;
}

// How often a wait looks whether Ctrl+C was pressed.
constexpr long StopLookMs = 200;
}  // namespace

void InstallStopHandlers() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool StopRequested() { return Stopping; }

bool WaitReadable(const std::vector<int>& sockets, std::vector<int>& ready)
{
    ready.clear();
    while (!Stopping) {
        // Built anew for each slice, because select overwrites the set with its result.
        fd_set readable;
        FD_ZERO(&readable);
        for (const int s : sockets) FD_SET(static_cast<SOCKET>(s), &readable);
        // The second field is in microseconds: 200 ms gives 200000.
        timeval wait{0, StopLookMs * 1000};
        const int count = select(0, &readable, nullptr, nullptr, &wait);
        if (count == SOCKET_ERROR) return false;
        if (count == 0) continue;
        for (const int s : sockets) {
            if (FD_ISSET(static_cast<SOCKET>(s), &readable)) ready.push_back(s);
        }
        return true;
    }
    return true;
}

int BoundPort(int socket)
{
    sockaddr_in bound{};
    int length = sizeof bound;
    getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
}

void KeepMessageInSight()
{
    // Two entries are enough to tell one process from several: a count of 1 means that this
    // program has the console to itself.
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) != 1) return;
    std::fputs("Press Enter to close this window.\n", stderr);
    std::getchar();
}
