// The program's entry: title, fonts, error boxes, the hand-over to the GUI
// thread, the visual style, the windows, the event loop.
#include <QApplication>

#include "platform/QtGuiDispatcher.h"
#include "platform/QtMessageBox.h"
#include "shell/Startup.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetApplicationTitle();
    LoadApplicationFonts();
    InstallQtMessageBoxes();
    InstallQtGuiDispatcher();
    ApplyVisualStyle(VisualStyleName);

    QuorvaneWindows windows;
    QApplication::exec();
    ShutDownWorkers();
    return 0;
}
