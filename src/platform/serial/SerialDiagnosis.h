#pragma once
// Why a serial device would not open, in words a user can act on: the
// device is missing (and which ones are there), the user may not open it
// (and how to get the right to), another program holds it or its lock file
// (and which), it is no serial device at all, or its driver will not take
// a line setting (and which).

#include <string>

#include "platform/serial/SerialLineSettings.h"

// The step of SerialDevice::Open that failed and the error it gave.
struct SerialOpenFailure {
    // UucpLockFile: another running process holds the device's UUCP lock
    // file (see SerialLock.h; never on Windows). ExclusiveLock: the device
    // opened, but another program holds it for itself. LineSettings: the
    // device opened, but its driver will not take a setting of the line.
    enum class Step { None, UucpLockFile, Open, NotATerminal, ExclusiveLock, LineSettings };
    Step Failed = Step::None;
    int Error = 0;  // the system's error code of the failed call (errno, GetLastError)
    long HolderPid = 0;    // UucpLockFile: the process the file names (0: none yet)
    std::string LockFile = {};  // UucpLockFile: the file
    SerialSetting Refused = SerialSetting::None;  // LineSettings: the setting refused
    SerialLineSettings Asked = {};                // LineSettings: the settings asked for
};

// What went wrong and what to do about it, a few lines of UTF-8 naming the
// device path; empty for Step::None.
std::string DescribeSerialOpenFailure(const std::string& path, const SerialOpenFailure& failure);
