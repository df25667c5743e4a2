#pragma once
// What a poller reads of the main window's settings and what it asks the
// window to do at its end. The poller calls these through its thread's
// Synchronize, so they run on the GUI thread.
#include <string>

class PollerSettings {
public:
    virtual ~PollerSettings() = default;
    virtual std::string ComPortText() = 0;       // COMNr text
    virtual int BaudRateIndex() = 0;             // -1 when none selected
    virtual int ParityIndex() = 0;
    virtual int StopBitsIndex() = 0;
    virtual int FlowControlIndex() = 0;          // HWControl
    virtual std::string TimeoutText() = 0;
    virtual std::string TcpAddressText() = 0;
    virtual std::string TcpPortText() = 0;
    virtual std::string SlaveAddressText() = 0;  // MbusSlaveAddress
    virtual int ReadFunctionIndex() = 0;         // MbusFunction, -1 when none
    virtual std::string ReadLengthText() = 0;    // MbusLength
    virtual std::string ReadStartText() = 0;     // MbusStartAddress
    virtual std::string DelayText() = 0;
    // Connect enabled; Disconnect and WriteData disabled; the settings group enabled.
    virtual void RestoreControls() = 0;
};
