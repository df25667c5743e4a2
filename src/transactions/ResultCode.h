#pragma once
// Outcome of every Modbus transaction and the text the user sees for it.
#include <atomic>
#include <cstdint>
#include <string>

// One byte shared by two kinds of value: a slave's exception code exactly as
// it arrived (1..8, or whatever the slave sent), or the master's own codes
// (0 and 100 and above).
using ResultCode = std::uint8_t;

namespace Result {
constexpr ResultCode Success = 0;
constexpr ResultCode WrongParameters = 100;
constexpr ResultCode TimeOut = 101;
constexpr ResultCode WrongSlaveAddress = 102;
constexpr ResultCode WrongFunction = 103;
constexpr ResultCode WrongCount = 104;
constexpr ResultCode PortReadError = 106;   // reserved, never returned
constexpr ResultCode IllegalResponse = 107;
constexpr ResultCode CrcError = 108;
constexpr ResultCode WrongValue = 109;      // reserved, never returned
constexpr ResultCode TcpConnectionError = 111;
}  // namespace Result

// Whether a code is one the master gives (success or a failure it found
// itself) rather than an exception code a slave sent.
inline bool IsMasterResult(ResultCode code)
{
    return code == Result::Success || (code >= Result::WrongParameters && code <= Result::TcpConnectionError);
}

// The main window's "the running poller is to end" flag. One per process;
// the GUI thread and the poller thread both write it, the poller reads it
// once per cycle.
extern std::atomic<bool> StopRequested;

// Text of a result code (UTF-8). Asking for the text of TcpConnectionError
// also sets StopRequested: a lost connection ends the poller after its cycle.
std::string StatusText(ResultCode code);
