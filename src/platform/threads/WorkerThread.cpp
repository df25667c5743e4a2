/*
 * Runs worker objects on detached threads and keeps, under one lock, the count of workers and the
 * shutdown flag. Launch raises the count and the thread itself lowers it at its end; BeginShutdown
 * cuts pauses short, and WaitForAll waits for the count to reach zero. Both waits share one
 * condition variable, so each tests its own condition.
 */
#include "platform/threads/WorkerThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/threads/GuiDispatcher.h"

namespace {
// Never destroyed: a detached worker may still be signalling its end while
// the program's static objects are being torn down.
struct Shared {
    std::mutex Lock;
    std::condition_variable Changed;
    int Running = 0;
    bool ShuttingDown = false;
};
Shared& State()
{
    static Shared* state = new Shared;
    return *state;
}
}  // namespace

WorkerThread::~WorkerThread() = default;

void WorkerThread::Launch()
{
    {
        // Counted before the thread exists, so that a WaitForAll right after Start cannot miss it.
        std::lock_guard<std::mutex> guard(State().Lock);
        ++State().Running;
    }
    std::thread([this] {
        Execute();
        // Destroyed before it is counted out, so at a count of zero the destructors have run too.
        // No member may be touched after this.
        delete this;
        std::lock_guard<std::mutex> guard(State().Lock);
        --State().Running;
        State().Changed.notify_all();
    }).detach();
}

bool WorkerThread::Synchronize(const std::function<void()>& routine)
{
    return RunOnGuiThread(routine);
}

void WorkerThread::Pause(std::uint32_t ms)
{
    Shared& s = State();
    std::unique_lock<std::mutex> guard(s.Lock);
    // A worker's end signals Changed as well; the condition keeps that from ending the pause
    // early.
    s.Changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return s.ShuttingDown; });
}

int WorkerThread::RunningCount()
{
    std::lock_guard<std::mutex> guard(State().Lock);
    return State().Running;
}

bool WorkerThread::WaitForAll(std::chrono::milliseconds limit)
{
    Shared& s = State();
    std::unique_lock<std::mutex> guard(s.Lock);
    return s.Changed.wait_for(guard, limit, [&] { return s.Running == 0; });
}

void WorkerThread::BeginShutdown()
{
    std::lock_guard<std::mutex> guard(State().Lock);
    State().ShuttingDown = true;
    State().Changed.notify_all();
}

bool WorkerThread::IsShuttingDown()
{
    std::lock_guard<std::mutex> guard(State().Lock);
    return State().ShuttingDown;
}

void WorkerThread::ResetShutdownForTests()
{
    std::lock_guard<std::mutex> guard(State().Lock);
    State().ShuttingDown = false;
}
