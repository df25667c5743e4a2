#pragma once
// Error boxes on Qt: a modal QMessageBox with the title, the text and one OK
// button, no icon and no owner window; a detail, when there is one, behind
// the box's "Show Details..." button.

// Installs the box as the process's message box handler (call on the GUI
// thread once the QApplication exists). A box asked for on a worker thread
// is shown on the GUI thread through RunOnGuiThread, and the worker waits
// until it is dismissed.
void InstallQtMessageBoxes();
