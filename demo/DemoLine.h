#pragma once
// The demo slave over Modbus RTU, on a serial line of its own: two
// pseudo-terminals joined end to end, the slave on one, the user's end
// under a name that stays the same from run to run
// ($XDG_RUNTIME_DIR/quorvane-rtu). Linux only: Windows has no
// pseudo-terminals, and there the demo slave serves Modbus TCP only.
class DemoServer;

// Serves until Ctrl+C; the exit status.
int ServeRtuLine(DemoServer& server);
