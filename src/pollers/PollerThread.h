#pragma once
// What the serial and the TCP poller share: the read plan, the poll cycle
// and the ending. They differ only in their link and how they open it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/threads/WorkerThread.h"
#include "pollers/Pollers.h"
#include "pollers/ReadPlan.h"
#include "transactions/ResultCode.h"
#include "transactions/WriteRequest.h"

// Reads "blanks, optional sign, digits" as the poller's delay and TCP
// time-out texts are read: false when there are no digits or the value is
// outside the 32-bit signed range.
bool ParsePollerInteger(const std::string& text, int& value);

class PollerThread : public WorkerThread {
public:
    ResultCode LastReadResult = 0;
    ::ReadPlan ReadPlan;
    bool PlanRebuilt = false;

protected:
    explicit PollerThread(const PollerContext& context);

    // The settings read once when the poller starts.
    struct StartSettings {
        std::string ComPort;
        int BaudRate = -1, Parity = -1, StopBits = -1, FlowControl = -1;
        std::string Timeout, TcpAddress, TcpPort;
    };
    // False when the GUI is gone.
    bool ReadStartSettings(StartSettings& settings);

    // Runs cycles on an open link until StopRequested is set, a setting
    // fails to convert, or the program ends. headerLength is the number of
    // answer bytes before a read's data; write(request, slave) runs a
    // queued write on the link.
    template <class Port, class Write>
    void RunCycles(Port& port, std::uint8_t headerLength, Write write);

    // Clears StopRequested and gives the controls back.
    void Ending();

    // Shows why the poller stops because of a setting it cannot use.
    static void ReportBadSetting(const std::string& name, const std::string& text);

    PollerContext Context;

private:
    // The settings a cycle uses. They are read on the GUI thread once per
    // cycle, in the same hand-over that shows the previous cycle's read (and
    // before the first cycle), so that a poll costs one trip to the GUI
    // thread; the window keeps them disabled while a poller runs.
    struct CycleSettings {
        std::string Length, Start, Slave, Delay;
        int Function = -1;
    };
    void ReadCycleSettings();
    // Fills an empty plan from the settings; false when one of them does
    // not convert (reported already).
    bool BuildReadPlan();
    bool SlaveAddress(std::uint8_t& slave);
    // Hands the read to the display, reads the delay and the next cycle's
    // settings; false to stop.
    bool ShowReadAndGetDelay(int& delayMs);

    CycleSettings Cycle;
};

#include "pollers/PollerThread.inl"
