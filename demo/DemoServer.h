#pragma once
// The demo slave's serving: one map, every request answered by libmodbus
// and every write printed in words first, over Modbus TCP on 127.0.0.1
// or (Linux) over RTU on a serial line of its own (DemoLine.h).
#include <modbus/modbus.h>

#include <cstdint>
#include <string>

class DemoServer {
public:
    DemoServer();
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    bool Ready() const { return Map != nullptr; }
    // Receives one request on ctx's socket, prints it when it writes and
    // answers it. False when the connection or line is done (closed, or a
    // frame libmodbus could not take).
    bool AnswerOne(modbus_t* ctx);
    // Serves Modbus TCP on 127.0.0.1:port (0: a free port the system picks)
    // until Ctrl+C; the exit status.
    int ServeTcp(int port);

private:
    modbus_mapping_t* Map = nullptr;
    std::uint8_t Query[MODBUS_TCP_MAX_ADU_LENGTH];
};

// What the demo serves, for its first lines: the slave address, the map,
// that writes are printed and how to stop it.
extern const char* const DemoMapText;

// Prints a line (or lines) at once, also when stdout is a pipe or a file.
void Say(const std::string& text);
