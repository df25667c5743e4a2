#pragma once
// The GUI hand-over on Qt: routines queued by worker threads run from the
// Qt event loop of the GUI thread.

// Installs the dispatcher for the whole run (call once, on the GUI thread,
// after the QApplication exists).
void InstallQtGuiDispatcher();
// The program is ending: no routine runs from now on, and every worker
// waiting for one is released.
void ShutdownQtGuiDispatcher();
