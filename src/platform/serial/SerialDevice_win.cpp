#include "platform/serial/SerialDevice.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

#include "platform/serial/CommTimeouts.h"
#include "platform/system/Ticks.h"
#include "platform/system/WideText_win.h"

namespace {

// "COM5", "com5", "USB-SERIAL CH340 (COM5)": the number of the COM port a
// name ends with, or 0.
unsigned long TrailingComNumber(const std::string& name)
{
    std::string text = name;
    if (!text.empty() && text.back() == ')') text.pop_back();
    std::size_t digits = text.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1])) != 0) --digits;
    if (digits == text.size() || digits < 3 || text.size() - digits > 6) return 0;
    const std::string prefix = text.substr(digits - 3, 3);
    if (!(std::toupper(static_cast<unsigned char>(prefix[0])) == 'C' &&
          std::toupper(static_cast<unsigned char>(prefix[1])) == 'O' &&
          std::toupper(static_cast<unsigned char>(prefix[2])) == 'M')) {
        return 0;
    }
    // A bare "COMn", or "(COMn)" at the end of a description.
    if (digits > 3 && !(name.back() == ')' && text[digits - 4] == '(')) return 0;
    return std::stoul(text.substr(digits));
}

HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Sets the port's time-outs; false when the driver refuses them.
bool SetTimeouts(HANDLE port, const CommTimeouts& wanted)
{
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = wanted.ReadIntervalTimeout;
    timeouts.ReadTotalTimeoutMultiplier = wanted.ReadTotalTimeoutMultiplier;
    timeouts.ReadTotalTimeoutConstant = wanted.ReadTotalTimeoutConstant;
    timeouts.WriteTotalTimeoutMultiplier = wanted.WriteTotalTimeoutMultiplier;
    timeouts.WriteTotalTimeoutConstant = wanted.WriteTotalTimeoutConstant;
    return SetCommTimeouts(port, &timeouts) != FALSE;
}

// The device control block for the settings over what the driver held
// before, with the modem lines the link holds while open.
//  - "None": DTR and RTS both off.
//  - "RTS/CTS": the driver drives RTS by its receive handshake and never
//    holds output on CTS.
//  - "DSR/DTR": the same for DTR; output is never held on DSR.
// Any other value configures the port as "None".
DCB DeviceControlFor(const DCB& before, const SerialLineSettings& settings)
{
    DCB dcb = before;
    dcb.BaudRate = settings.BaudRateBps;
    dcb.ByteSize = settings.DataBits;
    dcb.Parity = settings.Parity == 1 ? ODDPARITY : (settings.Parity == 2 ? EVENPARITY : NOPARITY);
    dcb.StopBits = settings.StopBits == 1 ? ONE5STOPBITS : (settings.StopBits == 2 ? TWOSTOPBITS : ONESTOPBIT);
    dcb.fBinary = TRUE;
    // Parity is checked by the driver, but a damaged byte is delivered as
    // received (no error character): the frame's CRC rejects it.
    dcb.fParity = settings.Parity != 0 ? TRUE : FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = settings.FlowControl == 2 ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_DISABLE;
    dcb.fRtsControl = settings.FlowControl == 1 ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
    return dcb;
}

// The driver's settings in the link's codes, as far as they are the link's.
SerialLineSettings LineSettingsOf(const DCB& dcb)
{
    SerialLineSettings settings;
    settings.BaudRateBps = dcb.BaudRate;
    settings.DataBits = dcb.ByteSize;
    settings.Parity = dcb.Parity == ODDPARITY ? 1 : (dcb.Parity == EVENPARITY ? 2 : 0);
    settings.StopBits = dcb.StopBits == ONE5STOPBITS ? 1 : (dcb.StopBits == TWOSTOPBITS ? 2 : 0);
    settings.FlowControl =
        dcb.fRtsControl == RTS_CONTROL_HANDSHAKE ? 1 : (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE ? 2 : 0);
    return WithKnownCodes(settings);
}

// Wine runs the program on Linux, and its COM ports lead to Linux devices,
// the tests' ones to pseudo-terminals.
bool RunsUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Sets the line; the first setting the driver would not take, or None.
// SetCommState takes the settings whole or not at all: when it refuses
// them, they are offered one more at a time to find the one it refuses.
//
// Not under Wine: Wine sets a Linux device through a C library that calls
// a setting refused when the device changed nothing, and a pseudo-terminal
// (no line, so no parity) changes nothing when told a parity it already
// dropped: the same port would open once and then be refused. The port
// goes on with what the device holds, as a pseudo-terminal must; Linux's
// own build reads back what a Linux driver holds.
SerialSetting ApplyLineSettings(HANDLE port, const DCB& before, const SerialLineSettings& asked)
{
    const auto takes = [&](const SerialLineSettings& settings) {
        DCB dcb = DeviceControlFor(before, settings);
        if (SetCommState(port, &dcb)) return true;
        // Most drivers take 1.5 stop bits with 5 data bits only; two stop
        // bits are what every receiver set to 1.5 (or 1) accepts.
        if (settings.StopBits != 1) return false;
        dcb.StopBits = TWOSTOPBITS;
        return SetCommState(port, &dcb) != FALSE;
    };
    const SerialLineSettings settings = WithKnownCodes(asked);
    if (takes(settings) || RunsUnderWine()) return SerialSetting::None;
    return FirstSettingRefused(LineSettingsOf(before), settings, takes);
}

}  // namespace

std::string SerialDevicePath(const std::string& portName)
{
    if (portName.rfind("\\\\.\\", 0) == 0) return portName;
    // "COM10" and above can only be opened by their device name, and the
    // device name works for every port.
    if (const unsigned long number = TrailingComNumber(portName); number >= 1) {
        return "\\\\.\\COM" + std::to_string(number);
    }
    return "\\\\.\\" + portName;
}

// Windows waits for input by reading it: a wait reads one byte, which the
// next ReadQueued hands out first. A read only ever runs with time-outs
// that bound it; QueuedReads tells whether the port's are the ones of
// ReadQueued (returning at once) now.
struct SerialDevice::SystemPart {
    std::uint8_t LookAhead = 0;
    bool HasLookAhead = false;
    bool QueuedReads = false;
};

SerialDevice::SerialDevice() = default;
SerialDevice::~SerialDevice() { Close(); }

bool SerialDevice::Open(const std::string& path, const SerialLineSettings& settings)
{
    Close();
    Failure = {};
    // No sharing: Windows gives a COM port to one program at a time.
    const HANDLE port = CreateFileW(WideText(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        Failure = {SerialOpenFailure::Step::Open, static_cast<int>(GetLastError())};
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (GetFileType(port) != FILE_TYPE_CHAR || !GetCommState(port, &dcb)) {
        Failure = {SerialOpenFailure::Step::NotATerminal, static_cast<int>(GetLastError())};
        CloseHandle(port);
        return false;
    }
    (void)SetupComm(port, 1024, 1024);
    const SerialSetting refused = ApplyLineSettings(port, dcb, settings);
    if (refused != SerialSetting::None) {
        Failure.Failed = SerialOpenFailure::Step::LineSettings;
        Failure.Refused = refused;
        Failure.Asked = settings;
        CloseHandle(port);
        return false;
    }
    (void)PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    Handle = reinterpret_cast<std::intptr_t>(port);
    System = std::make_unique<SystemPart>();
    System->QueuedReads = SetTimeouts(port, CommTimeoutsForQueuedReads());
    return true;
}

void SerialDevice::Close()
{
    if (Handle == Closed) return;
    CloseHandle(Native(Handle));
    Handle = Closed;
    System.reset();
}

std::size_t SerialDevice::InputQueueCount() const
{
    if (Handle == Closed) return 0;
    DWORD errors = 0;
    COMSTAT status{};
    const std::size_t ahead = System->HasLookAhead ? 1 : 0;
    if (!ClearCommError(Native(Handle), &errors, &status)) return ahead;
    return ahead + status.cbInQue;
}

void SerialDevice::FlushInputQueue()
{
    System->HasLookAhead = false;
    (void)PurgeComm(Native(Handle), PURGE_RXCLEAR);
}

bool SerialDevice::Write(const std::uint8_t* data, std::size_t length)
{
    if (Handle == Closed) return false;
    while (length > 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length, 0x10000));
        if (!WriteFile(Native(Handle), data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        length -= written;
    }
    return true;
}

std::size_t SerialDevice::ReadQueued(std::uint8_t* out, std::size_t max)
{
    if (Handle == Closed || max == 0) return 0;
    std::size_t got = 0;
    if (System->HasLookAhead) {
        out[got++] = System->LookAhead;
        System->HasLookAhead = false;
    }
    // Without the time-outs of a read that returns at once, the driver's
    // own (none at all, by default) could hold the read: then read nothing.
    if (!System->QueuedReads) System->QueuedReads = SetTimeouts(Native(Handle), CommTimeoutsForQueuedReads());
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(max - got, 0x10000));
    if (want > 0 && System->QueuedReads && ReadFile(Native(Handle), out + got, want, &n, nullptr)) got += n;
    return got;
}

bool SerialDevice::WaitForInput(std::uint32_t timeoutMs)
{
    if (Handle == Closed) {
        SleepMs(timeoutMs);
        return false;
    }
    const HANDLE port = Native(Handle);
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(port, &errors, &status)) {
        // A line that is gone (a USB adapter pulled out) fails every call:
        // wait out the time like a silent line, so the link does not spin.
        SleepMs(timeoutMs);
        return false;
    }
    if (System->HasLookAhead || status.cbInQue > 0) return true;
    // A wait of 0 is the look at the queue just made.
    const std::optional<CommTimeouts> waiting = CommTimeoutsForWait(timeoutMs);
    if (!waiting) return false;
    // The driver ends a one-byte read when the byte comes or the time is
    // up; the byte is kept for the next ReadQueued.
    const std::uint32_t started = TickCountMs();
    DWORD n = 0;
    System->QueuedReads = false;
    const bool waited = SetTimeouts(port, *waiting);
    const bool read = waited && ReadFile(port, &System->LookAhead, 1, &n, nullptr) != FALSE;
    System->QueuedReads = SetTimeouts(port, CommTimeoutsForQueuedReads());
    if (read && n == 1) {
        System->HasLookAhead = true;
        return true;
    }
    // A read that ended empty ends the wait: the caller looks at the clock
    // and waits again for what is left, so a byte that comes meanwhile is
    // never slept through. Only a read that failed (the line went away
    // meanwhile) waits out the rest of the time like a silent line.
    if (read) return false;
    const std::uint32_t spent = TickCountMs() - started;
    if (spent < timeoutMs) SleepMs(timeoutMs - spent);
    return false;
}
