#pragma once
// The serial ports present on this machine, for the port list.
#include <string>
#include <vector>

// Serial devices present now, by the names the port list offers after
// COM1 ... COM255. Linux: /dev/ttyUSB*, /dev/ttyACM*, then the stable
// names under /dev/serial/by-id/, each group sorted by name. Windows: the
// COM ports the system lists, by number, each with its description where
// the system has one ("USB-SERIAL CH340 (COM5)").
std::vector<std::string> SerialDevicesPresent();
