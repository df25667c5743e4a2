#pragma once
// Who holds a device open: the processes named when a serial port is in
// use by another program.
#include <cstdint>
#include <string>
#include <vector>

// A running process.
struct DeviceHolder {
    long Pid = 0;
    std::string Name;  // its command name; empty if unknown
    bool operator==(const DeviceHolder&) const = default;
};

struct DeviceHolderSearch {
    std::vector<DeviceHolder> Holders;  // by process id
    // False when the search ran out of time before it had looked
    // everywhere: more holders may exist.
    bool Complete = true;
};

// The processes that hold the device open, as far as this user can tell.
// Linux: every process with an advisory lock on it (the kernel lists those
// for all to see), and every process whose open files this user may look
// into. Only the names of open files are read; nothing but device nodes is
// looked at further, so a file on a hung network mount cannot stall the
// search, and the whole search ends after about limitMs. procRoot stands
// for /proc. Windows names no holders (the system does not tell).
DeviceHolderSearch FindDeviceHolders(const std::string& path, const std::string& procRoot = "/proc",
                                     std::uint32_t limitMs = 1000);

// The processes running now, as far as this user may see them, by process
// id; none on Windows.
std::vector<DeviceHolder> RunningProcesses(const std::string& procRoot = "/proc");

// The process with this id, named as far as this user may see (Name empty
// when unknown); on Windows only the id.
DeviceHolder ProcessById(long pid, const std::string& procRoot = "/proc");
