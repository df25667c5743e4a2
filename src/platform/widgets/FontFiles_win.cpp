/*
 * Puts the Windows folder, asked for at each call, before the font file names.
 */
#include "platform/widgets/FontFiles.h"

#include <windows.h>

#include "platform/system/WideText_win.h"

namespace {
// The Fonts folder of the Windows folder ("C:\Windows\Fonts").
std::string FontFolder()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
    // 0 means the call failed, MAX_PATH or more that the buffer was too short; both take the usual
    // folder.
    return n > 0 && n < MAX_PATH ? Utf8Text(folder) + "\\Fonts\\" : std::string("C:\\Windows\\Fonts\\");
}
}  // namespace

std::string TahomaFile() { return FontFolder() + "tahoma.ttf"; }
std::string TahomaBoldFile() { return FontFolder() + "tahomabd.ttf"; }
