#pragma once
// Helpers shared by the fuzz targets.
#include <cstdio>
#include <cstdlib>

#include <fuzzer/FuzzedDataProvider.h>

#include "transactions/ResultCode.h"

// A broken rule is a finding: report it and stop, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                          \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__,     \
                         #condition);                                                  \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

// What a transaction may return for an answer: success, one of the master's
// own failure codes, or an exception code exactly as a slave sent it (any
// byte, which the master codes can only be told from by the answer itself).
inline bool IsTransactionResult(ResultCode code, bool exceptionAnswer)
{
    if (exceptionAnswer) return true;
    switch (code) {
    case Result::Success:
    case Result::WrongParameters:
    case Result::TimeOut:
    case Result::WrongSlaveAddress:
    case Result::WrongFunction:
    case Result::WrongCount:
    case Result::IllegalResponse:
    case Result::CrcError:
    case Result::TcpConnectionError:
        return true;
    default:
        return false;
    }
}
