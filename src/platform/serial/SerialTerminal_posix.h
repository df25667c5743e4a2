#pragma once
// The calls that set a terminal's line and read back what its driver
// holds (the speed is in SerialSpeed_posix.h). A unit of their own so that
// a test can link a driver of its own in their place: a pseudo-terminal
// takes every setting, and a driver that refuses one needs a stand-in.
#include <termios.h>

bool ReadTerminal(int fd, termios& settings);
bool WriteTerminal(int fd, const termios& settings);
// Raises, then lowers, modem lines (TIOCM_RTS, TIOCM_DTR); false when the
// driver has no modem lines to set.
bool SetModemLines(int fd, int raise, int lower);
// The modem lines as the driver holds them; false when it cannot say.
bool ReadModemLines(int fd, int& lines);
// A pseudo-terminal: no line behind it, so neither speed nor character
// format mean anything, and it keeps the flags it cares for.
bool IsPseudoTerminal(int fd);
