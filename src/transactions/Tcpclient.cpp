#include "transactions/Tcpclient.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/widgets/MessageBox.h"
#include "platform/net/TcpConnectDiagnosis.h"
#include "platform/net/TcpSocket.h"
#include "platform/system/Ticks.h"
#include "transactions/Pdu.h"

// Every Modbus TCP frame starts with the seven-byte header; the protocol
// data unit (function code onwards) follows it:
//
//   | transaction id | protocol id | length | unit | function | data ... |
//   |   2 bytes      |   2 bytes   | 2 bytes|  1   |    1     |          |
//                                    \__ counts unit + PDU ____________/
namespace {
constexpr std::size_t HeaderLength = 7;
constexpr std::size_t LengthFieldEnd = 6;  // the length field counts from here
constexpr std::size_t UnitOffset = 6;
constexpr std::size_t FunctionOffset = 7;
constexpr std::uint8_t ExceptionFlag = 0x80;
// Exception answer: header, function + 0x80, exception code.
constexpr std::size_t ExceptionFrameLength = HeaderLength + Pdu::ExceptionAnswerLength;
constexpr std::size_t WriteFrameLength = HeaderLength + Pdu::WriteAnswerLength;
constexpr std::size_t ReadDataOffset = HeaderLength + 2;  // function, byte count
constexpr std::uint16_t MaxRegisters = 127;
// Late answers and leftovers read away before a request: far more than a
// slave that merely answered late leaves behind.
constexpr std::size_t DiscardLimitBytes = 64 * 1024;

std::uint16_t TransactionId(const std::uint8_t* frame)
{
    return static_cast<std::uint16_t>((frame[0] << 8) | frame[1]);
}
}  // namespace

TCPClient::~TCPClient() { Close(); }

void TCPClient::Fail(const char* message)
{
    ShowMessageBox(message);
    Close();
}

bool TCPClient::Open(const char* host, const char* port, std::uint32_t timeoutMs)
{
    Close();
    // A receive time-out of 0 means "never give up" to the socket layer; a
    // poller waiting forever could never be stopped, so 0 is taken as the
    // shortest wait there is, as the serial link does.
    TimeoutMs = std::max<std::uint32_t>(timeoutMs, 1);

    // The handshake has as long as an answer would: an address that
    // swallows it must not hold Connect for minutes.
    TcpSocket::ConnectFailure failure;
    const char* message = nullptr;
    switch (TcpSocket::Connect(host, port, TimeoutMs, Socket, failure)) {
    case TcpSocket::ConnectResult::Connected:
        break;
    case TcpSocket::ConnectResult::ResolveFailed:
        message = "Socket connect getaddrinfo failed";
        break;
    case TcpSocket::ConnectResult::SocketFailed:
        message = "Socket connect failed";
        break;
    case TcpSocket::ConnectResult::NoneConnected:
        message = "Unable to connect to server";
        break;
    }
    // Why goes under the box's details; the box says what it always said.
    if (message != nullptr) {
        ShowMessageBox(message, ErrorBoxTitle, DescribeTcpConnectFailure(host, port, TimeoutMs, failure));
        return false;
    }

    if (!TcpSocket::SetReceiveTimeout(Socket, TimeoutMs)) {
        std::printf("setsockopt() failed with error code %d\n", TcpSocket::LastError());
        std::fflush(stdout);
        Fail("setsockopt() failed");
        return false;
    }
    return true;
}

void TCPClient::Close()
{
    TcpSocket::Close(Socket);
    Socket = TcpSocket::Invalid;
    // A new connection brings no late answers of this one.
    Ids.Reset();
}

bool TCPClient::Send(const std::uint8_t* bytes, std::uint16_t length)
{
    if (Socket == TcpSocket::Invalid) {
        ShowMessageBox("Socket not connected !");
        return false;
    }
    // Whatever is still waiting now is an answer that came too late for
    // the transaction that asked for it; left there it would be taken for
    // the answer to this request. A peer that streams without end is read
    // away only so far: what it sends later is sorted out by Receive.
    TcpSocket::DiscardPending(Socket, DiscardLimitBytes, TimeoutMs);

    switch (TcpSocket::SendAll(Socket, bytes, length)) {
    case TcpSocket::Io::Done:
        return true;
    case TcpSocket::Io::TimedOut:
        ShowMessageBox("write socket timedout");
        return false;
    default:
        Fail("write socket failed");
        return false;
    }
}

std::uint8_t TCPClient::Receive(std::uint16_t maxLength, std::uint16_t& received)
{
    received = 0;
    if (Socket == TcpSocket::Invalid) {
        ShowMessageBox("Socket not connected !");
        return 1;
    }

    // TCP keeps no message boundaries: one answer may come in several
    // pieces, and one receive may end anywhere in it or run on into the
    // next. Frames are cut by their header's length field, all within one
    // deadline for the whole answer. A frame that carries the transaction
    // identifier of an earlier request that timed out is that request's
    // answer come too late: it is dropped, also the part of it still to
    // come (skip), and the wait goes on. Any other frame is taken as the
    // answer, also from a gateway that does not echo the identifier (and
    // answers with 0, or always the same number). Bytes past the end of
    // the answer are dropped, as leftovers are before each request; an
    // answer longer than maxLength is cut there.
    const std::size_t limit = std::min<std::size_t>(maxLength, sizeof RxBuffer);
    std::size_t have = 0;
    std::size_t skip = 0;
    const std::uint32_t started = TickCountMs();
    for (;;) {
        if (skip == 0 && have >= HeaderLength) {
            const std::size_t following = (std::size_t{RxBuffer[4]} << 8) | RxBuffer[5];
            const std::size_t frame = std::max(HeaderLength, LengthFieldEnd + following);
            if (!IsAwaitedAnswer(RxBuffer, have)) {
                // Answered now, however late: the number may be taken again.
                Ids.Answered(TransactionId(RxBuffer));
                const std::size_t dropped = std::min(frame, have);
                std::memmove(RxBuffer, RxBuffer + dropped, have - dropped);
                have -= dropped;
                skip = frame - dropped;
                continue;
            }
            if (have >= std::min(frame, limit)) {
                received = static_cast<std::uint16_t>(std::min(frame, limit));
                return 0;
            }
        }

        const std::uint32_t elapsed = TickCountMs() - started;
        if (elapsed >= TimeoutMs) break;
        const TcpSocket::Io ready = TcpSocket::WaitReadable(Socket, TimeoutMs - elapsed);
        if (ready == TcpSocket::Io::TimedOut) break;
        if (ready == TcpSocket::Io::Failed) {
            Fail("Read socket recv failed");
            return 1;
        }

        std::size_t got = 0;
        switch (TcpSocket::ReceiveSome(Socket, RxBuffer + have, sizeof RxBuffer - have, got)) {
        case TcpSocket::Io::Done:
            break;
        case TcpSocket::Io::TimedOut:
            continue;
        case TcpSocket::Io::Closed:
            // Also when part of an answer came first: the rest never will.
            received = AnswerSoFar(have, limit);
            Fail("Connection closed by server !");
            return 1;
        case TcpSocket::Io::Failed:
            received = AnswerSoFar(have, limit);
            Fail("Read socket recv failed");
            return 1;
        }
        const std::size_t skipped = std::min(skip, got);
        std::memmove(RxBuffer + have, RxBuffer + have + skipped, got - skipped);
        skip -= skipped;
        have += got - skipped;
    }
    // Time is up: what came of this request's answer is judged as it is.
    received = AnswerSoFar(have, limit);
    return received > 0 ? 0 : 255;
}

std::uint16_t TCPClient::AnswerSoFar(std::size_t have, std::size_t limit) const
{
    return IsAwaitedAnswer(RxBuffer, have) ? static_cast<std::uint16_t>(std::min(have, limit)) : 0;
}

bool TCPClient::IsAwaitedAnswer(const std::uint8_t* frame, std::size_t length) const
{
    return length < 2 || !Ids.IsLate(TransactionId(frame));
}

void TCPClient::PutReadHeader(std::uint8_t slave)
{
    // Protocol 0, six bytes follow (unit, function, address, quantity); the
    // transaction identifier is put in when the request goes out.
    const std::uint8_t header[HeaderLength] = {0, 0, 0, 0, 0, 6, slave};
    std::copy(header, header + HeaderLength, TxBuffer);
}

void TCPClient::PutWriteHeader(const WriteRequest& request, std::uint8_t slave)
{
    // The write editor counted the length; the protocol and length fields
    // go out as it made them. Its number for the request does not: the
    // transaction identifier is put in when the request goes out.
    TxBuffer[2] = request.ProtocolId[0];
    TxBuffer[3] = request.ProtocolId[1];
    TxBuffer[4] = request.FollowingLength[0];
    TxBuffer[5] = request.FollowingLength[1];
    TxBuffer[UnitOffset] = slave;
}

ResultCode TCPClient::Exchange(std::size_t pduLength, std::uint32_t expected,
                               const CountCheck& countMatches)
{
    // Reads and writes are numbered from one counter: were a write to go
    // out under the number of a read that timed out, that read's late
    // answer would be taken for the write's, and the write's own echo
    // for the next read's answer. The log shows the number that was sent.
    const std::uint16_t id = Ids.Next();
    TxBuffer[0] = static_cast<std::uint8_t>(id >> 8);
    TxBuffer[1] = static_cast<std::uint8_t>(id);
    const std::size_t frameLength = HeaderLength + pduLength;
    LastRequest.assign(TxBuffer, TxBuffer + frameLength);
    LastResponse.clear();

    if (!Send(TxBuffer, static_cast<std::uint16_t>(frameLength)))
        return Result::TcpConnectionError;

    std::uint16_t received = 0;
    const std::uint8_t status =
        Receive(static_cast<std::uint16_t>(std::min<std::uint32_t>(expected, 0xFFFF)), received);
    // No answer in time: one may still come, and must not be taken for a
    // later request's.
    if (status == 255) Ids.TimedOut(id);
    LastResponse.assign(RxBuffer, RxBuffer + received);
    if (status == 1) return Result::TcpConnectionError;
    if (received == 0) return Result::TimeOut;

    const std::uint8_t function = TxBuffer[FunctionOffset];
    if (received != expected) {
        if (received == ExceptionFrameLength &&
            RxBuffer[FunctionOffset] == static_cast<std::uint8_t>(function + ExceptionFlag))
            return Pdu::ExceptionResult(RxBuffer[FunctionOffset + 1]);
        return Result::IllegalResponse;
    }
    if (RxBuffer[UnitOffset] != TxBuffer[UnitOffset]) return Result::WrongSlaveAddress;
    if (RxBuffer[FunctionOffset] != function) return Result::WrongFunction;
    if (!countMatches(RxBuffer + FunctionOffset)) return Result::WrongCount;
    return Result::Success;
}

ResultCode TCPClient::ReadRegisters(std::uint8_t function, std::uint8_t slave, std::uint16_t start,
                                    std::uint16_t quantity)
{
    std::uint16_t address = 0;
    if ((function != 3 && function != 4) || slave == 0 || quantity == 0 ||
        quantity > MaxRegisters || !Pdu::WireAddress(start, address))
        return Result::WrongParameters;
    return Read(function, slave, address, quantity, Pdu::RegisterByteCount(quantity));
}

ResultCode TCPClient::ReadBits(std::uint8_t function, std::uint8_t slave, std::uint16_t start,
                               std::uint16_t quantity)
{
    std::uint16_t address = 0;
    if ((function != 1 && function != 2) || slave == 0 || quantity == 0 ||
        !Pdu::WireAddress(start, address))
        return Result::WrongParameters;
    return Read(function, slave, address, quantity, Pdu::BitByteCount(quantity));
}

ResultCode TCPClient::Read(std::uint8_t function, std::uint8_t slave, std::uint16_t address,
                           std::uint16_t quantity, std::uint32_t byteCount)
{
    PutReadHeader(slave);
    const std::size_t pduLength =
        Pdu::BuildRead(TxBuffer + FunctionOffset, function, address, quantity);
    // The answer's data start right after its byte count, at offset 9.
    return Exchange(pduLength, ReadDataOffset + byteCount, [byteCount](const std::uint8_t* pdu) {
        return Pdu::ReadCountMatches(pdu, byteCount);
    });
}

ResultCode TCPClient::WriteSingle(std::uint8_t function, std::uint8_t slave, std::uint16_t start,
                                  const WriteRequest& request, const std::uint8_t value[2])
{
    std::uint16_t address = 0;
    if ((function != 5 && function != 6) || slave == 0 || !Pdu::WireAddress(start, address))
        return Result::WrongParameters;
    PutWriteHeader(request, slave);
    const std::uint8_t sent[2] = {value[0], value[1]};
    const std::size_t pduLength =
        Pdu::BuildWriteSingle(TxBuffer + FunctionOffset, function, address, sent);
    return Exchange(pduLength, WriteFrameLength, [sent](const std::uint8_t* pdu) {
        return Pdu::SingleEchoMatches(pdu, sent);
    });
}

ResultCode TCPClient::WriteMultipleCoils(std::uint8_t function, std::uint8_t slave,
                                         std::uint16_t start, const WriteRequest& request,
                                         const std::uint8_t* data, std::uint8_t byteCount,
                                         std::uint16_t coilCount)
{
    std::uint16_t address = 0;
    if (function != 15 || slave == 0 || byteCount == 0 || coilCount > Pdu::MaxWriteCoils ||
        !Pdu::WireAddress(start, address))
        return Result::WrongParameters;
    return WriteMultiple(function, slave, address, request, coilCount, data, byteCount);
}

ResultCode TCPClient::WriteMultipleRegisters(std::uint8_t function, std::uint8_t slave,
                                             std::uint16_t start, const WriteRequest& request,
                                             const std::uint8_t* data, std::uint8_t registerCount)
{
    std::uint16_t address = 0;
    if (function != 16 || slave == 0 || registerCount == 0 ||
        registerCount > Pdu::MaxWriteRegisters || !Pdu::WireAddress(start, address))
        return Result::WrongParameters;
    return WriteMultiple(function, slave, address, request, registerCount, data,
                         static_cast<std::uint8_t>(2 * registerCount));
}

ResultCode TCPClient::WriteMultiple(std::uint8_t function, std::uint8_t slave,
                                    std::uint16_t address, const WriteRequest& request,
                                    std::uint16_t quantity, const std::uint8_t* data,
                                    std::uint8_t byteCount)
{
    PutWriteHeader(request, slave);
    const std::size_t pduLength = Pdu::BuildWriteMultiple(TxBuffer + FunctionOffset, function,
                                                          address, quantity, data, byteCount);
    return Exchange(pduLength, WriteFrameLength, [quantity](const std::uint8_t* pdu) {
        return Pdu::QuantityEchoMatches(pdu, quantity);
    });
}
