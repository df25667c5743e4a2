/*
 * Turns SIGINT and SIGTERM into a flag that the serving loop looks at between requests.
 * InstallStopHandlers has to run before the first wait, because it blocks both signals and
 * prepares WaitMask, which pselect swaps in while it sleeps.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/socket.h>

#include <cerrno>

#include "DemoSystem.h"

namespace {
volatile sig_atomic_t Stopping = 0;
void OnStop(int) { Stopping = 1; }
// SIGINT and SIGTERM are let through only while waiting: a request being
// answered is finished first, and none comes between the look at Stopping
// and the wait.
sigset_t WaitMask;
}  // namespace

void InstallStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Writing to a connection the master has closed then fails with an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &WaitMask);
    // WaitMask received the mask from before the block; both signals are removed in case the
    // program was started with them blocked.
    sigdelset(&WaitMask, SIGINT);
    sigdelset(&WaitMask, SIGTERM);
}

bool StopRequested() { return Stopping != 0; }

bool WaitReadable(const std::vector<int>& sockets, std::vector<int>& ready)
{
    ready.clear();
    fd_set readable;
    FD_ZERO(&readable);
    int top = -1;
    for (const int s : sockets) {
        FD_SET(s, &readable);
        if (s > top) top = s;
    }
    if (Stopping) return true;
    // An interrupted wait is no error: it returns true with ready still empty, and the caller
    // looks at the flag again.
    if (pselect(top + 1, &readable, nullptr, nullptr, nullptr, &WaitMask) == -1) return errno == EINTR;
    for (const int s : sockets) {
        if (FD_ISSET(s, &readable)) ready.push_back(s);
    }
    return true;
}

int BoundPort(int socket)
{
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
}

void KeepMessageInSight() {}
