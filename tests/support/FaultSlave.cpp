/*
 * Builds the arguments for the fault_slave binary, starts it and takes its port number from a file
 * in the temporary folder; IsReady is set only when all of that worked, otherwise Problem says
 * why.
 */
#include "support/FaultSlave.h"

#include <fstream>

#ifndef QUORVANE_FAULT_SLAVE
#error "QUORVANE_FAULT_SLAVE must name the fault_slave binary"
#endif

namespace {
// Upper bound only: a loaded machine may take a while to start a process.
constexpr int ReadyLimitMs = 20000;
}  // namespace

FaultSlave::FaultSlave(const std::vector<std::string>& connectionScripts, int slave)
{
    const std::string portFile = Files.Path("port");
    std::vector<std::string> args = {QUORVANE_FAULT_SLAVE, "--port-file", portFile, "--slave",
                                     std::to_string(slave)};
    for (const auto& script : connectionScripts) {
        args.push_back("--conn");
        args.push_back(script);
    }
    if (!Process.Start(args, "READY", ReadyLimitMs)) {
        Problem = Process.Error();
        return;
    }
    std::ifstream in(portFile);
    int port = 0;
    // The range test comes before the cast, which would turn 65537 into 1.
    if (!(in >> port) || port <= 0 || port > 65535) {
        Problem = "fault_slave wrote no port";
        return;
    }
    TcpPort = static_cast<std::uint16_t>(port);
    IsReady = true;
}
