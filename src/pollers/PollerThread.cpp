/*
 * The steps a poller shares with others of its kind: reading the window's settings, checking them,
 * building the read plan and showing a result. Settings are copied as text on the GUI thread
 * through Synchronize and converted afterwards on the poller's own thread. A false result tells
 * the caller not to go on, either because Synchronize failed or because a setting was bad and has
 * been reported.
 */
#include "pollers/PollerThread.h"

#include <cctype>
#include <climits>

#include "display/TextChecks.h"
#include "platform/widgets/MessageBox.h"

// Skips leading white space, takes one sign and reads digits up to the first other character: "
// -20 ms" gives -20. Without a digit, or out of int's range, it returns false and leaves value
// untouched.
bool ParsePollerInteger(const std::string& text, int& value)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t digitsStart = i;
    long long magnitude = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Stops before the sum can overflow, however many digits follow. One more than INT_MAX is
        // let through because -2147483648 is valid; the check after the loop refuses it without
        // the minus.
        if (magnitude > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (i == digitsStart) return false;
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT_MAX || signedValue < INT_MIN) return false;
    value = static_cast<int>(signedValue);
    return true;
}

PollerThread::PollerThread(const PollerContext& context) : Context(context) {}

bool PollerThread::ReadStartSettings(StartSettings& s)
{
    PollerSettings& window = *Context.Settings;
    // When this returns false, the settings in s must not be used.
    return Synchronize([&] {
        s.ComPort = window.ComPortText();
        s.BaudRate = window.BaudRateIndex();
        s.Parity = window.ParityIndex();
        s.StopBits = window.StopBitsIndex();
        s.FlowControl = window.FlowControlIndex();
        s.Timeout = window.TimeoutText();
        s.TcpAddress = window.TcpAddressText();
        s.TcpPort = window.TcpPortText();
    });
}

void PollerThread::ReportBadSetting(const std::string& name, const std::string& text)
{
    ShowMessageBox(name + ": '" + text + "' is not a valid integer value. Polling stopped.");
}

void PollerThread::ReadCycleSettings()
{
    // Touches the window directly, so it has to run inside Synchronize, as in
    // ShowReadAndGetDelay().
    PollerSettings& window = *Context.Settings;
    Cycle.Length = window.ReadLengthText();
    Cycle.Function = window.ReadFunctionIndex();
    Cycle.Start = window.ReadStartText();
    Cycle.Slave = window.SlaveAddressText();
    Cycle.Delay = window.DelayText();
}

bool PollerThread::SlaveAddress(std::uint8_t& slave)
{
    int value = 0;
    if (!StrictInt32(Cycle.Slave, value)) {
        ReportBadSetting("Slave Address", Cycle.Slave);
        return false;
    }
    slave = static_cast<std::uint8_t>(value);
    return true;
}

bool PollerThread::BuildReadPlan()
{
    // The length is converted in every cycle, the rest only for a new pass.
    int length = 0;
    if (!StrictInt32(Cycle.Length, length)) {
        ReportBadSetting("Length", Cycle.Length);
        return false;
    }
    // A plan with entries left is kept as it is; new settings for start, slave and function count
    // once it is empty.
    if (!ReadPlan.empty()) return true;

    int start = 0;
    std::uint8_t slave = 0;
    if (!StrictInt32(Cycle.Start, start)) {
        ReportBadSetting("Start address", Cycle.Start);
        return false;
    }
    if (!SlaveAddress(slave)) return false;
    PlanRebuilt = true;
    ReadRange range;
    range.FunctionIndex = Cycle.Function;
    range.SlaveAddress = slave;
    range.StartAddress = start;
    range.Length = length;
    FillReadPlan(ReadPlan, range);
    return true;
}

bool PollerThread::ShowReadAndGetDelay(int& delayMs)
{
    UpdateHMI& display = *Context.Display;
    // Showing the result and reading the settings share one trip to the GUI thread. The delay is
    // converted after it, so an error box does not open inside the synchronized call.
    if (!Synchronize([&] {
            display.ShowRead();
            ReadCycleSettings();
        }))
        return false;
    if (!ParsePollerInteger(Cycle.Delay, delayMs)) {
        ReportBadSetting("Delay", Cycle.Delay);
        return false;
    }
    return true;
}

void PollerThread::Ending()
{
    StopRequested = false;
    Synchronize([&] { Context.Settings->RestoreControls(); });
}
