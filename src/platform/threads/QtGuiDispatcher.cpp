/*
 * Wakes the Qt event loop of the GUI thread so that it runs the routines queued by workers,
 * through a single dispatcher object that installing creates and shutting down closes but keeps.
 */
#include "platform/threads/QtGuiDispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "platform/threads/QueuedGuiDispatcher.h"

namespace {
class QtGuiDispatcher final : public QueuedGuiDispatcher {
protected:
    void WakeGuiThread() override
    {
        // Queued, so this returns at once and RunPending runs later in the application object's
        // thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { RunPending(); },
                                  Qt::QueuedConnection);
    }
    bool OnGuiThread() const override
    {
        return QThread::currentThread() == QCoreApplication::instance()->thread();
    }
};

// Never destroyed: a worker may still be inside RunAndWait at exit.
QtGuiDispatcher* Instance = nullptr;
}  // namespace

void InstallQtGuiDispatcher()
{
    if (Instance == nullptr) Instance = new QtGuiDispatcher;
    SetGuiDispatcher(Instance);
}

void ShutdownQtGuiDispatcher()
{
    if (Instance != nullptr) Instance->Shutdown();
}
