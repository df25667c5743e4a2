#pragma once
// Why a serial device would not open, in words a user can act on: the
// device is missing (and which ones are there), the user may not open it
// (and how to get the right to), another program holds it (and which), or
// it is no serial device at all. Linux: stat, the user and group databases
// and /proc.
#include <sys/types.h>

#include <string>
#include <vector>

// The step of SerialDevice::Open that failed and the error it gave.
struct SerialOpenFailure {
    enum class Step { None, Open, NotATerminal, Lock };
    Step Failed = Step::None;
    int Error = 0;  // errno of the failed call
};

// What went wrong and what to do about it, a few lines of UTF-8 naming the
// device path; empty for Step::None.
std::string DescribeSerialOpenFailure(const std::string& path, const SerialOpenFailure& failure);

// Serial devices present now: /dev/ttyUSB*, /dev/ttyACM*, then the stable
// names under /dev/serial/by-id/, each group sorted by name.
std::vector<std::string> SerialDevicesPresent();

// A process that has a device open.
struct DeviceHolder {
    pid_t Pid = 0;
    std::string Name;  // its command name (/proc/<pid>/comm); empty if unknown
    bool operator==(const DeviceHolder&) const = default;
};

// The processes that hold the device open, by process id, as far as this
// user can tell: every process with an advisory lock on it (the kernel
// lists those for all to see), and every process whose open files this
// user may look into.
std::vector<DeviceHolder> DeviceHolders(const std::string& path);
