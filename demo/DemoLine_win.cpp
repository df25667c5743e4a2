/*
 * Without pseudo-terminals, RTU serving here only explains itself on stderr and returns exit
 * status 2.
 */
#include <cstdio>

#include "DemoLine.h"

int ServeRtuLine(DemoServer&)
{
    std::fputs("quorvane-demo-slave: --rtu needs pseudo-terminals, which Windows does not have;\n"
               "on Windows the demo slave serves Modbus TCP only.\n",
               stderr);
    return 2;
}
