#pragma once
// TestSlave: starts the libmodbus test slave (modbus_test_slave) as a child
// process for one test, waits until it serves, and stops it by its process
// id when it goes out of scope.
//
//   TestSlave slave;                                 // TCP on 127.0.0.1, a free port
//   ASSERT_TRUE(slave.Ready()) << slave.Error();
//   client.Open("127.0.0.1", slave.PortText().c_str(), 1000);
//
//   TestSlave::Options rtu;                          // RTU on one end of a pty pair
//   rtu.Device = "/dev/pts/7"; rtu.Baud = 115200; rtu.Parity = 'E';
//   TestSlave slave(rtu);                            // also serves TCP on Port() for reading back
//
// The map the slave starts with (i = 0-based wire address):
//   coil i = (i % 2 == 0), discrete input i = (i % 3 == 0),
//   holding register i = 1000 + i, input register i = i;
// 1000 of each by default; past the end the slave answers exception 2.
//
// What reached the slave: Writes() lists every write request (05, 06, 15,
// 16) it received, in order of arrival, dropped ones included; the line is
// written before the answer is sent, so after a transaction returns its
// write is in the list. ReadHolding()/ReadCoils() read the live map through
// a libmodbus TCP client (in RTU mode through the side TCP port); those
// reads are requests like any other, so they count for DropFirst/DropEvery
// and wait AnswerDelayMs.
#include <cstdint>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/SlaveMapReader.h"

class TestSlave {
public:
    struct Options {
        std::string Device;       // empty: TCP only; else RTU on this device
        int Baud = 9600;          // RTU
        char Parity = 'N';        // RTU: 'N', 'E' or 'O'
        int Slave = 1;            // unit identifier / slave address
        bool OnlyOwnId = false;   // TCP: leave other unit ids unanswered
        int AnswerDelayMs = 0;    // wait this long before every answer
        long DropFirst = 0;       // leave the first N requests unanswered
        long DropEvery = 0;       // leave every Nth request unanswered
        int MapSize = 1000;       // coils, inputs, holding and input registers
        std::vector<std::string> ExtraArgs;  // passed on unchanged
    };

    struct RecordedWrite {
        int Unit = 0;
        int Function = 0;
        int Address = 0;                   // wire address (start - 1)
        std::vector<std::uint16_t> Values; // registers; raw value for 05; 0/1 per coil for 15
        bool operator==(const RecordedWrite&) const = default;
    };

    TestSlave();  // TCP, default options
    explicit TestSlave(const Options& options);
    ~TestSlave();
    TestSlave(const TestSlave&) = delete;
    TestSlave& operator=(const TestSlave&) = delete;

    // False when the slave did not start or did not say READY within the
    // time limit; Error() then says why.
    bool Ready() const { return IsReady; }
    const std::string& Error() const { return Problem; }

    // The TCP port on 127.0.0.1 (in RTU mode: the side port on the same map).
    std::uint16_t Port() const { return TcpPort; }
    std::string PortText() const { return std::to_string(TcpPort); }
    long Pid() const { return Process.Pid(); }

    // Every write request received so far, oldest first.
    std::vector<RecordedWrite> Writes() const;
    std::vector<std::string> WriteLines() const;  // the raw record lines

    // Reads the live map through a libmodbus TCP client; addresses are wire
    // addresses. False (and Error() set) when the read fails.
    bool ReadHolding(int address, int count, std::vector<std::uint16_t>& values);
    bool ReadInputRegisters(int address, int count, std::vector<std::uint16_t>& values);
    bool ReadCoils(int address, int count, std::vector<std::uint8_t>& values);
    bool ReadDiscreteInputs(int address, int count, std::vector<std::uint8_t>& values);

    // Stops the slave now (SIGTERM, then SIGKILL if it lingers). Returns
    // true if it exited with status 0. The destructor calls it.
    bool Stop();

private:
    template <typename Value>
    bool ReadMap(SlaveMapKind kind, int address, int count, std::vector<Value>& values);

    bool IsReady = false;
    std::string Problem;
    std::uint16_t TcpPort = 0;
    TempDir Files;
    ChildProcess Process;
    int SlaveId = 1;
    std::string RecordPath;
};
