#pragma once
// "Run this routine on the GUI thread and wait until it has returned": the
// only hand-over between a poller thread and the windows.
#include <functional>

class GuiDispatcher {
public:
    virtual ~GuiDispatcher() = default;
    // Runs routine on the GUI thread and blocks until it returned. Returns
    // false, without running it, once the GUI is shutting down, so that no
    // worker ever waits for a GUI thread that no longer serves it.
    virtual bool RunAndWait(const std::function<void()>& routine) = 0;
};

// The dispatcher in use (process-wide). Without one, routines run inline
// on the calling thread.
void SetGuiDispatcher(GuiDispatcher* dispatcher);
bool RunOnGuiThread(const std::function<void()>& routine);
