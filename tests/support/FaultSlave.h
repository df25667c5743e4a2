#pragma once
// FaultSlave: starts fault_slave, a Modbus TCP slave that misbehaves by a
// script per connection (see fault_slave.cpp for the actions), for one
// test, and stops it by its process id when it goes out of scope.
//
//   FaultSlave slave({"ok,silent,late:300,ok"});     // first connection
//   ASSERT_TRUE(slave.Ready()) << slave.Error();
//   window.TcpPort = slave.PortText();
//
// Its map is that of TestSlave: holding register i = 1000 + i, input
// register i = i, coil i = (i % 2 == 0), input i = (i % 3 == 0), 1000 each.
#include <cstdint>
#include <string>
#include <vector>

#include "support/PtyPair.h"

class FaultSlave {
public:
    explicit FaultSlave(const std::vector<std::string>& connectionScripts, int slave = 1);
    bool Ready() const { return IsReady; }
    const std::string& Error() const { return Problem; }
    std::uint16_t Port() const { return TcpPort; }
    std::string PortText() const { return std::to_string(TcpPort); }

private:
    TempDir Files;
    ChildProcess Process;
    bool IsReady = false;
    std::string Problem;
    std::uint16_t TcpPort = 0;
};
