#pragma once
// Plays the GUI thread in tests without Qt: the thread that makes it is the
// "GUI thread"; routines that workers hand over run when that thread pumps.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/threads/QueuedGuiDispatcher.h"

class FakeGuiThread final : public QueuedGuiDispatcher {
public:
    // Installs itself as the process's dispatcher; uninstalls on destruction.
    FakeGuiThread();
    ~FakeGuiThread() override;

    // Runs handed-over routines until done() is true or the time is up;
    // returns done().
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Runs handed-over routines for the given time.
    void PumpFor(std::chrono::milliseconds time);

protected:
    void WakeGuiThread() override;
    bool OnGuiThread() const override;

private:
    std::thread::id GuiThread;
    std::mutex WakeLock;
    std::condition_variable Woken;
    bool WakePending = false;
};
