#pragma once
// FakeTcpPeer: a scripted TCP server on 127.0.0.1 for the faults a real
// Modbus slave does not make: closing at once, staying silent, answering in
// pieces, with garbage or too late. It accepts one connection and runs its
// script on it, step by step, on its own thread.
//
//   using P = FakeTcpPeer;
//   FakeTcpPeer peer({P::ReadRequest(), P::Send({0, 1, 0, 0}), P::Pause(50),
//                     P::Send({0, 5, 1, 3, 2, 0, 7})});
//   client.Open("127.0.0.1", peer.PortText().c_str(), 1000);
//
// After the last step the connection stays open and silent until the peer
// is destroyed (unless the script closed it).
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSockets.h"

class FakeTcpPeer {
public:
    struct Step {
        enum class Kind { ReadRequest, Send, Reply, Pause, Close, WaitForRelease };
        Kind What;
        std::vector<std::uint8_t> Bytes;
        int Ms = 0;
    };
    // Reads one whole Modbus TCP request (header, then as many bytes as its
    // length field says) and keeps it for Requests().
    static Step ReadRequest() { return {Step::Kind::ReadRequest, {}, 0}; }
    // Sends the bytes as one segment (Nagle is off).
    static Step Send(std::vector<std::uint8_t> bytes) { return {Step::Kind::Send, std::move(bytes), 0}; }
    // Sends the bytes as the answer to the last request read: their first
    // two bytes become that request's transaction identifier.
    static Step Reply(std::vector<std::uint8_t> bytes) { return {Step::Kind::Reply, std::move(bytes), 0}; }
    static Step Pause(int ms) { return {Step::Kind::Pause, {}, ms}; }
    static Step Close() { return {Step::Kind::Close, {}, 0}; }
    // Waits until the test calls Release().
    static Step WaitForRelease() { return {Step::Kind::WaitForRelease, {}, 0}; }

    explicit FakeTcpPeer(std::vector<Step> script);
    ~FakeTcpPeer();
    FakeTcpPeer(const FakeTcpPeer&) = delete;
    FakeTcpPeer& operator=(const FakeTcpPeer&) = delete;

    std::uint16_t Port() const { return ListenPort; }
    std::string PortText() const { return std::to_string(ListenPort); }

    void Release();
    // Waits (up to limitMs) until `count` steps of the script are done.
    bool WaitForSteps(std::size_t count, int limitMs = 10000);
    // The requests read so far, in order.
    std::vector<std::vector<std::uint8_t>> Requests() const;

    // A port on 127.0.0.1 with nobody listening: connecting is refused.
    static std::uint16_t UnusedPort();

private:
    void Run();
    bool ReadExactly(TestSockets::Socket s, std::uint8_t* into, std::size_t count);
    bool WaitReadable(TestSockets::Socket s);

    std::vector<Step> Script;
    TestSockets::Socket Listener = TestSockets::None;
    std::uint16_t ListenPort = 0;
    std::thread Worker;

    mutable std::mutex Lock;
    std::condition_variable Changed;
    std::size_t StepsDone = 0;
    bool Released = false;
    bool Stopping = false;
    std::vector<std::vector<std::uint8_t>> Received;
};

// A port on 127.0.0.1 that never answers a connection attempt, as an
// address that swallows the handshake does: it listens with no room for
// waiting connections and the room is already taken, so the system drops
// every further handshake unanswered. The port stays so while the object
// lives.
class UnansweredTcpPort {
public:
    UnansweredTcpPort();
    ~UnansweredTcpPort();
    UnansweredTcpPort(const UnansweredTcpPort&) = delete;
    UnansweredTcpPort& operator=(const UnansweredTcpPort&) = delete;

    // False when the room could not be filled (the system answered anyway).
    bool Ready() const { return Filled; }
    std::uint16_t Port() const { return ListenPort; }
    std::string PortText() const { return std::to_string(ListenPort); }

private:
    TestSockets::Socket Listener = TestSockets::None;
    std::vector<TestSockets::Socket> Fillers;
    std::uint16_t ListenPort = 0;
    bool Filled = false;
};
