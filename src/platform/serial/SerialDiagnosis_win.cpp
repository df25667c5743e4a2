#include "platform/serial/SerialDiagnosis.h"

#include <windows.h>

#include <vector>

#include "platform/serial/SerialPorts.h"
#include "platform/system/WideText_win.h"

namespace {

const char* const Indent = "    ";

// "COM5" for the device \\.\COM5, else the path.
std::string PortLabel(const std::string& path)
{
    const std::string device = "\\\\.\\";
    return path.rfind(device, 0) == 0 ? path.substr(device.size()) : path;
}

std::string PortsPresentText()
{
    const std::vector<std::string> ports = SerialDevicesPresent();
    if (ports.empty()) {
        return "No serial port is present: no USB serial adapter is plugged in and the computer has "
               "no built-in port.\n";
    }
    std::string text = "Serial ports present:\n";
    for (const std::string& port : ports) text += Indent + port + "\n";
    return text;
}

std::string Missing(const std::string& path)
{
    return PortLabel(path) + " does not exist.\n" + PortsPresentText() +
           "A USB adapter plugged into another socket may get another COM number; the Device "
           "Manager shows it under \"Ports (COM & LPT)\".";
}

std::string InUse(const std::string& path)
{
    return PortLabel(path) + " is in use by another program: Windows gives a serial port to one "
                             "program at a time, and does not say which one has it.\n"
                             "Close the port in the other program (a terminal program, a device's "
                             "setup tool, another Quorvane: press Disconnect there), then press "
                             "Connect again.";
}

std::string NotASerialDevice(const std::string& path)
{
    return PortLabel(path) + " is not a serial port.\n" + PortsPresentText();
}

std::string NoHardware(const std::string& path, DWORD error)
{
    return PortLabel(path) + " does not answer (" + SystemErrorText(error) +
           "): the USB adapter was unplugged, or its driver has failed. Plug it in again.\n" +
           PortsPresentText();
}

std::string Reason(const std::string& path, const SerialOpenFailure& failure)
{
    switch (failure.Failed) {
    case SerialOpenFailure::Step::None: return {};
    case SerialOpenFailure::Step::NotATerminal: return NotASerialDevice(path);
    // Windows has no lock files; a port that is taken does not open.
    case SerialOpenFailure::Step::LockFile:
    case SerialOpenFailure::Step::Lock: return InUse(path);
    case SerialOpenFailure::Step::Open: break;
    }
    const DWORD error = static_cast<DWORD>(failure.Error);
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return Missing(path);
    // A COM port opened by another program answers "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY: return InUse(path);
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_SEM_TIMEOUT:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED: return NoHardware(path, error);
    default:
        return "The system refused to open " + PortLabel(path) + ": " + SystemErrorText(error) + " (error " +
               std::to_string(error) + ").";
    }
}

}  // namespace

std::string DescribeSerialOpenFailure(const std::string& path, const SerialOpenFailure& failure)
{
    std::string text = Reason(path, failure);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}
