// RTU read speed of SerialPort against libmodbus's own RTU client, on the
// same line: our timing relay (real character timing) and the libmodbus
// test slave. Prints one line per case; not a test.
//
//   rtu_bench [rounds]      rounds scales the number of reads (default 1)
#include <modbus/modbus.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "support/PtyPair.h"
#include "support/TestSlave.h"
#include "transactions/Serial.h"

namespace {

using Clock = std::chrono::steady_clock;

// Transactions per second of n calls of read; -1 if any call failed.
double Rate(int n, const std::function<bool()>& read)
{
    if (!read()) return -1;  // warm-up, and the line is known to work
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (!read()) return -1;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return n / seconds;
}

double OurRate(const std::string& device, std::uint8_t speedIndex, int quantity, int n)
{
    SerialPort port;
    port.PortPath = SerialDevicePath(device);
    port.SetBaudRate(speedIndex);
    port.Open();
    if (!port.IsOpen) return -1;
    const double rate =
        Rate(n, [&] { return port.ReadRegisters(3, 1, 1, quantity) == Result::Success; });
    port.Close();
    return rate;
}

double LibmodbusRate(const std::string& device, int baud, int quantity, int n)
{
    modbus_t* ctx = modbus_new_rtu(device.c_str(), baud, 'N', 8, 1);
    if (ctx == nullptr) return -1;
    double rate = -1;
    if (modbus_set_slave(ctx, 1) == 0 && modbus_connect(ctx) == 0) {
        std::uint16_t values[125];
        rate = Rate(n, [&] { return modbus_read_registers(ctx, 0, quantity, values) == quantity; });
        modbus_close(ctx);
    }
    modbus_free(ctx);
    return rate;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    struct Case {
        int Baud;
        std::uint8_t Index;
        int Quantity;
        int Reads;
    };
    // About 1 to 3 seconds of line time per case and client.
    const Case cases[] = {{9600, 5, 10, 30}, {9600, 5, 125, 8},
                          {115200, 10, 10, 300}, {115200, 10, 125, 60}};
    int failures = 0;
    for (const Case& c : cases) {
        TimingRelay::Options line;
        line.Baud = static_cast<std::uint32_t>(c.Baud);
        TimingRelay relay(line);
        if (!relay.Ready()) {
            std::fprintf(stderr, "relay: %s\n", relay.Error().c_str());
            return 1;
        }
        TestSlave::Options options;
        options.Device = relay.EndB();
        options.Baud = c.Baud;
        TestSlave slave(options);
        if (!slave.Ready()) {
            std::fprintf(stderr, "slave: %s\n", slave.Error().c_str());
            return 1;
        }
        const int n = c.Reads * rounds;
        const double ours = OurRate(relay.EndA(), c.Index, c.Quantity, n);
        const double theirs = LibmodbusRate(relay.EndA(), c.Baud, c.Quantity, n);
        if (ours <= 0 || theirs <= 0) ++failures;
        std::printf("rtu %6d baud, read %3d registers x %4d: SerialPort %8.2f tx/s, libmodbus "
                    "%8.2f tx/s, ratio %.3f\n",
                    c.Baud, c.Quantity, n, ours, theirs, theirs > 0 ? ours / theirs : 0.0);
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
