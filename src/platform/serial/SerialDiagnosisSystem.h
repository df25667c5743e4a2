#pragma once
// What each system says in its own way about a serial device that would
// not open, for SerialDiagnosis.cpp, which holds what both say alike: the
// failed step and the cause behind an error, in words. Defined once per
// system (SerialDiagnosis_posix.cpp, SerialDiagnosis_win.cpp); nothing
// outside this folder includes it.
#include <string>
#include <vector>

#include "platform/serial/SerialDiagnosis.h"

namespace SerialDiagnosisSystem {

// What an error of opening a device means.
enum class Cause { Missing, NoPermission, InUse, NotASerialDevice, NoAnswer, Other };
Cause CauseOf(int error);

// The device as the user knows it ("COM3 (/dev/ttyS2)", "COM5").
std::string PortLabel(const std::string& path);
// The devices that are there, as a list, or a line that there are none.
std::string DevicesPresentText();
// The system's words for an error code.
std::string ErrorText(int error);
// Where a missing device may be found again.
extern const char* const MissingHint;
// What a device that opened no line means here.
extern const char* const NoAnswerMeaning;

std::string NotASerialDevice(const std::string& path);
std::string NoPermission(const std::string& path);
// Another program holds the device for itself.
std::string InUse(const std::string& path);
// Another running program holds the device's UUCP lock file.
std::string LockFileHeld(const std::string& path, const SerialOpenFailure& failure);
// Any other error.
std::string OtherError(const std::string& path, int error);
// What the adapter does not accept when it refuses one and a half stop
// bits ("2 stop bits, which Linux sends for 1.5").
extern const char* const OneAndAHalfStopBitsRefused;

}  // namespace SerialDiagnosisSystem

namespace SerialWords {

// Before a command or a device in a list of them.
inline const char* const Indent = "    ";

// "Heading:" and the devices one a line, or `none` when there are none.
std::string ListText(const std::vector<std::string>& devices, const std::string& heading,
                     const std::string& none);

}  // namespace SerialWords
