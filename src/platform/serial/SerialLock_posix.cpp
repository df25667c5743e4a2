#include "platform/serial/SerialLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

// UUCP lock files: "LCK..<device>" in the lock folder, named after the
// device node (a link under /dev/serial/by-id/ is followed first, so every
// name of a device meets the same file), holding the holder's process id
// as text, usually ten characters right-aligned and a newline.
//
// A file that names a running process holds the device for it. One whose
// process is gone is stale: it is removed and made anew. One that names no
// process (empty, or garbage) is being written by its maker if it is only
// moments old, and is taken as held then; an older one was left behind
// half-written and is stale. A lock file names a process id, nothing more,
// so the id of a process that ended without removing its file may since
// belong to another process; the details of the refusal say how to remove
// such a file by hand.
//
// Two programs may find the same stale file at once. Both would remove it
// and make their own, and the second would remove the first one's fresh
// file: both would believe they hold the device. So a stale file is first
// renamed aside, which moves exactly one file, and removed only if it is
// the very file that was judged (same inode and modification time); a
// fresh file moved aside by mistake is put back. And a file this process
// made counts only once it is read back from its name holding this
// process's id. A link is never followed: not to read a pid, not to
// remove, not to make a file.

namespace {

// Long enough for any program to write the process id into the file it
// has just made.
constexpr std::time_t WritingGraceSeconds = 5;

std::mutex& FolderGuard()
{
    static std::mutex guard;
    return guard;
}

std::string& Folder()
{
    static std::string folder = "/var/lock";
    return folder;
}

// --- The files this process holds, for the ends that skip Release --------
//
// Kept in fixed slots with lock-free states, so that a signal handler may
// walk them: a slot is Free, being Filled, Held, or being Removed. A run
// holds one port at a time; a file past the last slot is still removed on
// close, only not by the signal handler.
enum SlotState : int { Free, Filling, Held, Removing };
struct HeldFile {
    std::atomic<int> State{Free};
    char Path[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
HeldFile HeldFiles[8];

void Remember(const std::string& path)
{
    if (path.size() >= PATH_MAX) return;
    for (HeldFile& slot : HeldFiles) {
        int expected = Free;
        if (slot.State.compare_exchange_strong(expected, Filling)) {
            std::memcpy(slot.Path, path.c_str(), path.size() + 1);
            slot.State.store(Held);
            return;
        }
    }
}

bool Remembered(const std::string& path)
{
    for (const HeldFile& slot : HeldFiles) {
        if (slot.State.load() == Held && path == slot.Path) return true;
    }
    return false;
}

void Forget(const std::string& path)
{
    for (HeldFile& slot : HeldFiles) {
        if (slot.State.load() == Held && path == slot.Path) {
            int expected = Held;
            slot.State.compare_exchange_strong(expected, Free);
            return;
        }
    }
}

// Async-signal-safe: atomics and unlink only.
void RemoveHeldFiles()
{
    for (HeldFile& slot : HeldFiles) {
        int expected = Held;
        if (slot.State.compare_exchange_strong(expected, Removing)) {
            (void)unlink(slot.Path);
            slot.State.store(Free);
        }
    }
}

extern "C" void RemoveHeldFilesAtExit() { RemoveHeldFiles(); }

extern "C" void RemoveHeldFilesAndEnd(int signal)
{
    const int saved = errno;
    RemoveHeldFiles();
    errno = saved;
    // SA_RESETHAND gave the signal its default action back: raised again,
    // it ends the program as it would have without this handler.
    (void)raise(signal);
}

// Whenever a file is made: remove what is held at exit, and when a signal
// that would end the program arrives. A signal that is ignored ends
// nothing, and one that has a handler of its own ends the program as that
// handler decides (through exit, which removes the files); each is looked
// at anew, as the program may have changed them meanwhile.
void InstallCleanup()
{
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(RemoveHeldFilesAtExit); });
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = RemoveHeldFilesAndEnd;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        (void)sigaction(signal, &action, nullptr);
    }
}

// --- Reading and making lock files --------------------------------------

// "LCK..ttyUSB0" for /dev/ttyUSB0 and every link to it; empty when the
// path names no file.
std::string LockName(const std::string& devicePath)
{
    char* real = realpath(devicePath.c_str(), nullptr);
    const std::string device = real != nullptr ? real : devicePath;
    std::free(real);
    const std::size_t slash = device.rfind('/');
    const std::string base = slash == std::string::npos ? device : device.substr(slash + 1);
    return base.empty() ? std::string() : "LCK.." + base;
}

// The process id the file names: optional blanks, decimal digits, optional
// blanks and line ends; 0 for anything else (and for a file that cannot be
// read or is a link: a lock file is a plain file).
long NamedPid(const std::string& file)
{
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[64];
    ssize_t length;
    do {
        length = read(fd, text, sizeof text - 1);
    } while (length < 0 && errno == EINTR);
    close(fd);
    if (length <= 0) return 0;
    const char* at = text;
    const char* end = text + length;
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    long pid = 0;
    const char* digits = at;
    for (; at < end && *at >= '0' && *at <= '9'; ++at) {
        if (pid > INT_MAX / 10) return 0;
        pid = pid * 10 + (*at - '0');
    }
    if (at == digits || pid > INT_MAX) return 0;
    for (; at < end; ++at) {
        if (*at != ' ' && *at != '\t' && *at != '\n' && *at != '\r') return 0;
    }
    return pid;
}

bool IsRunning(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// Which file a name stood for: another file under the same name, even one
// made in the same second in the same place, differs in one of these.
struct Identity {
    dev_t Device = 0;
    ino_t Inode = 0;
    timespec Modified{};
};

Identity IdentityOf(const struct stat& info) { return {info.st_dev, info.st_ino, info.st_mtim}; }

bool SameFile(const Identity& a, const Identity& b)
{
    return a.Device == b.Device && a.Inode == b.Inode && a.Modified.tv_sec == b.Modified.tv_sec &&
           a.Modified.tv_nsec == b.Modified.tv_nsec;
}

// What a look at a device's lock file found.
enum class FileState { Absent, Ours, Held, Stale };
struct Seen {
    FileState State = FileState::Absent;
    long Pid = 0;
    Identity File = {};  // the file looked at (not where a link leads)
};

Seen Inspect(const std::string& file)
{
    struct stat info {};
    // A folder that cannot be searched hides any lock file: none to obey.
    if (lstat(file.c_str(), &info) != 0) return {};
    const long pid = NamedPid(file);
    if (pid == 0) {
        const std::time_t age = std::time(nullptr) - info.st_mtime;
        return {age >= 0 && age < WritingGraceSeconds ? FileState::Held : FileState::Stale, 0, IdentityOf(info)};
    }
    if (pid == getpid()) return {FileState::Ours, pid, IdentityOf(info)};
    return {IsRunning(pid) ? FileState::Held : FileState::Stale, pid, IdentityOf(info)};
}

enum class Removal { Removed, NotThere, NotAllowed };

// Removes the stale file judged, and never another one made meanwhile
// under its name: renaming moves one file at once, and what was moved is
// looked at before it is removed. Whatever happened, the name is to be
// looked at again, except when this process may not move files there.
Removal RemoveStale(const std::string& file, const Identity& judged)
{
    const std::string aside = file + ".stale." + std::to_string(getpid());
    if (rename(file.c_str(), aside.c_str()) != 0) {
        return errno == ENOENT ? Removal::NotThere : Removal::NotAllowed;
    }
    struct stat moved {};
    if (lstat(aside.c_str(), &moved) == 0 && !SameFile(IdentityOf(moved), judged)) {
        // Another program's file, made since the stale one was judged: back
        // under its name. Where yet another file has taken the name, that
        // one holds the port now and this one goes.
        if (link(aside.c_str(), file.c_str()) != 0 && errno != EEXIST) {
            // A file system without hard links: back by renaming.
            (void)rename(aside.c_str(), file.c_str());
            return Removal::Removed;
        }
    }
    (void)unlink(aside.c_str());
    return Removal::Removed;
}

// Makes the file with this process's id in it and reads it back from its
// name; 0, EAGAIN when the name no longer leads to it (another program
// took the name meanwhile), or the error.
int MakeLockFile(const std::string& file)
{
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    // Readable by everyone whatever the umask: other programs read it.
    (void)fchmod(fd, 0644);
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
    const bool written = write(fd, text, static_cast<std::size_t>(length)) == length;
    struct stat made {};
    const bool known = fstat(fd, &made) == 0;
    close(fd);
    if (!written || !known) {
        (void)unlink(file.c_str());
        return EIO;
    }
    struct stat named {};
    if (lstat(file.c_str(), &named) != 0 || named.st_dev != made.st_dev || named.st_ino != made.st_ino ||
        NamedPid(file) != getpid()) {
        return EAGAIN;
    }
    return 0;
}

}  // namespace

void SetSerialLockFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(FolderGuard());
    Folder() = folder;
}

std::string SerialLockFolder()
{
    std::lock_guard<std::mutex> guard(FolderGuard());
    return Folder();
}

SerialLock::~SerialLock() { Release(); }

bool SerialLock::Take(const std::string& devicePath)
{
    Release();
    HolderPid = 0;
    HolderPath.clear();
    const std::string folder = SerialLockFolder();
    const std::string name = LockName(devicePath);
    if (folder.empty() || name.empty()) return true;
    const std::string file = folder + "/" + name;
    // Another program may make, move or remove its file at the same
    // moment: look again when it did.
    Seen seen;
    for (int attempt = 0; attempt < 8; ++attempt) {
        seen = Inspect(file);
        switch (seen.State) {
        case FileState::Ours:
            // Another port of this very process holds it, and the device
            // itself refuses a second opener; or a process that had this
            // id before left the file behind, and it is this one's now.
            if (!Remembered(file)) Hold(file);
            return true;
        case FileState::Held:
            HolderPid = seen.Pid;
            HolderPath = file;
            return false;
        case FileState::Stale:
            // Not ours to remove (another user's file in a sticky folder):
            // the device goes unmarked.
            if (RemoveStale(file, seen.File) == Removal::NotAllowed) return true;
            continue;
        case FileState::Absent:
            break;
        }
        const int error = MakeLockFile(file);
        if (error == 0) {
            Hold(file);
            return true;
        }
        // No folder, or no right to write in it: go on unmarked.
        if (error != EEXIST && error != EAGAIN) return true;
    }
    // The name changed hands at every look: whoever has it now keeps it.
    HolderPid = seen.Pid;
    HolderPath = file;
    return false;
}

void SerialLock::Hold(const std::string& file)
{
    OwnPath = file;
    Remember(file);
    InstallCleanup();
}

void SerialLock::Release()
{
    if (OwnPath.empty()) return;
    Forget(OwnPath);
    // Never a file another program made after ours was gone.
    if (NamedPid(OwnPath) == getpid()) (void)unlink(OwnPath.c_str());
    OwnPath.clear();
}

void ReleaseSerialLocks() { RemoveHeldFiles(); }
