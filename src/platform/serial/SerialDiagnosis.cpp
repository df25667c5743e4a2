#include "platform/serial/SerialDiagnosis.h"

#include "platform/serial/SerialDiagnosisSystem.h"

namespace SerialWords {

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
    case System::Cause::Other: break;
    }
    return System::OtherError(path, error);
}

}  // namespace

std::string DescribeSerialOpenFailure(const std::string& path, const SerialOpenFailure& failure)
{
    std::string text;
    switch (failure.Failed) {
    case SerialOpenFailure::Step::None: return {};
    case SerialOpenFailure::Step::UucpLockFile: text = System::LockFileHeld(path, failure); break;
    case SerialOpenFailure::Step::Open: text = OpenRefused(path, failure.Error); break;
    case SerialOpenFailure::Step::NotATerminal: text = System::NotASerialDevice(path); break;
    case SerialOpenFailure::Step::ExclusiveLock: text = System::InUse(path); break;
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}
