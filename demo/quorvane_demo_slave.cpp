// quorvane-demo-slave: a Modbus slave on this computer, to try Quorvane
// without a device. It prints every write it receives in words.
//
//   quorvane-demo-slave [PORT]   Modbus TCP on 127.0.0.1 (default port 1502;
//                                0: a free port the system picks)
//   quorvane-demo-slave --rtu    Modbus RTU at 19200 baud on a serial line of
//                                its own (Linux), whose name it prints
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DemoLine.h"
#include "DemoServer.h"
#include "DemoSystem.h"

namespace {

constexpr int DefaultPort = 1502;

const char* const Help =
    "usage: quorvane-demo-slave [PORT]\n"
    "       quorvane-demo-slave --rtu\n"
    "\n"
    "A Modbus slave on this computer, to try Quorvane without a device.\n"
    "\n"
    "  PORT    Modbus TCP on 127.0.0.1, on this port (default 1502; 0 lets the\n"
    "          system choose a free one). The first lines say which.\n"
    "  --rtu   Modbus RTU at 19200 baud, 8 data bits, no parity, 1 stop bit,\n"
    "          on a serial line of its own: two pseudo-terminals joined end\n"
    "          to end. It prints the name of the end to type into Quorvane's\n"
    "          port box ($XDG_RUNTIME_DIR/quorvane-rtu). Linux only: Windows\n"
    "          has no pseudo-terminals, and there the demo slave serves\n"
    "          Modbus TCP only.\n"
    "\n"
    "Slave address 1; 1000 coils (coil n is on for even n), discrete inputs\n"
    "(on for n divisible by 3), holding registers (register n holds 1000 + n)\n"
    "and input registers (register n holds n), n counted from 0 on the wire.\n"
    "Each write it receives is printed in words. Ctrl+C stops it.\n";

int Usage(const std::string& why)
{
    std::fprintf(stderr, "quorvane-demo-slave: %s\n\n%s", why.c_str(), Help);
    KeepMessageInSight();
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) return Usage("too many arguments");
    const std::string argument = argc == 2 ? argv[1] : "";
    if (argument == "--help" || argument == "-h") {
        std::fputs(Help, stdout);
        return 0;
    }
    const bool rtu = argument == "--rtu";
    int port = DefaultPort;
    if (!rtu && !argument.empty()) {
        char* end = nullptr;
        const long number = std::strtol(argument.c_str(), &end, 10);
        if (argument[0] < '0' || argument[0] > '9' || *end != '\0' || number > 65535) {
            return Usage("not a port: " + argument);
        }
        port = static_cast<int>(number);
    }

    InstallStopHandlers();
    DemoServer server;
    if (!server.Ready()) {
        std::fputs("quorvane-demo-slave: no memory for the map\n", stderr);
        return 1;
    }
    const int status = rtu ? ServeRtuLine(server) : server.ServeTcp(port);
    if (status != 0) KeepMessageInSight();
    return status;
}
