#include "support/FakeTcpPeer.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "support/TestSockets.h"

namespace {
// How often a waiting peer looks whether it is being destroyed.
constexpr int WakeMs = 10;

TestSockets::Socket ListenOnLoopback(std::uint16_t& port, bool listening)
{
    const TestSockets::Socket s = TestSockets::BindLoopback(port, listening);
    if (s == TestSockets::None) throw std::runtime_error("FakeTcpPeer: cannot listen on 127.0.0.1");
    return s;
}
}  // namespace

FakeTcpPeer::FakeTcpPeer(std::vector<Step> script) : Script(std::move(script))
{
    Listener = ListenOnLoopback(ListenPort, true);
    Worker = std::thread([this] { Run(); });
}

FakeTcpPeer::~FakeTcpPeer()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
    }
    Changed.notify_all();
    Worker.join();
    TestSockets::Close(Listener);
}

std::uint16_t FakeTcpPeer::UnusedPort()
{
    // Bound but never listening: the port stays ours (so nobody else takes
    // it) only while the socket is open; closing it right away leaves a
    // port that refuses connections.
    std::uint16_t port = 0;
    TestSockets::Close(ListenOnLoopback(port, false));
    return port;
}

void FakeTcpPeer::Release()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Released = true;
    }
    Changed.notify_all();
}

bool FakeTcpPeer::WaitForSteps(std::size_t count, int limitMs)
{
    std::unique_lock<std::mutex> guard(Lock);
    return Changed.wait_for(guard, std::chrono::milliseconds(limitMs),
                            [&] { return StepsDone >= count; });
}

std::vector<std::vector<std::uint8_t>> FakeTcpPeer::Requests() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Received;
}

// Waits for the socket to become readable; false when the peer is being
// destroyed.
bool FakeTcpPeer::WaitReadable(TestSockets::Socket s)
{
    while (!TestSockets::WaitReadable(s, WakeMs)) {
        std::lock_guard<std::mutex> guard(Lock);
        if (Stopping) return false;
    }
    std::lock_guard<std::mutex> guard(Lock);
    return !Stopping;
}

bool FakeTcpPeer::ReadExactly(TestSockets::Socket s, std::uint8_t* into, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        if (!WaitReadable(s)) return false;
        const long n = TestSockets::Receive(s, into + done, count - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void FakeTcpPeer::Run()
{
    if (!WaitReadable(Listener)) return;
    TestSockets::Socket connection = TestSockets::Accept(Listener);
    if (connection == TestSockets::None) return;

    for (const Step& step : Script) {
        bool ok = true;
        switch (step.What) {
        case Step::Kind::ReadRequest: {
            std::vector<std::uint8_t> request(7);
            ok = ReadExactly(connection, request.data(), 7);
            if (ok) {
                const std::size_t following = (std::size_t{request[4]} << 8) | request[5];
                const std::size_t rest = following > 1 ? following - 1 : 0;
                request.resize(7 + rest);
                ok = ReadExactly(connection, request.data() + 7, rest);
            }
            if (ok) {
                std::lock_guard<std::mutex> guard(Lock);
                Received.push_back(std::move(request));
            }
            break;
        }
        case Step::Kind::Send:
        case Step::Kind::Reply: {
            std::vector<std::uint8_t> bytes = step.Bytes;
            if (step.What == Step::Kind::Reply && bytes.size() >= 2) {
                std::lock_guard<std::mutex> guard(Lock);
                if (!Received.empty()) std::copy_n(Received.back().begin(), 2, bytes.begin());
            }
            ok = TestSockets::Send(connection, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
            break;
        }
        case Step::Kind::Pause: {
            std::unique_lock<std::mutex> guard(Lock);
            Changed.wait_for(guard, std::chrono::milliseconds(step.Ms), [&] { return Stopping; });
            ok = !Stopping;
            break;
        }
        case Step::Kind::Close:
            TestSockets::Close(connection);
            connection = TestSockets::None;
            break;
        case Step::Kind::WaitForRelease: {
            std::unique_lock<std::mutex> guard(Lock);
            Changed.wait(guard, [&] { return Released || Stopping; });
            Released = false;
            ok = !Stopping;
            break;
        }
        }
        if (!ok) break;
        {
            std::lock_guard<std::mutex> guard(Lock);
            ++StepsDone;
        }
        Changed.notify_all();
        if (connection == TestSockets::None) break;
    }

    if (connection != TestSockets::None) {
        // Stay connected and silent until the test is done with us.
        std::unique_lock<std::mutex> guard(Lock);
        Changed.wait(guard, [&] { return Stopping; });
        guard.unlock();
        TestSockets::Close(connection);
    }
}
