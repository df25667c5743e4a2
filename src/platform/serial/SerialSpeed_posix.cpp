// Line speed through the kernel's termios2, which takes any speed in bits
// per second. <termios.h> must not be included here: its struct termios
// differs from the kernel's one that <asm/termbits.h> declares.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "platform/serial/SerialSpeed_posix.h"

bool SetSerialLineSpeed(int fd, std::uint32_t baudRateBps)
{
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = baudRateBps;
    t.c_ospeed = baudRateBps;
    return ioctl(fd, TCSETS2, &t) == 0;
}

bool GetSerialLineSpeed(int fd, std::uint32_t& baudRateBps)
{
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    baudRateBps = t.c_ospeed;
    return true;
}
