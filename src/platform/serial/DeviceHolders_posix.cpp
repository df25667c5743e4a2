#include "platform/serial/DeviceHolders.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/system/Files_posix.h"
#include "platform/system/Ticks.h"

namespace {

std::vector<long> ProcessIds(const std::string& procRoot)
{
    std::vector<long> pids;
    for (const std::string& name : PosixFiles::DirectoryEntries(procRoot, "[0-9]*")) {
        if (PosixFiles::IsNumber(name.c_str())) pids.push_back(std::atol(name.c_str()));
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::string ProcessName(const std::string& procRoot, long pid)
{
    return PosixFiles::FirstLine(procRoot + "/" + std::to_string(pid) + "/comm");
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    // Every name of a device (a link under /dev/serial/by-id/, a second
    // device node) leads to the same device number.
    if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Holders of advisory locks on the file, from the kernel's list:
//   "1: FLOCK  ADVISORY  WRITE 1234 00:05:823 0 EOF"
// (device numbers in hexadecimal, the inode in decimal; waiting lockers
// are listed with "->" and hold nothing yet).
std::vector<long> LockHolders(const std::string& procRoot, const struct stat& target)
{
    std::vector<long> pids;
    std::ifstream locks(procRoot + "/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string id, type, kind, mode, pid, file;
        if (!(fields >> id >> type) || type == "->") continue;
        if (!(fields >> kind >> mode >> pid >> file)) continue;
        unsigned int fileMajor = 0, fileMinor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &fileMajor, &fileMinor, &inode) != 3) continue;
        const long holder = std::atol(pid.c_str());
        if (holder > 0 && fileMajor == major(target.st_dev) && fileMinor == minor(target.st_dev) &&
            inode == target.st_ino) {
            pids.push_back(holder);
        }
    }
    return pids;
}

// Where an open-file link points, without following it: following would
// touch the file itself, and a file on a hung mount blocks whoever does.
std::string LinkTarget(const std::string& link)
{
    char buffer[4096];
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    return n > 0 && static_cast<std::size_t>(n) < sizeof buffer ? std::string(buffer, static_cast<std::size_t>(n))
                                                                : std::string();
}

bool IsDeviceName(const std::string& target)
{
    return target.compare(0, 5, "/dev/") == 0;
}

}  // namespace

DeviceHolderSearch FindDeviceHolders(const std::string& path, const std::string& procRoot,
                                     std::uint32_t limitMs)
{
    DeviceHolderSearch search;
    struct stat target {};
    if (stat(path.c_str(), &target) != 0) return search;
    const std::uint32_t started = TickCountMs();
    std::vector<long> pids = LockHolders(procRoot, target);

    // Processes whose open files include the device; the files of other
    // users' processes stay hidden from an ordinary user.
    for (long pid : ProcessIds(procRoot)) {
        const std::string fds = procRoot + "/" + std::to_string(pid) + "/fd";
        for (const std::string& fd : PosixFiles::DirectoryEntries(fds, "*")) {
            if (TickCountMs() - started > limitMs) {
                search.Complete = false;
                break;
            }
            const std::string opened = LinkTarget(fds + "/" + fd);
            struct stat device {};
            if (IsDeviceName(opened) && stat(opened.c_str(), &device) == 0 && SameFile(target, device)) {
                pids.push_back(pid);
                break;
            }
        }
        if (!search.Complete) break;
    }
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    for (long pid : pids) search.Holders.push_back({pid, ProcessName(procRoot, pid)});
    return search;
}

std::vector<DeviceHolder> RunningProcesses(const std::string& procRoot)
{
    std::vector<DeviceHolder> processes;
    for (long pid : ProcessIds(procRoot)) processes.push_back({pid, ProcessName(procRoot, pid)});
    return processes;
}

DeviceHolder ProcessById(long pid, const std::string& procRoot) { return {pid, ProcessName(procRoot, pid)}; }
