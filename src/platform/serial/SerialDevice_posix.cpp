#include "platform/serial/SerialDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cerrno>

#include "platform/serial/SerialSpeed_posix.h"
#include "platform/serial/SerialTerminal_posix.h"
#include "platform/system/Ticks.h"

std::string SerialDevicePath(const std::string& portName)
{
    if (!portName.empty() && portName.front() == '/') return portName;
    // "COMn": the n-th built-in port, counted from 1 as the port list does.
    if (portName.size() > 3 && (portName[0] == 'C' || portName[0] == 'c') &&
        (portName[1] == 'O' || portName[1] == 'o') && (portName[2] == 'M' || portName[2] == 'm')) {
        unsigned long number = 0;
        bool digits = true;
        for (std::size_t i = 3; i < portName.size() && digits; ++i) {
            const unsigned char c = static_cast<unsigned char>(portName[i]);
            digits = std::isdigit(c) != 0 && number < 100000;
            number = number * 10 + (c - '0');
        }
        if (digits && number >= 1) return "/dev/ttyS" + std::to_string(number - 1);
    }
    return "/dev/" + portName;
}

namespace {

tcflag_t CharacterSizeFlag(std::uint8_t dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

// The modem lines the link holds while open; false when the driver has
// none to set.
//  - "None": DTR and RTS both off.
//  - "RTS/CTS": the link drives RTS by the receive handshake and never holds
//    its output on CTS. Linux offers only CRTSCTS, which would also hold
//    output on CTS, so CRTSCTS stays off and RTS is simply asserted: the
//    handshake would drop it only with a nearly full input queue, which a
//    reader that takes every answer whole never has.
//  - "DSR/DTR": the same reasoning for DTR, which stays asserted; output is
//    never held on DSR (Linux has no DSR flow control anyway).
// Any other value configures the port as "None".
bool HoldModemLines(int fd, std::uint8_t flowControl)
{
    int raise = 0;
    if (flowControl == 1) raise = TIOCM_RTS;
    if (flowControl == 2) raise = TIOCM_DTR;
    return SetModemLines(fd, raise, (TIOCM_RTS | TIOCM_DTR) & ~raise);
}

std::uint8_t DataBitsOf(tcflag_t flags)
{
    switch (flags & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
    }
}

// What the driver holds now, in the link's codes; a parity or flow control
// that is none of the link's is 255. Where the driver cannot say (the
// speed, the modem lines), what was asked stands.
SerialLineSettings HeldLineSettings(int fd, const SerialLineSettings& asked, bool modemLinesSet)
{
    SerialLineSettings held = WithKnownCodes(asked);
    termios t{};
    if (ReadTerminal(fd, t)) {
        held.DataBits = DataBitsOf(t.c_cflag);
        held.Parity = (t.c_cflag & PARENB) == 0 ? 0 : ((t.c_cflag & PARODD) != 0 ? 1 : 2);
        if ((t.c_cflag & CMSPAR) != 0) held.Parity = 255;
        held.StopBits = (t.c_cflag & CSTOPB) != 0 ? 2 : 0;
        if ((t.c_cflag & CRTSCTS) != 0 || (t.c_iflag & (IXON | IXOFF)) != 0) held.FlowControl = 255;
    }
    (void)GetSerialLineSpeed(fd, held.BaudRateBps);
    int lines = 0;
    // A driver without modem lines can hold "None" only.
    if (!modemLinesSet && WithKnownCodes(asked).FlowControl != 0) held.FlowControl = 255;
    if (modemLinesSet && held.FlowControl != 255 && ReadModemLines(fd, lines)) {
        const bool rts = (lines & TIOCM_RTS) != 0;
        const bool dtr = (lines & TIOCM_DTR) != 0;
        held.FlowControl = rts && dtr ? 255 : (rts ? 1 : (dtr ? 2 : 0));
    }
    return held;
}

// Sets the line; the first setting the driver would not take, or None.
// A driver takes what it can and says so only when it took nothing at
// all: what it holds is read back and compared.
SerialSetting ApplyLineSettings(int fd, const SerialLineSettings& settings)
{
    termios t{};
    if (!ReadTerminal(fd, t)) return SerialSetting::None;
    cfmakeraw(&t);
    // CLOCAL: a missing carrier must neither block the open nor hang up the
    // line; HUPCL off so closing leaves the modem lines to the next user.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= CLOCAL | CREAD | CharacterSizeFlag(settings.DataBits);
    if (settings.Parity == 1) t.c_cflag |= PARENB | PARODD;
    if (settings.Parity == 2) t.c_cflag |= PARENB;
    // Linux has no 1.5 stop bits: one and a half sends two, which every
    // receiver set to 1.5 (or 1) accepts.
    if (settings.StopBits == 1 || settings.StopBits == 2) t.c_cflag |= CSTOPB;
    // Parity errors are not checked on input (INPCK stays off): a damaged
    // byte is delivered as received and the frame's CRC rejects it.
    t.c_iflag &= ~static_cast<tcflag_t>(INPCK | IXON | IXOFF | IXANY);
    // Reads return at once with whatever is queued; waiting is done with
    // poll, never inside read.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    (void)WriteTerminal(fd, t);
    (void)SetSerialLineSpeed(fd, settings.BaudRateBps);
    const bool modemLinesSet = HoldModemLines(fd, settings.FlowControl);
    // A pseudo-terminal has no line: it keeps no parity or character size
    // and carries the bytes as they are, whatever it was told.
    if (IsPseudoTerminal(fd)) return SerialSetting::None;
    return FirstSettingNotHeld(settings, HeldLineSettings(fd, settings, modemLinesSet));
}

}  // namespace

// poll waits without reading: nothing is read ahead, nothing else kept.
struct SerialDevice::SystemPart {};

SerialDevice::SerialDevice() = default;
SerialDevice::~SerialDevice() { Close(); }

bool SerialDevice::Open(const std::string& path, const SerialLineSettings& settings)
{
    Close();
    Failure = {};
    // Programs that mark a port with a lock file look for such a file
    // first; so does this one, and marks the port before opening it.
    if (!UucpLock.Take(path)) {
        Failure.Failed = SerialOpenFailure::Step::UucpLockFile;
        Failure.HolderPid = UucpLock.Holder();
        Failure.LockFile = UucpLock.HolderFile();
        return false;
    }
    // O_NONBLOCK so that a port waiting for a carrier cannot block the open.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Failure = {SerialOpenFailure::Step::Open, errno};
        UucpLock.Release();
        return false;
    }
    // The port belongs to one user at a time. TIOCEXCL refuses later opens
    // by ordinary users but not by root; the advisory lock refuses every
    // opener that asks for it, root included, and goes away with the file.
    if (!isatty(fd)) {
        Failure = {SerialOpenFailure::Step::NotATerminal, errno};
    } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        Failure = {SerialOpenFailure::Step::ExclusiveLock, errno};
    }
    if (Failure.Failed != SerialOpenFailure::Step::None) {
        ::close(fd);
        UucpLock.Release();
        return false;
    }
    (void)ioctl(fd, TIOCEXCL);
    const SerialSetting refused = ApplyLineSettings(fd, settings);
    if (refused != SerialSetting::None) {
        Failure.Failed = SerialOpenFailure::Step::LineSettings;
        Failure.Refused = refused;
        Failure.Asked = settings;
        // Closing gives the exclusive flag back, as Close does.
        (void)ioctl(fd, TIOCNXCL);
        ::close(fd);
        UucpLock.Release();
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    (void)tcflush(fd, TCIOFLUSH);
    Handle = fd;
    return true;
}

namespace {
int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }
}  // namespace

void SerialDevice::Close()
{
    if (Handle == Closed) return;
    const int fd = Descriptor(Handle);
    // The exclusive flag outlives this file when someone else still holds
    // the terminal (the other side of a pseudo-terminal may): give it back.
    (void)ioctl(fd, TIOCNXCL);
    ::close(fd);
    Handle = Closed;
    UucpLock.Release();
}

std::size_t SerialDevice::InputQueueCount() const
{
    int count = 0;
    if (Handle == Closed || ioctl(Descriptor(Handle), FIONREAD, &count) != 0 || count < 0) return 0;
    return static_cast<std::size_t>(count);
}

void SerialDevice::FlushInputQueue()
{
    (void)tcflush(Descriptor(Handle), TCIFLUSH);
}

bool SerialDevice::Write(const std::uint8_t* data, std::size_t length)
{
    if (Handle == Closed) return false;
    while (length > 0) {
        const ssize_t n = ::write(Descriptor(Handle), data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t SerialDevice::ReadQueued(std::uint8_t* out, std::size_t max)
{
    if (Handle == Closed || max == 0) return 0;
    for (;;) {
        const ssize_t n = ::read(Descriptor(Handle), out, max);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

bool SerialDevice::WaitForInput(std::uint32_t timeoutMs)
{
    if (Handle == Closed) {
        SleepMs(timeoutMs);
        return false;
    }
    pollfd p{Descriptor(Handle), POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::min<std::uint32_t>(timeoutMs, INT_MAX)));
    // A line that is gone (a USB adapter pulled out, a pseudo-terminal
    // whose other side closed) is hung up: from then on poll reports it
    // readable, hung up and in error at once and for ever, and a read gives
    // nothing. Taken as readable, that would spin every wait of the link;
    // wait out the time like a silent line instead.
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        SleepMs(timeoutMs);
        return false;
    }
    return ready > 0 && (p.revents & POLLIN) != 0;
}
