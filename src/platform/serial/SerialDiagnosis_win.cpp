/*
 * Words the failures for Windows, mostly as fixed text, since the system does not tell which
 * program has a port. A refused permission and a held lock file both end in the message for a port
 * in use. Error codes travel as int in SerialOpenFailure and are cast back to DWORD wherever they
 * are compared or printed.
 */
#include "platform/serial/SerialDiagnosisSystem.h"

#include <windows.h>

#include "platform/serial/SerialPorts.h"
#include "platform/system/WideText_win.h"

namespace SerialDiagnosisSystem {

// Never gives NoPermission or NotASerialDevice: a denied access counts as in use, and a wrong kind
// of device is found by a later step of Open. A malformed name counts as missing.
Cause CauseOf(int code)
{
    switch (static_cast<DWORD>(code)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return Cause::Missing;
    // A COM port opened by another program answers "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY: return Cause::InUse;
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_SEM_TIMEOUT:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED: return Cause::NoAnswer;
    default: return Cause::Other;
    }
}

// "COM5" for the device \\.\COM5, else the path.
std::string PortLabel(const std::string& path)
{
    // Removed only at the very start of the path.
    const std::string device = "\\\\.\\";
    return path.rfind(device, 0) == 0 ? path.substr(device.size()) : path;
}

std::string DevicesPresentText()
{
    // The newline that ends the text for no ports is needed: OpenRefused puts MissingHint straight
    // after it.
    return SerialWords::ListText(SerialDevicesPresent(), "Serial ports present",
                                 "No serial port is present: no USB serial adapter is plugged in and "
                                 "the computer has no built-in port.\n");
}

std::string ErrorText(int error) { return SystemErrorText(static_cast<DWORD>(error)); }

const char* const MissingHint = "A USB adapter plugged into another socket may get another COM number; "
                                "the Device Manager shows it under \"Ports (COM & LPT)\".";
// Follows a colon in OpenRefused, hence the lower case.
const char* const NoAnswerMeaning = "the USB adapter was unplugged, or its driver has failed. Plug it in again.";

std::string NotASerialDevice(const std::string& path)
{
    return PortLabel(path) + " is not a serial port.\n" + DevicesPresentText();
}

// Windows answers a port another program has with "access denied".
std::string NoPermission(const std::string& path) { return InUse(path); }

std::string InUse(const std::string& path)
{
    return PortLabel(path) + " is in use by another program: Windows gives a serial port to one "
                             "program at a time, and does not say which one has it.\n"
                             "Close the port in the other program (a terminal program, a device's "
                             "setup tool, another Quorvane: press Disconnect there), then press "
                             "Connect again.";
}

// Asked for 1.5 stop bits, ApplyLineSettings also offers the driver 2 before it gives up, so a
// refusal covers both.
const char* const OneAndAHalfStopBitsRefused = "1.5 stop bits, nor 2 in their place";

// Windows has no lock files; a port that is taken does not open.
std::string LockFileHeld(const std::string& path, const SerialOpenFailure&) { return InUse(path); }

std::string OtherError(const std::string& path, int error)
{
    // The number is printed unsigned, as Windows codes are: a stored -1 would show as 4294967295.
    return "The system refused to open " + PortLabel(path) + ": " + ErrorText(error) + " (error " +
           std::to_string(static_cast<DWORD>(error)) + ").";
}

}  // namespace SerialDiagnosisSystem
