#pragma once
// The Modbus RTU link: one serial port, its line settings, and the five
// request/answer transactions the serial poller runs over it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/serial/SerialDevice.h"
#include "transactions/ResultCode.h"

class SerialPort {
public:
    SerialPort();

    std::uint8_t TxBuffer[1024];
    std::uint8_t RxBuffer[1024];
    std::uint8_t CrcHighTable[256];
    std::uint8_t CrcLowTable[256];

    // Device path; the poller sets it from the port name with
    // SerialDevicePath. A new link names the device of "COM1".
    std::string PortPath = SerialDevicePath("COM1");
    std::uint32_t BaudRateBps = 9600;
    std::uint8_t ParityCode = 0;    // 0 none, 1 odd, 2 even
    std::uint8_t StopBitsCode = 0;  // 0 one, 1 one and a half, 2 two
    std::uint8_t DataBits = 8;
    std::uint32_t TimeoutMs = 1000;  // longest wait for the first byte of an answer
    std::uint8_t FlowControl = 0;    // 0 none, 1 RTS/CTS, 2 DSR/DTR, others as 0
    bool IsOpen = false;

    // Exact copies of the last request sent and the answer bytes read.
    std::vector<std::uint8_t> LastRequest;
    std::vector<std::uint8_t> LastResponse;

    // Index into 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400,
    // 57600, 115200, 128000, 256000; any other index gives 9600.
    void SetBaudRate(std::uint8_t index);
    void SetParity(std::uint8_t index);    // below 3, else 0
    void SetStopBits(std::uint8_t index);  // below 3, else 0

    // Opens PortPath with the settings above; IsOpen tells whether it
    // worked. A port that cannot be had shows the error box, with the
    // reason (missing, no permission, in use, no serial device) as its
    // detail.
    void Open();
    void Close();

    // Waits up to TimeoutMs for the first byte of an answer, then reads it
    // into RxBuffer until it is whole (see Serial.cpp for when that is).
    // expected is the length of a good answer (0: unknown, end on a quiet
    // line only); function is the request's function code, which lets an
    // exception answer end early. False when nothing usable arrived.
    bool ReceiveFrame(std::uint32_t& count, std::uint32_t maximum, std::uint32_t expected = 0,
                      std::uint8_t function = 0);
    std::uint8_t* ReceiveBuffer() { return RxBuffer; }

    // Start addresses are 1-based; start 0 is refused (WrongParameters).
    ResultCode ReadBits(std::uint8_t function, std::uint8_t slave, std::uint32_t start,
                        std::uint32_t quantity);
    ResultCode ReadRegisters(std::uint8_t function, std::uint8_t slave, std::uint32_t start,
                             std::uint32_t quantity);
    ResultCode WriteSingle(std::uint8_t function, std::uint8_t slave, std::uint16_t start,
                           const std::uint8_t value[2]);
    ResultCode WriteMultipleCoils(std::uint8_t function, std::uint8_t slave, std::uint16_t start,
                                  const std::uint8_t* data, std::uint8_t byteCount,
                                  std::uint16_t coilCount);
    ResultCode WriteMultipleRegisters(std::uint8_t function, std::uint8_t slave,
                                      std::uint16_t start, const std::uint8_t* data,
                                      std::uint16_t quantity);

    // Milliseconds the line needs to carry that many bytes at BaudRateBps,
    // counting 11 bits per character.
    std::uint32_t TransmissionMs(std::size_t bytes) const;
    // Silence after which an answer is taken as ended.
    std::uint32_t QuietMs() const;

private:
    using CountCheck = std::function<bool(const std::uint8_t* pdu)>;
    ResultCode Exchange(std::uint8_t slave, std::size_t pduLength, std::uint32_t expected,
                        const CountCheck& countMatches);
    ResultCode ReceiveAnswer(std::uint8_t slave, std::uint8_t function, std::uint32_t expected,
                             const CountCheck& countMatches);
    void WaitForQuietLine();

    SerialDevice Device;
    // The last exchange ended in a way that may leave bytes on the line.
    bool LineUnsettled = false;
};
