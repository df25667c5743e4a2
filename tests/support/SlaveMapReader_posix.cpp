/*
 * Reads one stretch of a slave's map over a fresh libmodbus TCP connection, opened and closed
 * within the call, so no state lasts between reads.
 */
#include "support/SlaveMapReader.h"

#include <modbus/modbus.h>

#include <cerrno>

bool ReadSlaveMap(std::uint16_t port, int unit, SlaveMapKind kind, int address, int count,
                  std::vector<std::uint16_t>& values, std::string& problem)
{
    // Sized before the read because libmodbus writes registers straight into this buffer.
    values.assign(static_cast<std::size_t>(count), 0);
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (ctx == nullptr) {
        problem = "modbus_new_tcp failed";
        return false;
    }
    modbus_set_slave(ctx, unit);
    modbus_set_response_timeout(ctx, 5, 0);
    bool ok = modbus_connect(ctx) == 0;
    if (ok) {
        // libmodbus gives bits one byte each, so they land here first and are widened into values
        // below.
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(count));
        int got = -1;
        switch (kind) {
        case SlaveMapKind::Coils: got = modbus_read_bits(ctx, address, count, bits.data()); break;
        case SlaveMapKind::DiscreteInputs: got = modbus_read_input_bits(ctx, address, count, bits.data()); break;
        case SlaveMapKind::Holding: got = modbus_read_registers(ctx, address, count, values.data()); break;
        case SlaveMapKind::InputRegisters:
            got = modbus_read_input_registers(ctx, address, count, values.data());
            break;
        }
        // A short answer counts as a failure, as does -1.
        ok = got == count;
        if (kind == SlaveMapKind::Coils || kind == SlaveMapKind::DiscreteInputs) {
            std::copy(bits.begin(), bits.end(), values.begin());
        }
    }
    // Taken before modbus_close, which may change errno.
    if (!ok) problem = modbus_strerror(errno);
    modbus_close(ctx);
    modbus_free(ctx);
    return ok;
}
