#pragma once
// The libmodbus test slave on Modbus TCP, or on the far end of a socat pty
// pair whose near end the master opens. Over RTU the slave also serves the
// same map on TCP, so a test reads it back the same way either way.
#include <memory>
#include <string>

#include "support/PtyPair.h"
#include "support/TestSlave.h"

class SlaveLink {
public:
    explicit SlaveLink(bool rtu, int baud = 9600)
    {
        TestSlave::Options options;
        if (rtu) {
            Line = std::make_unique<PtyPair>();
            if (!Line->Ready()) {
                Problem = Line->Error();
                return;
            }
            options.Device = Line->EndB();
            options.Baud = baud;
        }
        Peer = std::make_unique<TestSlave>(options);
        if (!Peer->Ready()) Problem = Peer->Error();
    }

    bool Ready() const { return Problem.empty(); }
    const std::string& Error() const { return Problem; }
    TestSlave& Slave() { return *Peer; }
    // The serial device the master opens; empty over TCP.
    std::string MasterDevice() const { return Line ? Line->EndA() : std::string(); }

private:
    // Declared before the slave, so that the slave stops before its line.
    std::unique_ptr<PtyPair> Line;
    std::unique_ptr<TestSlave> Peer;
    std::string Problem;
};
