#pragma once
// Where the windows' font, Tahoma, lies on this system: Debian's
// fonts-wine package on Linux, the system's font folder on Windows. The
// files may be missing; the caller then leaves Qt to choose a font.
#include <string>

std::string TahomaFile();
std::string TahomaBoldFile();
