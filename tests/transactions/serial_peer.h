#pragma once
// A SerialPort opened on a pty whose other side the test plays: it sees
// the exact request bytes and answers with whatever bytes, in whatever
// pieces, the case needs.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/PtyPair.h"
#include "transactions/Serial.h"

// Bytes the peer sends after it has read the request, and the pause
// before each piece.
struct AnswerPiece {
    std::vector<std::uint8_t> Bytes;
    int PauseMs = 0;
};

class SerialPeerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Peer.Ready());
        Port.PortPath = SerialDevicePath(Peer.Path());
        Port.BaudRateBps = 115200;
        Port.TimeoutMs = 300;
        Port.Open();
        ASSERT_TRUE(Port.IsOpen);
    }
    void TearDown() override { Port.Close(); }

    // Runs one transaction while the peer reads a request of requestLength
    // bytes and then sends the pieces. Returns the transaction's result;
    // Request holds what the peer read, LatePieces the pauses between
    // pieces that really lasted the link's quiet time (less the 1 ms its
    // clock may miss) although a shorter one was meant: a thread on a busy
    // machine sleeps as long as it is kept waiting.
    ResultCode Exchange(const std::function<ResultCode()>& transaction, std::size_t requestLength,
                        const std::vector<AnswerPiece>& answer)
    {
        LatePieces.clear();
        const double quietMs = Port.QuietMs() - 1.0;
        std::thread peer([&] {
            Request = Peer.Read(requestLength, 5000);
            if (Request.size() != requestLength) return;
            std::chrono::steady_clock::time_point last{};
            for (std::size_t i = 0; i < answer.size(); ++i) {
                const AnswerPiece& piece = answer[i];
                if (piece.PauseMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(piece.PauseMs));
                const auto now = std::chrono::steady_clock::now();
                const double pauseMs = std::chrono::duration<double, std::milli>(now - last).count();
                if (i > 0 && pauseMs >= quietMs && piece.PauseMs < quietMs) {
                    LatePieces.push_back("a pause of " + std::to_string(pauseMs) + " ms before piece " +
                                         std::to_string(i) + " where " + std::to_string(piece.PauseMs) +
                                         " ms was meant");
                }
                Peer.Write(piece.Bytes);
                last = now;
            }
        });
        const ResultCode result = transaction();
        peer.join();
        return result;
    }

    ResultCode Exchange(const std::function<ResultCode()>& transaction, std::size_t requestLength,
                        const std::vector<std::uint8_t>& answer)
    {
        return Exchange(transaction, requestLength, std::vector<AnswerPiece>{{answer, 0}});
    }

    PtyPeer Peer;
    SerialPort Port;
    std::vector<std::uint8_t> Request;
    std::vector<std::string> LatePieces;
};
