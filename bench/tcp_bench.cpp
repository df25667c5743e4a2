// Read transactions per second over Modbus TCP on 127.0.0.1: TCPClient
// against libmodbus's own client, on the same libmodbus test slave, in the
// same run. Prints one line per case; the ratio is ours over libmodbus's.
// The Windows build runs under Wine against the test slave on the Linux
// side, its libmodbus client beside TCPClient.
//
//   tcp_bench [transactions per round]   (default 5000; five rounds each)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "LibmodbusClient.h"
#include "platform/widgets/MessageBox.h"
#include "support/TestSlave.h"
#include "transactions/Tcpclient.h"

namespace {
using Clock = std::chrono::steady_clock;

// Seconds for count transactions; exits if one fails.
double Time(int count, const std::function<bool()>& transaction)
{
    const auto start = Clock::now();
    for (int k = 0; k < count; ++k) {
        if (!transaction()) {
            std::fprintf(stderr, "tcp_bench: a transaction failed\n");
            std::exit(1);
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Rates {
    double Ours = 0;
    double Theirs = 0;
};

// The two clients take turns, five rounds each, and each keeps its best
// round: a busy moment of the machine then hurts neither side alone.
Rates Compare(int count, const std::function<bool()>& ours, const std::function<bool()>& theirs)
{
    Rates best;
    for (int round = 0; round < 5; ++round) {
        best.Ours = std::max(best.Ours, count / Time(count, ours));
        best.Theirs = std::max(best.Theirs, count / Time(count, theirs));
    }
    return best;
}
}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: tcp_bench [transactions per round]\n");
        return 2;
    }
    SetMessageBoxHandler([](const std::string& text, const std::string&) {
        std::fprintf(stderr, "tcp_bench: %s\n", text.c_str());
        std::exit(1);
    });

    TestSlave slave;
    if (!slave.Ready()) {
        std::fprintf(stderr, "tcp_bench: %s\n", slave.Error().c_str());
        return 1;
    }

    TCPClient ours;
    if (!ours.Open("127.0.0.1", slave.PortText().c_str(), 1000)) return 1;
    LibmodbusClient theirs;
    if (!theirs.Connect(slave.Port())) {
        std::fprintf(stderr, "tcp_bench: libmodbus client cannot connect\n");
        return 1;
    }

    for (const int quantity : {10, 125}) {
        const auto q = static_cast<std::uint16_t>(quantity);
        const auto read = [&] { return ours.ReadRegisters(3, 1, 1, q) == Result::Success; };
        const Rates rates = Compare(count, read, [&] { return theirs.ReadRegisters(quantity); });
        std::printf("read %3d registers x %d: TCPClient %.0f transactions/s, libmodbus %.0f "
                    "transactions/s, ratio %.2f\n",
                    quantity, count, rates.Ours, rates.Theirs, rates.Ours / rates.Theirs);
    }
    ours.Close();
    return 0;
}
