// What a Qt test under Wine needs before main runs. Wine hands no QT_*
// variable over from the environment, so QUORVANE_QT_<NAME> stands for
// QT_<NAME> (QUORVANE_QT_SCALE_FACTOR=2 sets QT_SCALE_FACTOR=2). And Qt
// Test on Windows sends its report to the debugger unless the process has
// a console, which it has not under Wine or in CI: asked to, Qt writes it
// to the standard output as on Linux. The font engine is the program's.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/widgets/FontEngine.h"

extern char** _environ;

namespace {
int PrepareQtEnvironment()
{
    const char* const prefix = "QUORVANE_QT_";
    std::string copies;
    for (char** entry = _environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, prefix, std::strlen(prefix)) == 0) copies += std::string(*entry + 9) + '\n';
    }
    for (std::size_t from = 0; from < copies.size();) {
        const std::size_t end = copies.find('\n', from);
        _putenv(copies.substr(from, end - from).c_str());
        from = end + 1;
    }
    // The real windows are drawn as the program draws them (a test on the
    // offscreen platform names it on its command line).
    ChooseFontEngine();
    return _putenv("QT_FORCE_STDERR_LOGGING=1");
}
const int Prepared = PrepareQtEnvironment();
}  // namespace
