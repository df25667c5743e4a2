/*
 * Fixed paths, returned without looking whether the files are there.
 */
#include "platform/widgets/FontFiles.h"

std::string TahomaFile() { return "/usr/share/wine/fonts/tahoma.ttf"; }
std::string TahomaBoldFile() { return "/usr/share/wine/fonts/tahomabd.ttf"; }
