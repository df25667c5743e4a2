#pragma once
// What the demo slave asks of the system it runs on (DemoSystem_posix.cpp,
// DemoSystem_win.cpp): stopping on Ctrl+C, waiting for sockets, the port
// a listener got.
#include <vector>

// From now on Ctrl+C (and on Linux SIGTERM) asks the slave to stop.
void InstallStopHandlers();
bool StopRequested();
// Waits until one of the sockets (or file descriptors) can be read, or a
// stop is asked for (then `ready` is empty). False on an error.
bool WaitReadable(const std::vector<int>& sockets, std::vector<int>& ready);
// The port a listening socket is bound to.
int BoundPort(int socket);
// Before the program ends with an error: a console window that the
// program has to itself (started from the Start menu) stays open until
// Enter, so that the message can be read. Nothing elsewhere.
void KeepMessageInSight();
