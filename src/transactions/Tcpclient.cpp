#include "transactions/Tcpclient.h"

#include <algorithm>
#include <cstdio>

#include "platform/MessageBox.h"
#include "platform/TcpSocket.h"
#include "platform/Ticks.h"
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
constexpr std::uint16_t MaxCoils = 2040;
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

    switch (TcpSocket::Connect(host, port, Socket)) {
    case TcpSocket::ConnectResult::Connected:
        break;
    case TcpSocket::ConnectResult::ResolveFailed:
        ShowMessageBox("Socket connect getaddrinfo failed");
        return false;
    case TcpSocket::ConnectResult::SocketFailed:
        ShowMessageBox("Socket connect failed");
        return false;
    case TcpSocket::ConnectResult::NoneConnected:
        ShowMessageBox("Unable to connect to server");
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
}

bool TCPClient::Send(const std::uint8_t* bytes, std::uint16_t length)
{
    if (Socket == TcpSocket::Invalid) {
        ShowMessageBox("Socket not connected !");
        return false;
    }
    // Whatever is still waiting now is an answer that came too late for
    // the transaction that asked for it; left there it would be taken for
    // the answer to this request.
    TcpSocket::DiscardPending(Socket);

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
    // pieces, and one receive may end anywhere in it. Gather until the
    // header is in, then until its length field is satisfied, all within
    // one deadline for the whole answer. The limit keeps an absurd length
    // field from overrunning the buffer. Each receive asks for all the room
    // left, so a whole answer usually takes one call; bytes past the
    // announced end are dropped here, as leftovers are before each request.
    const std::size_t limit = std::min<std::size_t>(maxLength, sizeof RxBuffer);
    std::size_t wanted = limit;  // until the header says how long the answer is
    std::size_t have = 0;
    const std::uint32_t started = TickCountMs();
    while (have < wanted) {
        const std::uint32_t elapsed = TickCountMs() - started;
        if (elapsed >= TimeoutMs) break;
        const TcpSocket::Io ready = TcpSocket::WaitReadable(Socket, TimeoutMs - elapsed);
        if (ready == TcpSocket::Io::TimedOut) break;
        if (ready == TcpSocket::Io::Failed) {
            Fail("Read socket recv failed");
            return 1;
        }

        std::size_t got = 0;
        switch (TcpSocket::ReceiveSome(Socket, RxBuffer + have, limit - have, got)) {
        case TcpSocket::Io::Done:
            break;
        case TcpSocket::Io::TimedOut:
            continue;
        case TcpSocket::Io::Closed:
            // Also when part of an answer came first: the rest never will.
            received = static_cast<std::uint16_t>(have);
            Fail("Connection closed by server !");
            return 1;
        case TcpSocket::Io::Failed:
            received = static_cast<std::uint16_t>(have);
            Fail("Read socket recv failed");
            return 1;
        }
        have += got;
        if (have >= HeaderLength) {
            const std::size_t following = (std::size_t{RxBuffer[4]} << 8) | RxBuffer[5];
            wanted = std::min(std::max(HeaderLength, LengthFieldEnd + following), limit);
        }
    }
    received = static_cast<std::uint16_t>(std::min(have, wanted));
    return received > 0 ? 0 : 255;
}

void TCPClient::PutReadHeader(std::uint8_t slave)
{
    // Reads always carry transaction 1 and six following bytes (unit,
    // function, address, quantity).
    const std::uint8_t header[HeaderLength] = {0, 1, 0, 0, 0, 6, slave};
    std::copy(header, header + HeaderLength, TxBuffer);
}

void TCPClient::PutWriteHeader(const WriteRequest& request, std::uint8_t slave)
{
    // The write editor numbered the request and counted its length; those
    // six bytes go out as it made them.
    TxBuffer[0] = request.TransactionId[0];
    TxBuffer[1] = request.TransactionId[1];
    TxBuffer[2] = request.ProtocolId[0];
    TxBuffer[3] = request.ProtocolId[1];
    TxBuffer[4] = request.FollowingLength[0];
    TxBuffer[5] = request.FollowingLength[1];
    TxBuffer[UnitOffset] = slave;
}

ResultCode TCPClient::Exchange(std::size_t pduLength, std::uint32_t expected,
                               const CountCheck& countMatches)
{
    const std::size_t frameLength = HeaderLength + pduLength;
    LastRequest.assign(TxBuffer, TxBuffer + frameLength);
    LastResponse.clear();

    if (!Send(TxBuffer, static_cast<std::uint16_t>(frameLength)))
        return Result::TcpConnectionError;

    std::uint16_t received = 0;
    const std::uint8_t status =
        Receive(static_cast<std::uint16_t>(std::min<std::uint32_t>(expected, 0xFFFF)), received);
    LastResponse.assign(RxBuffer, RxBuffer + received);
    if (status == 1) return Result::TcpConnectionError;
    if (received == 0) return Result::TimeOut;

    const std::uint8_t function = TxBuffer[FunctionOffset];
    if (received != expected) {
        if (received == ExceptionFrameLength &&
            RxBuffer[FunctionOffset] == static_cast<std::uint8_t>(function + ExceptionFlag))
            return RxBuffer[FunctionOffset + 1];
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
    if (function != 15 || slave == 0 || byteCount == 0 || coilCount > MaxCoils ||
        !Pdu::WireAddress(start, address))
        return Result::WrongParameters;
    return WriteMultiple(function, slave, address, request, coilCount, data, byteCount);
}

ResultCode TCPClient::WriteMultipleRegisters(std::uint8_t function, std::uint8_t slave,
                                             std::uint16_t start, const WriteRequest& request,
                                             const std::uint8_t* data, std::uint8_t registerCount)
{
    std::uint16_t address = 0;
    if (function != 16 || slave == 0 || registerCount == 0 || registerCount > MaxRegisters ||
        !Pdu::WireAddress(start, address))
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
