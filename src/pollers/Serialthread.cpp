/*
 * Runs one RTU connection on the poller's own thread. Execute copies the start settings into a
 * port, opens it and gives it to RunCycles with a lambda that sends queued writes. Every path,
 * unread settings included, ends in Close and then Ending.
 */
#include "pollers/Serialthread.h"

#include <climits>
#include <memory>

#include "display/TextChecks.h"
#include "platform/serial/SerialDevice.h"
#include "transactions/Serial.h"

namespace {
// slave | function | byte count, before a read answer's data.
constexpr std::uint8_t RtuHeaderLength = 3;
}  // namespace

TSerialThread::TSerialThread(const PollerContext& context) : PollerThread(context) {}
TSerialThread::~TSerialThread() = default;

void TSerialThread::Execute()
{
    auto port = std::make_shared<SerialPort>();
    StartSettings settings;
    if (ReadStartSettings(settings)) {
        port->PortPath = SerialDevicePath(settings.ComPort);
        // Any negative index becomes 255; the cast alone would turn -300 into 212.
        port->SetBaudRate(static_cast<std::uint8_t>(settings.BaudRate < 0 ? 255 : settings.BaudRate));
        port->SetParity(static_cast<std::uint8_t>(settings.Parity < 0 ? 255 : settings.Parity));
        port->DataBits = 8;
        port->SetStopBits(static_cast<std::uint8_t>(settings.StopBits < 0 ? 255 : settings.StopBits));
        port->FlowControl = static_cast<std::uint8_t>(settings.FlowControl);
        // Never an error: what does not read as a number waits 0 ms.
        const long long timeout = LenientInteger(settings.Timeout);
        // Clamped before narrowing, since -1 would otherwise become a wait of 4294967295 ms and
        // 4294967296 would wrap to 0.
        port->TimeoutMs = static_cast<std::uint32_t>(timeout < 0 ? 0 : (timeout > INT_MAX ? INT_MAX : timeout));
        port->IsOpen = false;
        port->Open();
        if (!port->IsOpen) {
            StopRequested = true;
        } else if (!StopRequested) {
            SerialPort& link = *port;
            RunCycles(link, RtuHeaderLength, [&link](const WriteRequest& r, std::uint8_t slave) {
                return SendWrite(link, r, slave);
            });
        }
    }
    port->Close();
    Ending();
}
