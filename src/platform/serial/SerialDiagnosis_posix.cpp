/*
 * Words the failures for Linux by looking at the machine at the moment the text is asked for: the
 * ports under /sys/class/tty, the device's owner and mode, the user and group databases, and the
 * running processes. Because this happens after the open failed, a device or process may have gone
 * since, and most lookups have a plainer wording to fall back on. A refused permission is
 * explained by comparing the groups this process has with those the user database lists. A busy
 * device is explained by its holders, with special advice for a few known programs.
 */
#include "platform/serial/SerialDiagnosisSystem.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/serial/DeviceHolders.h"
#include "platform/system/Files_posix.h"
#include "platform/serial/SerialPorts.h"

namespace SerialDiagnosisSystem {
using PosixFiles::DirectoryEntries;
using PosixFiles::FirstLine;
using PosixFiles::IsNumber;
using SerialWords::Indent;

// "COM3 (/dev/ttyS2)" for a built-in port, else the path.
std::string PortLabel(const std::string& path)
{
    // Built-in ports count from 0 here and from 1 as COM names: /dev/ttyS2 becomes "COM3
    // (/dev/ttyS2)". A path such as /dev/ttyUSB0 comes back unchanged.
    const std::string prefix = "/dev/ttyS";
    if (path.compare(0, prefix.size(), prefix) == 0 && IsNumber(path.c_str() + prefix.size())) {
        return "COM" + std::to_string(std::atol(path.c_str() + prefix.size()) + 1) + " (" + path + ")";
    }
    return path;
}

namespace {

// Built-in ports that have a UART behind them: /dev/ttyS0 to /dev/ttyS31
// exist on most machines whether or not there is hardware.
std::vector<std::string> BuiltInPorts()
{
    // The number goes first in the pair so that the sort is numeric: ttyS2 comes before ttyS10,
    // which a sort by name would turn round.
    std::vector<std::pair<long, std::string>> ports;
    for (const std::string& name : DirectoryEntries("/sys/class/tty", "ttyS[0-9]*")) {
        const std::string type = FirstLine("/sys/class/tty/" + name + "/type");
        // An empty type means it could not be read, and "0" means no UART was found. F_OK asks
        // only whether the node exists in /dev, not whether the user may open it.
        if (!type.empty() && type != "0" && access(("/dev/" + name).c_str(), F_OK) == 0) {
            // Skips the four letters "ttyS" to reach the number.
            ports.emplace_back(std::atol(name.c_str() + 4), "/dev/" + name);
        }
    }
    std::sort(ports.begin(), ports.end());
    std::vector<std::string> paths;
    for (const auto& port : ports) paths.push_back(port.second);
    return paths;
}

}  // namespace

std::string DevicesPresentText()
{
    std::vector<std::string> devices = SerialDevicesPresent();
    for (const std::string& port : BuiltInPorts()) devices.push_back(PortLabel(port));
    return SerialWords::ListText(devices, "Serial devices present",
                                 "No serial device is present: no USB serial adapter is plugged in "
                                 "and no built-in port has a UART.\n");
}

std::string ErrorText(int error)
{
    // The returned pointer may lead into this buffer, so the text has to be copied into the string
    // before the function ends.
    char buffer[128];
    // The GNU strerror_r: the text may or may not be in the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

const char* const MissingHint = "A USB adapter plugged in again, or into another socket, may come back under "
                                "another number; its name under /dev/serial/by-id/ stays the same.";
// Follows a colon in OpenRefused, so it starts in lower case.
const char* const NoAnswerMeaning = "there is no hardware behind it, or the USB adapter was unplugged.";

// Sorts errno values. ENOTDIR counts as missing because some part of the path is not a folder, so
// nothing can exist below it. Whatever is not listed becomes Other and is shown in the system's
// own words.
Cause CauseOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return Cause::Missing;
    case EACCES:
    case EPERM: return Cause::NoPermission;
    case EBUSY: return Cause::InUse;
    case EISDIR: return Cause::NotASerialDevice;
    case EIO:
    case ENXIO:
    case ENODEV: return Cause::NoAnswer;
    default: return Cause::Other;
    }
}

std::string OtherError(const std::string& path, int error)
{
    return "The system refused to open " + PortLabel(path) + ": " + ErrorText(error) + ".";
}

namespace {

// stat follows symbolic links, so a name under /dev/serial/by-id/ is described by the device it
// leads to.
std::string KindOfFile(const std::string& path)
{
    struct stat file {};
    if (stat(path.c_str(), &file) != 0) return "something else";
    if (S_ISREG(file.st_mode)) return "a regular file";
    if (S_ISDIR(file.st_mode)) return "a folder";
    if (S_ISBLK(file.st_mode)) return "a block device (a disk)";
    // Nothing here tests for a terminal: the callers come only after the device was found not to
    // be one.
    if (S_ISCHR(file.st_mode)) return "a character device that is no terminal";
    if (S_ISFIFO(file.st_mode)) return "a named pipe";
    if (S_ISSOCK(file.st_mode)) return "a socket";
    return "something else";
}

}  // namespace

std::string NotASerialDevice(const std::string& path)
{
    return PortLabel(path) + " is not a serial device: it is " + KindOfFile(path) + ".\n" +
           DevicesPresentText();
}

namespace {

// Writes the mode the way ls -l does: a character device with mode 0660 gives "crw-rw----".
std::string ModeText(mode_t mode)
{
    std::string text = S_ISCHR(mode) ? "c" : (S_ISDIR(mode) ? "d" : "-");
    // The order must stay read, write, execute for owner, group and others, since i % 3 picks the
    // letter: i = 4 is S_IWGRP and gives 'w'.
    const mode_t bits[] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP, S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
    for (std::size_t i = 0; i < std::size(bits); ++i) text += (mode & bits[i]) != 0 ? "rwx"[i % 3] : '-';
    return text;
}

struct User {
    std::string Name;
    gid_t PrimaryGroup = 0;
    // When false, Name holds the user id in digits and PrimaryGroup is a mere filler, not group 0.
    bool Known = false;
};

User LookUpUser(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    // A result of 0 with a null `found` means there is no such user, so both are checked. The
    // entry's strings live in `buffer`, and the name is copied out before that is freed.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return {found->pw_name, found->pw_gid, true};
    }
    return {std::to_string(uid), 0, false};
}

// Falls back to the number when the group has no entry or the lookup fails, which includes an
// entry too large for the buffer.
std::string GroupName(gid_t gid)
{
    std::vector<char> buffer(16384);
    group entry {};
    group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->gr_name;
    }
    return std::to_string(gid);
}

// Whether the user database puts the user into the group (from the next
// login on, that is).
bool UserIsListedIn(const User& user, gid_t gid)
{
    // Without an entry there is no name to look the groups up by.
    if (!user.Known) return false;
    // If 64 places are too few, getgrouplist fails and sets count to the number needed. For a user
    // in 70 groups the first call sets 70, the vector grows, and the second call fits.
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    while (getgrouplist(user.Name.c_str(), user.PrimaryGroup, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
    }
    // Cuts the vector to the entries filled in. The unused ones are zero and would otherwise pass
    // for membership in group 0.
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Whether this process has the group now.
bool ProcessHasGroup(gid_t gid)
{
    // Checked by itself because getgroups need not include the effective group.
    if (getegid() == gid) return true;
    // A size of 0 asks only for the number of groups and writes nothing.
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    // Only the first `got` entries are valid, and a failed call gives -1, which counts as not
    // having the group.
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

}  // namespace

// Goes from the device to the user: may the group open it at all, does this process have the
// group, does the user database list the user in it. The order matters, because each answer has
// its own remedy and the later texts hold only once the earlier checks have failed.
std::string NoPermission(const std::string& path)
{
    struct stat device {};
    if (stat(path.c_str(), &device) != 0) return "Permission denied: " + PortLabel(path) + ".";
    const std::string owner = LookUpUser(device.st_uid).Name;
    const std::string groupName = GroupName(device.st_gid);
    const User self = LookUpUser(geteuid());
    const std::string& user = self.Name;
    std::string text = "Permission denied: " + PortLabel(path) + " (" + ModeText(device.st_mode) +
                       " " + owner + ":" + groupName + ") ";

    // The group needs both reading and writing: with mode 0640 it counts as shut out.
    const bool groupMayOpen = (device.st_mode & S_IRGRP) != 0 && (device.st_mode & S_IWGRP) != 0;
    if (!groupMayOpen) {
        return text + "may be opened by its owner " + owner + " only.";
    }
    text += "may be opened by the members of group " + groupName + ". ";
    // A process keeps the groups it was given at login, so this is asked before the database,
    // which may already say something newer.
    if (ProcessHasGroup(device.st_gid)) {
        return text + "User " + user + " is one of them, yet the system refuses all the same (an "
                      "access control list or a security policy).";
    }
    // In the database but not in the process: the membership was added after this session began.
    if (UserIsListedIn(self, device.st_gid)) {
        return text + "User " + user + " has been added to it, but this session began before "
                      "that: log out and in again (or restart the computer), and the group counts.";
    }
    // The -a matters in this command: without it, -G replaces the user's other supplementary
    // groups instead of adding one.
    return text + "User " + user + " is not one of them. Add the user to the group:\n" + Indent +
           "sudo usermod -aG " + groupName + " " + user + "\n" +
           "then log out and in again: a new group counts from the next login on.";
}

namespace {

// What to do about a known holder; empty for any other program.
std::string HolderAdvice(const std::string& name)
{
    // Names are compared exactly. The advice carries no newline at its end; callers add one where
    // more follows.
    if (name == "ModemManager") {
        return std::string("ModemManager tries every new serial adapter as a modem and keeps it "
                           "open. Stop it while you work:\n") +
               Indent + "sudo systemctl stop ModemManager\n" + "or keep it off for good:\n" + Indent +
               "sudo systemctl disable --now ModemManager";
    }
    if (name == "brltty") {
        return std::string("brltty, the braille display service, takes adapters with some USB "
                           "serial chips (CH340, CP210x). Without a braille display, remove it:\n") +
               Indent + "sudo apt remove brltty\n" + "then plug the adapter in again.";
    }
    if (name == "quorvane") {
        return "Another Quorvane is connected to it: press Disconnect there first.";
    }
    return {};
}

// Gives "name (process 812)", or just "process 812" when the name is empty.
std::string HolderText(const DeviceHolder& holder)
{
    const std::string process = "process " + std::to_string(holder.Pid);
    return holder.Name.empty() ? process : holder.Name + " (" + process + ")";
}

}  // namespace

std::string InUse(const std::string& path)
{
    // An empty list has two meanings, told apart by Complete: the search ran to its end and found
    // nobody, or it was cut short.
    const DeviceHolderSearch search = FindDeviceHolders(path);
    const std::vector<DeviceHolder>& holders = search.Holders;
    std::string text = PortLabel(path) + " is in use by another program";
    std::string advice;
    if (holders.empty()) {
        text += search.Complete ? ", which could not be named: it may run as another user.\n"
                                : ", which could not be determined in time.\n";
        // The usual suspects run as root, out of an ordinary user's sight:
        // name them when they run at all.
        std::vector<std::string> named;
        for (const DeviceHolder& process : RunningProcesses()) {
            const std::string& name = process.Name;
            // Leaves out this program's own name, since its running says nothing about who has the
            // port, and reports a program with several processes only once.
            if (name == "quorvane" || std::find(named.begin(), named.end(), name) != named.end()) continue;
            const std::string known = HolderAdvice(name);
            if (known.empty()) continue;
            named.push_back(name);
            advice += name + " is running (process " + std::to_string(process.Pid) + ") and may be the one. " +
                      known + "\n";
        }
    } else {
        text += ": ";
        for (std::size_t i = 0; i < holders.size(); ++i) {
            text += (i == 0 ? "" : ", ") + HolderText(holders[i]);
        }
        text += ".\n";
        for (const DeviceHolder& holder : holders) {
            const std::string known = HolderAdvice(holder.Name);
            // Two processes of the same program bring the same advice, so it is added only if it
            // is not in the text yet.
            if (!known.empty() && advice.find(known) == std::string::npos) advice += known + "\n";
        }
    }
    // No known program was involved, so the general advice has to do.
    if (advice.empty()) advice = "Close it in the program that has it, then press Connect again.";
    return text + advice;
}

const char* const OneAndAHalfStopBitsRefused = "2 stop bits, which Linux sends for 1.5";

// A lock file of a running process (or one being written) keeps the port.
std::string LockFileHeld(const std::string& path, const SerialOpenFailure& failure)
{
    const std::string& file = failure.LockFile;
    // A process id of 0 means the file names nobody yet, so there is no holder to look up and
    // trying again is the only advice.
    if (failure.HolderPid == 0) {
        return PortLabel(path) + " is being taken by another program: its lock file " + file +
               " was made moments ago and names no process yet. Press Connect again in a moment.";
    }
    // The id comes from the file, not from a look at who has the device open, so the process may
    // be an unrelated one that was given the number later. That is why the text ends with how to
    // remove the file.
    const DeviceHolder holder = ProcessById(failure.HolderPid);
    const std::string known = HolderAdvice(holder.Name);
    return PortLabel(path) + " is in use by another program: " + HolderText(holder) +
           " holds its lock file " + file + ".\n" +
           (known.empty() ? "Close it in the program that has it, then press Connect again." : known) +
           "\nIf that process does not use the port (the file was left behind by a program that "
           "ended, and its process id has been given to another since), remove the file:\n" +
           Indent + "sudo rm " + file;
}

}  // namespace SerialDiagnosisSystem
