#pragma once
// The Modbus RTU poller: owns a serial port for one connection.
#include "pollers/PollerThread.h"

class TSerialThread : public PollerThread {
public:
    explicit TSerialThread(const PollerContext& context);
    ~TSerialThread() override;

protected:
    void Execute() override;
};
