#include "platform/net/TcpSocket.h"

#include <algorithm>

#include "platform/net/TcpSocketSystem.h"
#include "platform/system/Ticks.h"

namespace TcpSocket {
namespace {

// What the loops of sending and receiving do after an error. "Timed out"
// is not "nothing yet" on either system: a receive here always follows a
// wait that found something to read, and no send time-out is set, so it
// means the system gave up on the connection (the peer stopped taking
// data or answering); the connection is dead, and taken as lost.
enum class Kind { Interrupted, WouldBlock, Other };
Kind KindOf(int error)
{
    if (error == System::Codes.Interrupted) return Kind::Interrupted;
    if (error == System::Codes.WouldBlock) return Kind::WouldBlock;
    return Kind::Other;
}

ConnectFailure FailureOf(int error) { return {System::ReasonOf(error), error, System::ErrorText(error)}; }

// A blocking connect may wait for minutes on an address that swallows
// the handshake: connect without blocking and wait for the outcome
// ourselves, then go back to blocking calls for the link. 0 or the error.
int ConnectWithin(Handle socket, const addrinfo& address, std::uint32_t timeoutMs)
{
    int error = System::StartConnect(socket, address);
    if (error == -1) {
        error = System::WaitConnected(socket, timeoutMs);
        if (error == 0) error = System::PendingError(socket);
    }
    if (error == 0) error = System::SetBlocking(socket);
    return error;
}

}  // namespace

ConnectResult Connect(const char* host, const char* port, std::uint32_t timeoutMs, Handle& socket,
                      ConnectFailure& failure)
{
    socket = Invalid;
    failure = {};
    if (!System::Start(failure)) return ConnectResult::SocketFailed;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    if (const int code = getaddrinfo(host, port, &hints, &list); code != 0) {
        failure = System::ResolveFailure(code);
        return ConnectResult::ResolveFailed;
    }
    const ConnectResult result = ConnectFirst(list, timeoutMs, socket, failure);
    freeaddrinfo(list);
    return result;
}

ConnectResult ConnectFirst(const addrinfo* addresses, std::uint32_t timeoutMs, Handle& socket,
                           ConnectFailure& failure)
{
    socket = Invalid;
    failure = {};
    if (!System::Start(failure)) return ConnectResult::SocketFailed;
    ConnectResult result = ConnectResult::NoneConnected;
    for (const addrinfo* entry = addresses; entry != nullptr; entry = entry->ai_next) {
        // The resolver gives every family it knows, also one this host
        // cannot open: the next address may still connect.
        const Handle s = System::Open(*entry);
        if (s == Invalid) {
            failure = FailureOf(System::Error());
            result = ConnectResult::SocketFailed;
            continue;
        }
        const int error = ConnectWithin(s, *entry, timeoutMs);
        if (error == 0) {
            socket = s;
            failure = {};
            return ConnectResult::Connected;
        }
        failure = FailureOf(error);
        result = ConnectResult::NoneConnected;
        Close(s);
    }
    return result;
}

Io SendAll(Handle socket, const std::uint8_t* bytes, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        const long n = System::SendSome(socket, bytes + done, length - done);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        const Kind kind = KindOf(System::Error());
        if (kind == Kind::Interrupted) continue;
        return kind == Kind::WouldBlock ? Io::TimedOut : Io::Failed;
    }
    return Io::Done;
}

Io ReceiveSome(Handle socket, std::uint8_t* into, std::size_t max, std::size_t& got)
{
    got = 0;
    for (;;) {
        const long n = System::ReceiveOnce(socket, into, max);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return Io::Done;
        }
        if (n == 0) return Io::Closed;
        const Kind kind = KindOf(System::Error());
        if (kind == Kind::Interrupted) continue;
        return kind == Kind::WouldBlock ? Io::TimedOut : Io::Failed;
    }
}

std::size_t DiscardPending(Handle socket, std::size_t maxBytes, std::uint32_t maxMs)
{
    std::uint8_t sink[4096];
    std::size_t total = 0;
    const std::uint32_t started = TickCountMs();
    while (total < maxBytes && TickCountMs() - started <= maxMs) {
        const long n = System::ReceiveArrived(socket, sink, std::min(sizeof sink, maxBytes - total));
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            continue;
        }
        if (n == -1 && KindOf(System::Error()) == Kind::Interrupted) continue;
        // Nothing more waiting, the peer closed, or an error: the next send
        // or receive meets the last two and reports them.
        return total;
    }
    return total;
}

}  // namespace TcpSocket
