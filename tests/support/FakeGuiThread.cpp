/*
 * Runs handed-over routines on the thread that built the object: WakeGuiThread sets a flag and
 * signals, and PumpUntil alternates between RunPending and a short wait for that signal.
 */
#include "support/FakeGuiThread.h"

FakeGuiThread::FakeGuiThread() : GuiThread(std::this_thread::get_id())
{
    SetGuiDispatcher(this);
}

FakeGuiThread::~FakeGuiThread()
{
    Shutdown();
    SetGuiDispatcher(nullptr);
}

void FakeGuiThread::WakeGuiThread()
{
    {
        std::lock_guard<std::mutex> guard(WakeLock);
        WakePending = true;
    }
    Woken.notify_all();
}

bool FakeGuiThread::OnGuiThread() const
{
    return std::this_thread::get_id() == GuiThread;
}

bool FakeGuiThread::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        RunPending();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::unique_lock<std::mutex> guard(WakeLock);
        // WakePending keeps a wake that came before the wait from being lost; the 5 ms cap has
        // done() asked again even without one.
        Woken.wait_for(guard, std::chrono::milliseconds(5), [&] { return WakePending; });
        WakePending = false;
    }
}

void FakeGuiThread::PumpFor(std::chrono::milliseconds time)
{
    PumpUntil([] { return false; }, time);
}
