#include "pollers/Tcpthread.h"

#include <memory>

#include "platform/MessageBox.h"
#include "transactions/Tcpclient.h"

namespace {
// The TCP transactions as the poll cycle calls them.
struct TcpLink {
    static constexpr std::uint8_t HeaderLength = 9;  // 7-byte header, function, byte count
    TCPClient& Client;
    std::vector<std::uint8_t>& LastRequest;
    std::vector<std::uint8_t>& LastResponse;

    explicit TcpLink(TCPClient& client)
        : Client(client), LastRequest(client.LastRequest), LastResponse(client.LastResponse)
    {
    }
    ResultCode Write(const WriteRequest& r, std::uint8_t slave)
    {
        switch (r.FunctionCode) {
        case 5:
        case 6: return Client.WriteSingle(r.FunctionCode, slave, r.StartAddress, r, r.ValueBytes);
        case 15:
            return Client.WriteMultipleCoils(15, slave, r.StartAddress, r, r.ValueBytes,
                                             r.RegisterOrByteCount, r.CoilCount);
        default:
            return Client.WriteMultipleRegisters(16, slave, r.StartAddress, r, r.ValueBytes,
                                                 r.RegisterOrByteCount);
        }
    }
    ResultCode Read(const ReadBlock& b, bool registers)
    {
        return registers ? Client.ReadRegisters(b.Function, b.SlaveAddress, b.StartAddress, b.Quantity)
                         : Client.ReadBits(b.Function, b.SlaveAddress, b.StartAddress, b.Quantity);
    }
    std::uint8_t* ReceiveBuffer() { return Client.RxBuffer; }
};
}  // namespace

TCPThread::TCPThread(const PollerContext& context) : PollerThread(context) {}
TCPThread::~TCPThread() = default;

void TCPThread::Execute()
{
    auto client = std::make_shared<TCPClient>();
    StartSettings settings;
    if (ReadStartSettings(settings)) {
        int timeout = 0;
        if (!ParsePollerInteger(settings.Timeout, timeout)) {
            ReportBadSetting("Timeout", settings.Timeout);
        } else if (!client->Open(settings.TcpAddress.c_str(), settings.TcpPort.c_str(),
                                 static_cast<std::uint16_t>(timeout))) {
            ShowMessageBox("Connection Terminated");
        } else {
            if (!StopRequested) {
                TcpLink link(*client);
                RunCycles(link);
            }
            client->Close();
        }
    }
    Ending();
}
