#include "pollers/Serialthread.h"

#include <climits>
#include <memory>

#include "display/TextChecks.h"
#include "platform/SerialDevice.h"
#include "transactions/Serial.h"

namespace {
// The RTU transactions as the poll cycle calls them.
struct SerialLink {
    static constexpr std::uint8_t HeaderLength = 3;  // slave, function, byte count
    SerialPort& Port;
    std::vector<std::uint8_t>& LastRequest;
    std::vector<std::uint8_t>& LastResponse;

    explicit SerialLink(SerialPort& port)
        : Port(port), LastRequest(port.LastRequest), LastResponse(port.LastResponse)
    {
    }
    ResultCode Write(const WriteRequest& r, std::uint8_t slave)
    {
        switch (r.FunctionCode) {
        case 5:
        case 6: return Port.WriteSingle(r.FunctionCode, slave, r.StartAddress, r.ValueBytes);
        case 15:
            return Port.WriteMultipleCoils(15, slave, r.StartAddress, r.ValueBytes,
                                           r.RegisterOrByteCount, r.CoilCount);
        default:
            return Port.WriteMultipleRegisters(16, slave, r.StartAddress, r.ValueBytes,
                                               r.RegisterOrByteCount);
        }
    }
    ResultCode Read(const ReadBlock& b, bool registers)
    {
        return registers ? Port.ReadRegisters(b.Function, b.SlaveAddress, b.StartAddress, b.Quantity)
                         : Port.ReadBits(b.Function, b.SlaveAddress, b.StartAddress, b.Quantity);
    }
    std::uint8_t* ReceiveBuffer() { return Port.ReceiveBuffer(); }
};
}  // namespace

TSerialThread::TSerialThread(const PollerContext& context) : PollerThread(context) {}
TSerialThread::~TSerialThread() = default;

void TSerialThread::Execute()
{
    auto port = std::make_shared<SerialPort>();
    StartSettings settings;
    if (ReadStartSettings(settings)) {
        port->PortPath = SerialDevicePath(settings.ComPort);
        port->SetBaudRate(static_cast<std::uint8_t>(settings.BaudRate < 0 ? 255 : settings.BaudRate));
        port->SetParity(static_cast<std::uint8_t>(settings.Parity < 0 ? 255 : settings.Parity));
        port->DataBits = 8;
        port->SetStopBits(static_cast<std::uint8_t>(settings.StopBits < 0 ? 255 : settings.StopBits));
        port->FlowControl = static_cast<std::uint8_t>(settings.FlowControl);
        // Never an error: what does not read as a number waits 0 ms.
        const long long timeout = LenientInteger(settings.Timeout);
        port->TimeoutMs = static_cast<std::uint32_t>(timeout < 0 ? 0 : (timeout > INT_MAX ? INT_MAX : timeout));
        port->IsOpen = false;
        port->Open();
        if (!port->IsOpen) {
            StopRequested = true;
        } else if (!StopRequested) {
            SerialLink link(*port);
            RunCycles(link);
        }
    }
    port->Close();
    Ending();
}
