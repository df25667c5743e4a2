#pragma once
// Starting a poller. Connect makes one of these; the poller runs on its own
// thread, frees itself when it ends, and meets the window only through
// these three objects and StopRequested.
#include "display/Updatehmi.h"
#include "pollers/PollerSettings.h"
#include "pollers/WriteQueue.h"

struct PollerContext {
    PollerSettings* Settings = nullptr;  // read on the GUI thread, via Synchronize
    WriteQueue* Queue = nullptr;         // the write editor's queue
    UpdateHMI* Display = nullptr;        // SerialDisplayState() or TcpDisplayState()
};

void StartSerialPoller(const PollerContext& context);  // a TSerialThread
void StartTcpPoller(const PollerContext& context);     // a TCPThread
