#pragma once
// What an exception answer's code byte becomes, for both links: a slave's
// code is passed on as it came, but 0 and the master's own codes (100..111)
// would read as success, a time-out or a lost connection, and are an
// illegal answer instead.
#include <cstdint>

#include "transactions/ResultCode.h"

struct ExceptionCodeCase {
    const char* Name;
    std::uint8_t Code;
    ResultCode Expected;
};

inline const ExceptionCodeCase ExceptionCodeCases[] = {
    {"IllegalFunctionPassedOn", 1, 1},
    {"MemoryParityErrorPassedOn", 8, 8},
    {"UnknownCode99PassedOn", 99, 99},
    {"UnknownCode112PassedOn", 112, 112},
    {"UnknownCode255PassedOn", 255, 255},
    {"ZeroWouldReadAsSuccess", 0, Result::IllegalResponse},
    {"WrongParametersCode", Result::WrongParameters, Result::IllegalResponse},
    {"TimeOutCode", Result::TimeOut, Result::IllegalResponse},
    {"UnusedCode105", 105, Result::IllegalResponse},
    {"CrcErrorCode", Result::CrcError, Result::IllegalResponse},
    {"ConnectionErrorCodeWouldStopThePoller", Result::TcpConnectionError, Result::IllegalResponse},
};
