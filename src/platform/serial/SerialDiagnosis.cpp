/*
 * Turns the record of a failed open into the text shown to the user. DescribeSerialOpenFailure
 * picks the wording by the step that failed: an error from opening the device is first sorted into
 * a cause, a refused line setting gets its own advice, and the other steps go straight to the
 * wording of the running system in SerialDiagnosisSystem. The parts keep no state. Some of them
 * end in a newline so that another can follow, and the surplus at the end is cut off once, just
 * before the text is returned.
 */
#include "platform/serial/SerialDiagnosis.h"

#include "platform/serial/SerialDiagnosisSystem.h"

#include <cstdint>

namespace SerialWords {

// The heading comes without its colon. `none` is returned as it stands, so it must bring its own
// newline if more text is to follow.
std::string ListText(const std::vector<std::string>& devices, const std::string& heading, const std::string& none)
{
    if (devices.empty()) return none;
    std::string text = heading + ":\n";
    for (const std::string& device : devices) text += Indent + device + "\n";
    return text;
}

}  // namespace SerialWords

namespace {
namespace System = SerialDiagnosisSystem;

// Error must be a code of the running system, as CauseOf and ErrorText read it that way. The list
// of devices ends in a newline, which puts the hint after it on a line of its own.
std::string OpenRefused(const std::string& path, int error)
{
    const std::string label = System::PortLabel(path);
    switch (System::CauseOf(error)) {
    case System::Cause::Missing:
        return label + " does not exist.\n" + System::DevicesPresentText() + System::MissingHint;
    case System::Cause::NoPermission: return System::NoPermission(path);
    case System::Cause::InUse: return System::InUse(path);
    case System::Cause::NotASerialDevice: return System::NotASerialDevice(path);
    case System::Cause::NoAnswer:
        return label + " does not answer (" + System::ErrorText(error) + "): " + System::NoAnswerMeaning + "\n" +
               System::DevicesPresentText();
    // Leaves the switch for the general message below, which quotes the system's own words for the
    // error.
    case System::Cause::Other: break;
    }
    return System::OtherError(path, error);
}

const char* ParityName(std::uint8_t parity)
{
    return parity == 1 ? "odd parity" : (parity == 2 ? "even parity" : "no parity");
}

const char* FlowControlName(std::uint8_t flowControl)
{
    return flowControl == 1 ? "RTS/CTS" : (flowControl == 2 ? "DSR/DTR" : "None");
}

// What the adapter does not accept, and what to do about it.
struct Refusal {
    // Completes "the adapter does not accept ...", so it has no capital and no full stop.
    std::string What;
    // Whole sentences for the line below, with no newline at the end.
    std::string Advice;
};

Refusal RefusalOf(SerialSetting setting, const SerialLineSettings& asked)
{
    // Completes "Choose another parity" and "Choose other stop bits", hence the leading space.
    const std::string other = " here and on the slave, or use another adapter.";
    switch (setting) {
    case SerialSetting::Speed:
        return {std::to_string(asked.BaudRateBps) + " baud",
                "Choose a speed it supports (most adapters take every speed up to 115200 baud) and set the "
                "slave to the same speed, or use an adapter made for " +
                    std::to_string(asked.BaudRateBps) + " baud."};
    case SerialSetting::DataBits:
        return {std::to_string(asked.DataBits) + " data bits",
                "Modbus RTU sends 8 data bits a character: use an adapter that takes them."};
    case SerialSetting::Parity: return {ParityName(asked.Parity), "Choose another parity" + other};
    case SerialSetting::StopBits:
        // The field holds a code, not a count: 1 stands for 1.5 stop bits, 2 for two, and anything
        // else for one.
        return {asked.StopBits == 1   ? System::OneAndAHalfStopBitsRefused
                : asked.StopBits == 2 ? "2 stop bits"
                                      : "1 stop bit",
                "Choose other stop bits" + other};
    case SerialSetting::FlowControl:
        if (asked.FlowControl == 1 || asked.FlowControl == 2) {
            return {std::string(FlowControlName(asked.FlowControl)) + " flow control",
                    "Choose flow control None, which most Modbus slaves need; a slave that needs the "
                    "handshake needs an adapter with its " +
                        std::string(FlowControlName(asked.FlowControl)) + " lines."};
        }
        // With None refused there is no plainer choice left to suggest, so only another adapter
        // helps.
        return {"flow control None", "Use another adapter."};
    case SerialSetting::None: break;
    }
    // Reached for SerialSetting::None, so that the sentence in SettingRefused still reads whole.
    return {"these line settings", "Use another adapter."};
}

// The device opened, but its driver would not take a setting: the link
// would run with the old one, and every answer would time out or fail its
// CRC.
std::string SettingRefused(const std::string& path, const SerialOpenFailure& failure)
{
    const Refusal refusal = RefusalOf(failure.Refused, failure.Asked);
    return System::PortLabel(path) + " cannot be used with these settings: the adapter does not accept " +
           refusal.What + ".\n" + refusal.Advice;
}

}  // namespace

std::string DescribeSerialOpenFailure(const std::string& path, const SerialOpenFailure& failure)
{
    std::string text;
    switch (failure.Failed) {
    // Returns at once: no failure gives an empty text.
    case SerialOpenFailure::Step::None: return {};
    case SerialOpenFailure::Step::UucpLockFile: text = System::LockFileHeld(path, failure); break;
    case SerialOpenFailure::Step::Open: text = OpenRefused(path, failure.Error); break;
    case SerialOpenFailure::Step::NotATerminal: text = System::NotASerialDevice(path); break;
    case SerialOpenFailure::Step::ExclusiveLock: text = System::InUse(path); break;
    case SerialOpenFailure::Step::LineSettings: text = SettingRefused(path, failure); break;
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}
