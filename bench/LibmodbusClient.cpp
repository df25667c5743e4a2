/*
 * Keeps a libmodbus TCP context behind an untyped pointer; ReadRegisters needs a successful
 * Connect first.
 */
#include "LibmodbusClient.h"

#include <modbus/modbus.h>

#include <cstdint>

namespace {
modbus_t* Of(void* context) { return static_cast<modbus_t*>(context); }
}  // namespace

LibmodbusClient::~LibmodbusClient()
{
    if (Context == nullptr) return;
    modbus_close(Of(Context));
    modbus_free(Of(Context));
}

bool LibmodbusClient::Connect(int port)
{
    modbus_t* context = modbus_new_tcp("127.0.0.1", port);
    if (context == nullptr) return false;
    // Stored before connecting, so the destructor also frees it after a failed connect.
    Context = context;
    modbus_set_response_timeout(context, 1, 0);
    return modbus_set_slave(context, 1) != -1 && modbus_connect(context) != -1;
}

bool LibmodbusClient::ReadRegisters(int quantity)
{
    // 125 registers is the most one Modbus read may return.
    std::uint16_t values[125];
    return modbus_read_registers(Of(Context), 0, quantity, values) == quantity;
}
