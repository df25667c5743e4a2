#include "platform/threads/GuiDispatcher.h"

#include <atomic>

namespace {
// The dispatcher lives for the whole run once installed; it is shut down,
// never destroyed, while worker threads may still hold on to it.
std::atomic<GuiDispatcher*> Current{nullptr};
}  // namespace

void SetGuiDispatcher(GuiDispatcher* dispatcher)
{
    Current = dispatcher;
}

bool RunOnGuiThread(const std::function<void()>& routine)
{
    GuiDispatcher* dispatcher = Current.load();
    if (dispatcher == nullptr) {
        routine();
        return true;
    }
    return dispatcher->RunAndWait(routine);
}
