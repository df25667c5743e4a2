#include "pollers/PollerThread.h"

#include <cctype>
#include <climits>

#include "display/TextChecks.h"
#include "platform/MessageBox.h"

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

bool PollerThread::SlaveAddress(std::uint8_t& slave)
{
    std::string text;
    if (!Synchronize([&] { text = Context.Settings->SlaveAddressText(); })) return false;
    int value = 0;
    if (!StrictInt32(text, value)) {
        ReportBadSetting("Slave Address", text);
        return false;
    }
    slave = static_cast<std::uint8_t>(value);
    return true;
}

bool PollerThread::BuildReadPlan(int& functionIndex)
{
    PollerSettings& window = *Context.Settings;
    const bool rebuild = ReadPlan.empty();
    std::string lengthText, startText, slaveText;
    if (!Synchronize([&] {
            lengthText = window.ReadLengthText();
            functionIndex = window.ReadFunctionIndex();
            if (rebuild) {
                startText = window.ReadStartText();
                slaveText = window.SlaveAddressText();
            }
        }))
        return false;

    ReadRange range;
    int length = 0;
    if (!StrictInt32(lengthText, length)) {
        ReportBadSetting("Length", lengthText);
        return false;
    }
    if (!rebuild) return true;

    int start = 0, slave = 0;
    if (!StrictInt32(startText, start)) {
        ReportBadSetting("Start address", startText);
        return false;
    }
    if (!StrictInt32(slaveText, slave)) {
        ReportBadSetting("Slave Address", slaveText);
        return false;
    }
    PlanRebuilt = true;
    range.FunctionIndex = functionIndex;
    range.SlaveAddress = slave;
    range.StartAddress = start;
    range.Length = length;
    FillReadPlan(ReadPlan, range);
    return true;
}

bool PollerThread::ShowReadAndGetDelay(int& delayMs)
{
    UpdateHMI& display = *Context.Display;
    std::string delayText;
    if (!Synchronize([&] {
            display.ShowRead();
            delayText = Context.Settings->DelayText();
        }))
        return false;
    if (!ParsePollerInteger(delayText, delayMs)) {
        ReportBadSetting("Delay", delayText);
        return false;
    }
    return true;
}

void PollerThread::Ending()
{
    StopRequested = false;
    Synchronize([&] { Context.Settings->RestoreControls(); });
}
