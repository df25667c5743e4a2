/*
 * Maps a one-byte transaction result to its display text and defines the stop flag that threads
 * share. The lookup has a side effect in one case, and nothing here lowers the flag again.
 */
#include "transactions/ResultCode.h"

// SerialPort::WaitForQuietLine polls this too, so raising it also cuts short a wait for a quiet
// line.
std::atomic<bool> StopRequested{false};

std::string StatusText(ResultCode code)
{
    switch (code) {
    case 0: return "None";
    case 1: return "Modbus exception 01 - ILLEGAL FUNCTION";
    case 2: return "Modbus exception 02 - ILLEGAL DATA ADDRESS";
    case 3: return "Modbus exception 03 - ILLEGAL DATA VALUE";
    case 4: return "Modbus exception 04 - SLAVE DEVICE FAILURE";
    case 5: return "Modbus exception 05 - ACKNOWLEDGE";
    case 6: return "Modbus exception 06 - SLAVE DEVICE BUSY";
    case 7: return "Modbus exception 07 - NEGATIVE ACKNOWLEDGE";
    case 8: return "Modbus exception 08 - MEMORY PARITY ERROR";
    case Result::WrongParameters: return "Wrong parameters in modbus function";
    case Result::TimeOut: return "Time Out";
    case Result::WrongSlaveAddress: return "Wrong slave address in response";
    case Result::WrongFunction: return "Wrong modbus function in response";
    case Result::WrongCount: return "Wrong nr of registers in response";
    case Result::PortReadError: return "Error in read RS Port";
    case Result::IllegalResponse: return "Illegal response";
    case Result::CrcError: return "CRC error in response";
    case Result::WrongValue: return "Wrong value in response for function 0x05 i 0x06";
    case Result::TcpConnectionError:
        // A lost connection ends the running poller after this cycle.
        StopRequested = true;
        return "TCP Connection Error";
    // The byte is promoted to int, so it prints as a number: code 11 gives "11 UNKNOWN ERROR".
    // Unnamed codes in the master's range, such as 105, also end here.
    default:
        return "Modbus exception  : " + std::to_string(code) + " UNKNOWN ERROR";
    }
}
