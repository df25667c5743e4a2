#pragma once
// The Modbus TCP poller: owns one client connection.
#include "pollers/PollerThread.h"

class TCPThread : public PollerThread {
public:
    explicit TCPThread(const PollerContext& context);
    ~TCPThread() override;

protected:
    void Execute() override;
};
