#pragma once
// One queued write, copied by value from the write editor to the poller.
#include <cstdint>

struct WriteRequest {
    // The first six bytes are laid out as the start of a Modbus TCP
    // header. The TCP write transactions send the protocol and length
    // fields as they are; the transaction identifier on the wire is the
    // connection's own (TCPClient numbers every request).
    std::uint8_t TransactionId[2] = {0, 0};    // high byte first; the editor's number
    std::uint8_t ProtocolId[2] = {0, 0};
    std::uint8_t FollowingLength[2] = {0, 0};  // high byte first
    std::uint8_t FunctionCode = 0;             // 5, 6, 15 or 16; 0 for none
    std::uint16_t StartAddress = 0;            // 1-based, as typed
    std::uint8_t RegisterOrByteCount = 0;      // 16: registers; 15: data bytes; 5/6: 1
    std::uint16_t CoilCount = 0;               // 15: coils; else 0
    std::uint8_t ValueBytes[512] = {};         // wire order
};
