#include "transactions/Serial.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "platform/widgets/MessageBox.h"
#include "platform/system/Ticks.h"
#include "transactions/Crc.h"
#include "transactions/Pdu.h"

namespace {

constexpr std::uint32_t BaudRates[] = {300,   600,   1200,  2400,   4800,   9600,  14400,
                                       19200, 38400, 57600, 115200, 128000, 256000};
constexpr std::uint32_t DefaultBaudRate = 9600;

// An RTU frame is the slave address, the PDU and two CRC bytes.
constexpr std::size_t AddressLength = 1;
constexpr std::size_t CrcLength = 2;
constexpr std::uint32_t FrameOverhead = AddressLength + CrcLength;
// slave | function | byte count: enough of a read answer to know its length.
constexpr std::uint32_t ReadHeaderLength = 3;
constexpr std::uint32_t ExceptionFrameLength = FrameOverhead + Pdu::ExceptionAnswerLength;
constexpr std::uint32_t WriteFrameLength = FrameOverhead + Pdu::WriteAnswerLength;
constexpr std::uint8_t ExceptionFlag = 0x80;

// Short of 3.5 character times, a driver may still be handing over the
// rest of an answer that left the slave in one piece: USB serial adapters
// deliver in chunks up to 16 ms apart, and a busy machine adds its own
// delays. Only broken or short answers wait this long; a whole one ends as
// soon as it is in.
constexpr std::uint32_t DriverLatencyMs = 50;

bool IsReadFunction(std::uint8_t function) { return function >= 1 && function <= 4; }

std::uint32_t SaturatingSum(std::initializer_list<std::uint32_t> parts)
{
    std::uint64_t sum = 0;
    for (std::uint32_t part : parts) sum += part;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, UINT32_MAX));
}

// | slave | fc | byte count | data ... | crc crc |
std::uint32_t ReadFrameLength(std::uint32_t byteCount) { return FrameOverhead + 2u + byteCount; }

}  // namespace

SerialPort::SerialPort()
{
    std::memcpy(CrcHighTable, Crc::HighTable, sizeof CrcHighTable);
    std::memcpy(CrcLowTable, Crc::LowTable, sizeof CrcLowTable);
}

void SerialPort::SetBaudRate(std::uint8_t index)
{
    BaudRateBps = index < std::size(BaudRates) ? BaudRates[index] : DefaultBaudRate;
}

void SerialPort::SetParity(std::uint8_t index) { ParityCode = index < 3 ? index : 0; }

void SerialPort::SetStopBits(std::uint8_t index) { StopBitsCode = index < 3 ? index : 0; }

void SerialPort::Open()
{
    SerialLineSettings settings;
    settings.BaudRateBps = BaudRateBps;
    settings.Parity = ParityCode;
    settings.StopBits = StopBitsCode;
    settings.DataBits = DataBits;
    settings.FlowControl = FlowControl;
    IsOpen = Device.Open(PortPath, settings);
    // The reason goes under the box's details; the box says what it always said.
    if (!IsOpen) {
        ShowMessageBox(" The selected port is not available", ErrorBoxTitle,
                       DescribeSerialOpenFailure(PortPath, Device.LastOpenFailure()));
    }
}

void SerialPort::Close()
{
    Device.Close();
    IsOpen = false;
}

std::uint32_t SerialPort::TransmissionMs(std::size_t bytes) const
{
    const std::uint32_t baud = BaudRateBps != 0 ? BaudRateBps : DefaultBaudRate;
    return static_cast<std::uint32_t>(bytes * 11u * 1000u / baud);
}

std::uint32_t SerialPort::QuietMs() const
{
    // 3.5 character times, rounded up.
    const std::uint32_t baud = BaudRateBps != 0 ? BaudRateBps : DefaultBaudRate;
    const std::uint32_t frameGapMs = (35u * 11u * 1000u + 10u * baud - 1u) / (10u * baud);
    return std::max(frameGapMs, DriverLatencyMs);
}

// An answer is taken as whole as soon as the expected length is in, or a
// whole exception answer:
//   exception  | slave | fc+0x80 | code | crc crc |            5 bytes
//   read       | slave | fc | n | n data bytes | crc crc |     5 + n bytes
// (a read answer whose n disagrees is read up to a quiet line instead).
// Waiting for silence instead would cost every exchange the quiet time;
// taking whatever the queue held after a 1 ms pause would cut an answer
// that the driver delivers in pieces. A line that goes quiet (QuietMs)
// ends the answer too, so a short or broken answer is still judged.
//
// The first byte has to come within the time-out; from then on the answer
// has as long again, plus the time a full buffer takes on the line and one
// quiet time, however late in the time-out it began. Noise that never
// stops is ended by that bound and by the buffer, so a poller never hangs
// here.
bool SerialPort::ReceiveFrame(std::uint32_t& count, std::uint32_t maximum, std::uint32_t expected,
                              std::uint8_t function)
{
    count = 0;
    maximum = std::min<std::uint32_t>(maximum, sizeof RxBuffer);
    if (maximum == 0) return false;

    // Look at the queue at least once, even with no time-out at all.
    const std::uint32_t waitStart = TickCountMs();
    for (;;) {
        const std::uint32_t elapsed = TickCountMs() - waitStart;
        const std::uint32_t left = elapsed >= TimeoutMs ? 0 : TimeoutMs - elapsed;
        if (Device.WaitForInput(left)) break;
        if (left == 0) return false;
    }

    // How long the answer is, as far as its first bytes tell.
    const auto announced = [&]() -> std::uint32_t {
        if (expected == 0) return maximum;
        if (count >= 2 && RxBuffer[1] == (function | ExceptionFlag)) return ExceptionFrameLength;
        // A read answer whose byte count disagrees with the quantity asked
        // is faulty: take all of it, up to a quiet line, so that it is
        // judged by its real length.
        if (count >= ReadHeaderLength && IsReadFunction(function) && RxBuffer[1] == function &&
            ReadFrameLength(RxBuffer[2]) != expected) {
            return maximum;
        }
        return expected;
    };
    const std::uint32_t quietMs = QuietMs();
    const std::uint32_t limitMs = SaturatingSum({TimeoutMs, TransmissionMs(sizeof RxBuffer), quietMs});
    const std::uint32_t start = TickCountMs();
    std::uint32_t lastByteAt = start;
    for (;;) {
        // Never read past the announced end: what follows it stays queued
        // and is discarded before the next request.
        std::uint32_t target = count < ReadHeaderLength ? ReadHeaderLength : announced();
        target = std::clamp(target, count + 1, maximum);
        // The clock is read before the queue, and again after bytes came:
        // a read that finds nothing proves the line quiet up to the time
        // read before it, and bytes came by the time read after them,
        // however long this thread is held up in between on a busy machine.
        const std::uint32_t now = TickCountMs();
        const std::size_t got = Device.ReadQueued(RxBuffer + count, target - count);
        if (got > 0) {
            count += static_cast<std::uint32_t>(got);
            lastByteAt = TickCountMs();
        }
        if (count >= maximum) return true;
        if (expected != 0 && count >= ReadHeaderLength && count >= announced()) return true;
        if (now - start >= limitMs) return count > 0;
        const std::uint32_t silentMs = got > 0 ? 0 : now - lastByteAt;
        if (silentMs >= quietMs) return count > 0;
        Device.WaitForInput(std::min(quietMs - silentMs, limitMs - (now - start)));
    }
}

// A master may only send once the line has been quiet for 3.5 character
// times. After a good answer it is; after a broken, cut or missing one the
// rest of that answer (or a late one) may still be on its way, and sent
// into, it would be read as the start of the next answer and spoil that one
// too, and the ones after it. So the line is read away until it has been
// quiet for QuietMs; a line that never goes quiet is given up on after a
// full buffer's time, and the request goes out anyway. A full buffer takes
// about 37 s at 300 baud: a stop asked for meanwhile (Disconnect, the
// program closing) ends the wait at once.
void SerialPort::WaitForQuietLine()
{
    const std::uint32_t quietMs = QuietMs();
    const std::uint32_t limitMs = SaturatingSum({quietMs, TransmissionMs(sizeof RxBuffer)});
    const std::uint32_t start = TickCountMs();
    std::uint32_t lastByteAt = start;
    for (;;) {
        // Read away what came since the last look, also while this thread
        // was held up after its wait ended; the clock as in ReceiveFrame.
        const std::uint32_t now = TickCountMs();
        const bool dropped = Device.DiscardInput() > 0;
        if (dropped) lastByteAt = TickCountMs();
        const std::uint32_t silentMs = dropped ? 0 : now - lastByteAt;
        if (silentMs >= quietMs || now - start >= limitMs || StopRequested) return;
        Device.WaitForInput(std::min(quietMs - silentMs, limitMs - (now - start)));
    }
}

ResultCode SerialPort::Exchange(std::uint8_t slave, std::size_t pduLength, std::uint32_t expected,
                                const CountCheck& countMatches)
{
    const std::uint8_t function = TxBuffer[AddressLength];
    TxBuffer[0] = slave;
    std::size_t length = AddressLength + pduLength;
    // The low-order byte of the CRC goes first on the wire.
    const Crc::Bytes crc = Crc::Compute(TxBuffer, length, CrcHighTable, CrcLowTable);
    TxBuffer[length++] = crc.First;
    TxBuffer[length++] = crc.Second;

    LastRequest.assign(TxBuffer, TxBuffer + length);
    LastResponse.clear();

    // Whatever is still queued belongs to an earlier exchange (a late
    // answer, noise): left there, it would be read as this one's answer.
    if (Device.DiscardInput() > 0 || LineUnsettled) WaitForQuietLine();
    (void)Device.Write(TxBuffer, length);
    SleepMs(std::max<std::uint32_t>(TransmissionMs(length), 1));

    const ResultCode result = ReceiveAnswer(slave, function, expected, countMatches);
    // An answer the master could not take as it came (none, cut, damaged,
    // another slave's) may leave bytes on their way; an exception answer
    // is a whole answer like a good one.
    LineUnsettled = IsMasterResult(result) && result != Result::Success;
    return result;
}

ResultCode SerialPort::ReceiveAnswer(std::uint8_t slave, std::uint8_t function, std::uint32_t expected,
                                     const CountCheck& countMatches)
{
    std::uint32_t n = 0;
    if (!ReceiveFrame(n, sizeof RxBuffer, expected, function)) return Result::TimeOut;
    LastResponse.assign(RxBuffer, RxBuffer + n);

    if (n != expected) {
        if (n == ExceptionFrameLength && RxBuffer[1] == (function | ExceptionFlag)) {
            return Pdu::ExceptionResult(RxBuffer[2]);
        }
        return n == 0 ? Result::TimeOut : Result::IllegalResponse;
    }
    if (RxBuffer[0] != slave) return Result::WrongSlaveAddress;
    if (RxBuffer[1] != function) return Result::WrongFunction;
    if (!countMatches(RxBuffer + AddressLength)) return Result::WrongCount;
    const Crc::Bytes answerCrc = Crc::Compute(RxBuffer, n - CrcLength, CrcHighTable, CrcLowTable);
    if (RxBuffer[n - 2] != answerCrc.First || RxBuffer[n - 1] != answerCrc.Second) {
        return Result::CrcError;
    }
    return Result::Success;
}

ResultCode SerialPort::ReadBits(std::uint8_t function, std::uint8_t slave, std::uint32_t start,
                                std::uint32_t quantity)
{
    std::uint16_t address = 0;
    if ((function != 1 && function != 2) || slave == 0 || quantity == 0 ||
        !Pdu::WireAddress(start, address)) {
        return Result::WrongParameters;
    }
    const std::uint32_t byteCount = Pdu::BitByteCount(quantity);
    const std::size_t pdu = Pdu::BuildRead(TxBuffer + AddressLength, function, address,
                                           static_cast<std::uint16_t>(quantity));
    return Exchange(slave, pdu, ReadFrameLength(byteCount), [byteCount](const std::uint8_t* p) {
        return Pdu::ReadCountMatches(p, byteCount);
    });
}

ResultCode SerialPort::ReadRegisters(std::uint8_t function, std::uint8_t slave,
                                     std::uint32_t start, std::uint32_t quantity)
{
    std::uint16_t address = 0;
    if ((function != 3 && function != 4) || slave == 0 || quantity == 0 || quantity > 127 ||
        !Pdu::WireAddress(start, address)) {
        return Result::WrongParameters;
    }
    const std::uint32_t byteCount = Pdu::RegisterByteCount(quantity);
    const std::size_t pdu = Pdu::BuildRead(TxBuffer + AddressLength, function, address,
                                           static_cast<std::uint16_t>(quantity));
    return Exchange(slave, pdu, ReadFrameLength(byteCount), [byteCount](const std::uint8_t* p) {
        return Pdu::ReadCountMatches(p, byteCount);
    });
}

ResultCode SerialPort::WriteSingle(std::uint8_t function, std::uint8_t slave, std::uint16_t start,
                                   const std::uint8_t value[2])
{
    std::uint16_t address = 0;
    if ((function != 5 && function != 6) || slave == 0 || !Pdu::WireAddress(start, address)) {
        return Result::WrongParameters;
    }
    const std::uint8_t sent[2] = {value[0], value[1]};
    const std::size_t pdu = Pdu::BuildWriteSingle(TxBuffer + AddressLength, function, address, sent);
    return Exchange(slave, pdu, WriteFrameLength,
                    [&sent](const std::uint8_t* p) { return Pdu::SingleEchoMatches(p, sent); });
}

ResultCode SerialPort::WriteMultipleCoils(std::uint8_t function, std::uint8_t slave,
                                          std::uint16_t start, const std::uint8_t* data,
                                          std::uint8_t byteCount, std::uint16_t coilCount)
{
    std::uint16_t address = 0;
    if (function != 15 || slave == 0 || byteCount == 0 || coilCount > Pdu::MaxWriteCoils ||
        !Pdu::WireAddress(start, address)) {
        return Result::WrongParameters;
    }
    const std::size_t pdu = Pdu::BuildWriteMultiple(TxBuffer + AddressLength, function, address,
                                                    coilCount, data, byteCount);
    return Exchange(slave, pdu, WriteFrameLength, [coilCount](const std::uint8_t* p) {
        return Pdu::QuantityEchoMatches(p, coilCount);
    });
}

ResultCode SerialPort::WriteMultipleRegisters(std::uint8_t function, std::uint8_t slave,
                                              std::uint16_t start, const std::uint8_t* data,
                                              std::uint16_t quantity)
{
    std::uint16_t address = 0;
    if (function != 16 || slave == 0 || quantity == 0 || quantity > Pdu::MaxWriteRegisters ||
        !Pdu::WireAddress(start, address)) {
        return Result::WrongParameters;
    }
    const std::size_t pdu =
        Pdu::BuildWriteMultiple(TxBuffer + AddressLength, function, address, quantity, data,
                                static_cast<std::uint8_t>(Pdu::RegisterByteCount(quantity)));
    return Exchange(slave, pdu, WriteFrameLength, [quantity](const std::uint8_t* p) {
        return Pdu::QuantityEchoMatches(p, quantity);
    });
}
