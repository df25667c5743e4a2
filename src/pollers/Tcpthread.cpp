/*
 * Runs one Modbus TCP connection on the poller's own thread. Execute converts the time-out, opens
 * the client and lets RunCycles poll over it. Close follows only a successful Open, while Ending
 * runs on every path.
 */
#include "pollers/Tcpthread.h"

#include <algorithm>
#include <memory>

#include "platform/widgets/MessageBox.h"
#include "transactions/Tcpclient.h"

namespace {
// The seven-byte header, function and byte count, before a read answer's data.
constexpr std::uint8_t TcpHeaderLength = 9;
}  // namespace

TCPThread::TCPThread(const PollerContext& context) : PollerThread(context) {}
TCPThread::~TCPThread() = default;

void TCPThread::Execute()
{
    auto client = std::make_shared<TCPClient>();
    StartSettings settings;
    if (ReadStartSettings(settings)) {
        int timeout = 0;
        // Stricter than the serial poller: 3000000000 exceeds 32 signed bits and ends the poller
        // before it connects.
        if (!ParsePollerInteger(settings.Timeout, timeout)) {
            ReportBadSetting("Timeout", settings.Timeout);
        } else if (!client->Open(settings.TcpAddress.c_str(), settings.TcpPort.c_str(),
                                 // The whole time-out, not its low 16 bits:
                                 // 70000 ms must not become 4464 ms.
                                 static_cast<std::uint32_t>(std::max(timeout, 0)))) {
            ShowMessageBox("Connection Terminated");
        } else {
            // A stop requested while Open was waiting skips the cycles but still closes the
            // client.
            if (!StopRequested) {
                TCPClient& link = *client;
                RunCycles(link, TcpHeaderLength, [&link](const WriteRequest& r, std::uint8_t slave) {
                    return SendWrite(link, r, slave, r);
                });
            }
            client->Close();
        }
    }
    Ending();
}
