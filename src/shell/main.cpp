// The program's entry: the font engine, title, fonts, error boxes, the
// hand-over to the GUI thread, the visual style, the windows, the event
// loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/serial/SerialLock.h"
#include "platform/widgets/FontEngine.h"
#include "shell/Startup.h"

int main(int argc, char** argv)
{
    ChooseFontEngine();
    QApplication app(argc, argv);
    PrepareApplication();

    QuorvaneWindows windows;
    QApplication::exec();
    if (!ShutDownWorkers()) {
        // A poller still inside a long link wait would outlive the windows
        // and the write queue it uses: end the process without tearing
        // them down under it. Its port closes with the process; the port's
        // lock file is removed here, as exit would have.
        ReleaseSerialLocks();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
