// libmodbus's own TCP client, for figures beside TCPClient's: Debian's
// libmodbus on Linux, the one cross-built from Debian's source on Windows
// (scripts/windows-libmodbus.sh).
#pragma once

class LibmodbusClient {
public:
    LibmodbusClient() = default;
    ~LibmodbusClient();
    LibmodbusClient(const LibmodbusClient&) = delete;
    LibmodbusClient& operator=(const LibmodbusClient&) = delete;

    // Connects to unit 1 on 127.0.0.1:port, time-out 1 s.
    bool Connect(int port);
    // Reads quantity holding registers from address 0; true when all came.
    bool ReadRegisters(int quantity);

private:
    void* Context = nullptr;
};
