#pragma once
// The serial device under the RTU link: a thin layer over the system's
// serial calls (termios on Linux, the communications API on Windows), so
// that nothing above platform/ touches a descriptor or a handle.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/serial/SerialDiagnosis.h"
#include "platform/serial/SerialLineSettings.h"
#include "platform/serial/SerialLock.h"

// Device path of a port name as the user types or picks it. Linux: "COMn"
// (n from 1) names the n-th built-in port /dev/ttyS(n-1); a text starting
// with "/" is a path already; any other text names a device under /dev
// ("ttyUSB0"). Windows: "COMn", also with a description in front
// ("USB-SERIAL CH340 (COM5)"), is the device \\.\COMn.
std::string SerialDevicePath(const std::string& portName);

class SerialDevice {
public:
    SerialDevice();
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens the device for this process alone and sets it to raw 8-bit
    // transfer with the given line settings. False when the device is
    // missing, not a terminal, already open by anyone (this process
    // included), or held by another process's lock file. While open, the
    // device carries this process's lock file (SerialLock.h). False too
    // when the driver will not take a setting (LastOpenFailure names it);
    // a pseudo-terminal has no line and takes them all.
    bool Open(const std::string& path, const SerialLineSettings& settings);
    // Which step of the last Open failed and why (DescribeSerialOpenFailure
    // puts it in words); Step::None after an open that worked.
    const SerialOpenFailure& LastOpenFailure() const { return Failure; }
    void Close();
    bool IsOpen() const { return Handle != Closed; }

    // Bytes waiting in the input queue; 0 when closed or on error.
    std::size_t InputQueueCount() const;
    // Drops everything received and not yet read; returns how many bytes
    // were dropped (at most a few kilobytes are read away, so a line that
    // never stops cannot hold the caller).
    std::size_t DiscardInput();
    // Writes the whole buffer; false if the device refused part of it.
    bool Write(const std::uint8_t* data, std::size_t length);
    // Reads at most max bytes that are already queued, without waiting for
    // more; returns how many (0 when none, closed or on error).
    std::size_t ReadQueued(std::uint8_t* out, std::size_t max);
    // Waits until input is waiting or timeoutMs has passed; true if input
    // is waiting.
    bool WaitForInput(std::uint32_t timeoutMs);

private:
    // Tells the driver to drop what it has received (DiscardInput).
    void FlushInputQueue();

    static constexpr std::intptr_t Closed = -1;
    std::intptr_t Handle = Closed;  // file descriptor or system handle
    SerialLock UucpLock;
    SerialOpenFailure Failure;
    // What only one system keeps of an open device, in a part of its own
    // (Windows: the byte a wait has read ahead).
    struct SystemPart;
    std::unique_ptr<SystemPart> System;
};
