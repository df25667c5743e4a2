/*
 * Decodes a received Modbus write into text. WriteInWords checks the length and function code,
 * reads the address and the value or quantity, and words single writes itself; MultipleInWords
 * handles the ranges. Wire addresses count from 0, and Reference adds 1 and the base of the table.
 * Values are shown only as far as the request carries them.
 */
#include "WriteWords.h"

#include <algorithm>
#include <cstdio>

namespace {

// High byte first, as Modbus sends it: 0x10 0xE1 gives 4321.
unsigned Get16(const std::uint8_t* p) { return (unsigned(p[0]) << 8) | p[1]; }

constexpr unsigned CoilBase = 0;
constexpr unsigned RegisterBase = 400000;

// "000005" for coil wire address 4, "400005" for holding register 4.
std::string Reference(unsigned base, unsigned wire)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06u", base + wire + 1);
    return text;
}

std::string Addressed(const char* what, unsigned base, unsigned wire)
{
    return std::string(what) + " " + Reference(base, wire) + " (wire " + std::to_string(wire) + ")";
}

// "4321 (0x10E1)", "65535 (0xFFFF, signed -1)"
std::string RegisterValue(unsigned value)
{
    char text[48];
    if (value >= 0x8000) {
        // The same 16 bits read as two's complement: 0xFFFF is 65535 - 65536 = -1.
        std::snprintf(text, sizeof text, "%u (0x%04X, signed %d)", value, value, int(value) - 0x10000);
    } else {
        std::snprintf(text, sizeof text, "%u (0x%04X)", value, value);
    }
    return text;
}

// 15 and 16: the range, then the values as far as the request carries
// them.
std::string MultipleInWords(unsigned fc, unsigned wire, unsigned quantity, const std::uint8_t* data,
                            int available)
{
    // A quantity of 0 counts as a range of one address; 0 - 1 would wrap around in unsigned
    // arithmetic.
    const unsigned last = wire + (quantity > 0 ? quantity - 1 : 0);
    const char* what = fc == 15 ? (quantity == 1 ? " coil " : " coils ") : (quantity == 1 ? " register " : " registers ");
    const unsigned base = fc == 15 ? CoilBase : RegisterBase;
    std::string line = std::to_string(quantity) + what + Reference(base, wire);
    if (last != wire) line += "-" + Reference(base, last);
    line += " (wire " + std::to_string(wire);
    if (last != wire) line += "-" + std::to_string(last);
    line += ")";
    if (fc == 15) {
        std::string bits, bytes;
        // The lowest bit of each byte is the first coil, so 0xCD prints as 10110011. The loop ends
        // at the quantity or at the data, whichever comes first.
        for (unsigned k = 0; k < quantity && int(k / 8) < available; ++k) {
            if (k > 0 && k % 8 == 0) bits += ' ';
            bits += (data[k / 8] >> (k % 8)) & 1 ? '1' : '0';
        }
        // Shows whole bytes, including padding bits beyond the last coil.
        for (int k = 0; k < available; ++k) {
            char text[8];
            std::snprintf(text, sizeof text, "%s0x%02X", k == 0 ? "" : " ", unsigned(data[k]));
            bytes += text;
        }
        return line + " = " + bits + " (bytes " + bytes + ")";
    }
    line += ":";
    // A register needs both its bytes: with 3 available, only the first is shown.
    for (unsigned k = 0; k < quantity && int(2 * k + 1) < available; ++k) {
        line += "\n  " + Addressed("register", RegisterBase, wire + k) + " = " + RegisterValue(Get16(data + 2 * k));
    }
    return line;
}

}  // namespace

std::string WriteInWords(const std::uint8_t* request, int headerLength, int length)
{
    // The shortest write has a function code, two address bytes and two value bytes. This check
    // also covers the reads through pdu[4] below.
    if (length < headerLength + 5) return {};
    const std::uint8_t* pdu = request + headerLength;
    const unsigned fc = pdu[0];
    if (fc != 5 && fc != 6 && fc != 15 && fc != 16) return {};
    const unsigned wire = Get16(pdu + 1);
    const unsigned value = Get16(pdu + 3);
    char head[40];
    // The unit is the byte just before the function code, in RTU and TCP alike.
    std::snprintf(head, sizeof head, "write %02u: unit %u, ", fc, unsigned(request[headerLength - 1]));
    std::string line = head;
    if (fc == 5) {
        // A coil write has just two valid values, 0xFF00 for on and 0x0000 for off; others are
        // still printed in hexadecimal.
        const char* state = value == 0xFF00 ? "1" : value == 0x0000 ? "0" : "not a coil value";
        char text[48];
        std::snprintf(text, sizeof text, " = %s (0x%04X)", state, value);
        line += Addressed("coil", CoilBase, wire) + text;
    } else if (fc == 6) {
        line += Addressed("register", RegisterBase, wire) + " = " + RegisterValue(value);
    } else {
        // quantity, byte count, data
        const int byteCount = length - headerLength >= 6 ? pdu[5] : 0;
        // The byte count is the sender's claim, so what arrived limits it: a claim of 4 with 2
        // bytes present gives 2. Without even a byte count this is -1, and the loops over the data
        // do not run.
        const int available = std::min(byteCount, length - headerLength - 6);
        line += MultipleInWords(fc, wire, value, pdu + 6, available);
    }
    return line + "\n";
}
