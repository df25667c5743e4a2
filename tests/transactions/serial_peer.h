#pragma once
// A SerialPort opened on a pty whose other side the test plays: it sees
// the exact request bytes and answers with whatever bytes, in whatever
// pieces, the case needs.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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
    // Request holds what the peer read.
    ResultCode Exchange(const std::function<ResultCode()>& transaction, std::size_t requestLength,
                        const std::vector<AnswerPiece>& answer)
    {
        std::thread peer([&] {
            Request = Peer.Read(requestLength, 5000);
            if (Request.size() != requestLength) return;
            for (const AnswerPiece& piece : answer) {
                if (piece.PauseMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(piece.PauseMs));
                Peer.Write(piece.Bytes);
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
};
