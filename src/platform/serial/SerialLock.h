#pragma once
// Marks a serial device as taken, where the system's other serial programs
// look for such a mark. Linux: a UUCP lock file, "LCK..ttyUSB0" in the lock
// folder, holding the holder's process id as text; one whose process is
// gone is stale and taken over. Windows: there is nothing to mark (a COM
// port that is open is one program's alone), so every device is free to
// take and nothing is left to remove.
#include <string>

// The folder lock files live in; "/var/lock" until set. Set it before a
// port is opened (tests choose a folder of their own); an empty folder
// means no lock files at all.
void SetSerialLockFolder(const std::string& folder);
std::string SerialLockFolder();

class SerialLock {
public:
    SerialLock() = default;
    ~SerialLock();  // releases
    SerialLock(const SerialLock&) = delete;
    SerialLock& operator=(const SerialLock&) = delete;

    // Takes the device (any name of it: a link under /dev/serial/by-id/
    // marks the device it leads to) for this process. False when another
    // process that is still running holds it: Holder() and HolderFile()
    // say who and where. A lock folder that is missing or may not be
    // written is no reason to refuse: the device is then taken unmarked.
    bool Take(const std::string& devicePath);
    // Removes this process's mark, if it made one.
    void Release();

    // The process id named in the lock file that made the last Take fail;
    // 0 when that file is being written and names nobody yet.
    long Holder() const { return HolderPid; }
    const std::string& HolderFile() const { return HolderPath; }

private:
    void Hold(const std::string& file);

    std::string OwnPath;
    std::string HolderPath;
    long HolderPid = 0;
};

// Removes every mark this process holds, also from a path that ends the
// program without closing its ports. Marks are also removed when the
// program exits, and when SIGINT, SIGTERM or SIGHUP ends it.
void ReleaseSerialLocks();
