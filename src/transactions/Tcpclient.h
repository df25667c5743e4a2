#pragma once
// The Modbus TCP link: one client connection, the buffers a request is
// built and an answer received in, and the five request/answer
// transactions the TCP poller runs over it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/net/TcpSocket.h"
#include "transactions/ResultCode.h"
#include "transactions/TcpTransactionIds.h"
#include "transactions/WriteRequest.h"

class TCPClient {
public:
    TcpSocket::Handle Socket = TcpSocket::Invalid;  // Invalid (-1): not connected
    std::uint8_t TxBuffer[1024] = {};
    std::uint8_t RxBuffer[1024] = {};
    // Exact copies of the last request sent and of the answer bytes read.
    std::vector<std::uint8_t> LastRequest;
    std::vector<std::uint8_t> LastResponse;

    TCPClient() = default;
    ~TCPClient();
    TCPClient(const TCPClient&) = delete;
    TCPClient& operator=(const TCPClient&) = delete;

    // Connects to host:port (port is a service name or number, passed on
    // unconverted) and sets the answer time-out. A time-out of 0 waits the
    // shortest time (1 ms), never forever; the handshake gets the same
    // time. Shows the error box, with the reason as its detail, and returns
    // false when no connection could be made.
    bool Open(const char* host, const char* port, std::uint32_t timeoutMs);
    // Sends one request after throwing away anything still waiting on the
    // connection. False (error box shown) when it could not be sent.
    bool Send(const std::uint8_t* bytes, std::uint16_t length);
    // Reads one answer into RxBuffer. Status 0: data arrived (received
    // says how many bytes); 1: the link failed or was closed; 255: nothing
    // within the time-out.
    std::uint8_t Receive(std::uint16_t maxLength, std::uint16_t& received);
    void Close();

    std::uint8_t* ReceiveBuffer() { return RxBuffer; }

    // Start addresses are 1-based; start 0 is refused (WrongParameters).
    // Every request goes out under the connection's next transaction
    // identifier, also a write: the number the write editor gave it is
    // not sent (see TcpTransactionIds).
    ResultCode ReadRegisters(std::uint8_t function, std::uint8_t slave, std::uint16_t start,
                             std::uint16_t quantity);
    ResultCode ReadBits(std::uint8_t function, std::uint8_t slave, std::uint16_t start,
                        std::uint16_t quantity);
    ResultCode WriteSingle(std::uint8_t function, std::uint8_t slave, std::uint16_t start,
                           const WriteRequest& request, const std::uint8_t value[2]);
    ResultCode WriteMultipleCoils(std::uint8_t function, std::uint8_t slave, std::uint16_t start,
                                  const WriteRequest& request, const std::uint8_t* data,
                                  std::uint8_t byteCount, std::uint16_t coilCount);
    ResultCode WriteMultipleRegisters(std::uint8_t function, std::uint8_t slave,
                                      std::uint16_t start, const WriteRequest& request,
                                      const std::uint8_t* data, std::uint8_t registerCount);

    std::uint32_t AnswerTimeoutMs() const { return TimeoutMs; }

private:
    using CountCheck = std::function<bool(const std::uint8_t* pdu)>;
    void PutReadHeader(std::uint8_t slave);
    void PutWriteHeader(const WriteRequest& request, std::uint8_t slave);
    // Numbers the request built in TxBuffer, sends it and judges its answer.
    ResultCode Read(std::uint8_t function, std::uint8_t slave, std::uint16_t address,
                    std::uint16_t quantity, std::uint32_t byteCount);
    ResultCode WriteMultiple(std::uint8_t function, std::uint8_t slave, std::uint16_t address,
                             const WriteRequest& request, std::uint16_t quantity,
                             const std::uint8_t* data, std::uint8_t byteCount);
    ResultCode Exchange(std::size_t pduLength, std::uint32_t expected,
                        const CountCheck& countMatches);
    void Fail(const char* message);
    // Whether a frame (or its first bytes) may be the answer being waited
    // for: any frame but the late answer of an earlier request that is
    // still unanswered.
    bool IsAwaitedAnswer(const std::uint8_t* frame, std::size_t length) const;
    // How much of the first `have` bytes in RxBuffer to hand over when
    // the receive ends before a whole answer: none if they are not ours.
    std::uint16_t AnswerSoFar(std::size_t have, std::size_t limit) const;

    std::uint32_t TimeoutMs = 1;
    TcpTransactionIds Ids;
};
