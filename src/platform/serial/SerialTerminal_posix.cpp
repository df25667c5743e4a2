/*
 * Wraps single terminal calls on a descriptor the caller opened and keeps, turning each result
 * into true or false.
 */
#include "platform/serial/SerialTerminal_posix.h"

#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

bool ReadTerminal(int fd, termios& settings) { return tcgetattr(fd, &settings) == 0; }

bool WriteTerminal(int fd, const termios& settings) { return tcsetattr(fd, TCSANOW, &settings) == 0; }

bool SetModemLines(int fd, int raise, int lower)
{
    // With nothing to raise the first call is skipped; lowering is attempted even when raising
    // failed, and both must succeed for true.
    const bool raised = raise == 0 || ioctl(fd, TIOCMBIS, &raise) == 0;
    return ioctl(fd, TIOCMBIC, &lower) == 0 && raised;
}

bool ReadModemLines(int fd, int& lines) { return ioctl(fd, TIOCMGET, &lines) == 0; }

bool IsPseudoTerminal(int fd)
{
    struct stat device {};
    if (fstat(fd, &device) != 0 || !S_ISCHR(device.st_mode)) return false;
    const unsigned int kind = major(device.st_rdev);
    // Unix98 slave terminals spread over a range of major numbers, the older BSD-style ones have a
    // single one.
    return (kind >= UNIX98_PTY_SLAVE_MAJOR && kind < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT) ||
           kind == PTY_SLAVE_MAJOR;
}
