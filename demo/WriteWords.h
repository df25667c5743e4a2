#pragma once
// A write request in words, for a person watching a slave: the function,
// the unit, the address as Quorvane's windows show it (coils 000001...,
// holding registers 400001...) and as it went on the wire, and the values
// in decimal and hexadecimal:
//   write 06: unit 1, register 400005 (wire 4) = 4321 (0x10E1)
//   write 05: unit 1, coil 000003 (wire 2) = 1 (0xFF00)
//   write 15: unit 1, 10 coils 000001-000010 (wire 0-9) = 10110011 10 (bytes 0xCD 0x01)
//   write 16: unit 1, 2 registers 400001-400002 (wire 0-1):
//     register 400001 (wire 0) = 65535 (0xFFFF, signed -1)
//     register 400002 (wire 1) = 7 (0x0007)
// Coils go first to last, eight to a group.
#include <cstdint>
#include <string>

// The request as libmodbus received it: headerLength bytes (the RTU
// address, or the TCP header up to the unit) before the function code,
// length bytes in all. The text ends with a newline; it is empty for a
// request that writes nothing or is too short to say anything.
std::string WriteInWords(const std::uint8_t* request, int headerLength, int length);
