/*
 * Runs worker objects on detached threads and counts them, so that the program can wait for them
 * to end. Launch raises the count, the thread lowers it as its last act on shared state, and
 * WaitForAll sleeps until it is zero. BeginShutdown stops no thread by itself: it sets a flag that
 * cuts pauses short and that workers can ask for.
 */
#include "platform/WorkerThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/GuiDispatcher.h"

namespace {
std::mutex RunningLock;
std::condition_variable RunningChanged;
int Running = 0;
bool ShuttingDown = false;
}  // namespace

WorkerThread::~WorkerThread() = default;

void WorkerThread::Launch()
{
    {
        std::lock_guard<std::mutex> guard(RunningLock);
        // Counted before the thread exists, so a WaitForAll right after Launch already sees it.
        ++Running;
    }
    std::thread([this] {
        Execute();
        // The thread owns the object, which must come from new. It goes before the count falls, so
        // a true WaitForAll means the destructors have run.
        delete this;
        {
            std::lock_guard<std::mutex> guard(RunningLock);
            --Running;
        }
        RunningChanged.notify_all();
    }).detach();
}

bool WorkerThread::Synchronize(const std::function<void()>& routine)
{
    return RunOnGuiThread(routine);
}

void WorkerThread::Pause(std::uint32_t ms)
{
    std::unique_lock<std::mutex> guard(RunningLock);
    // Ending workers signal the same condition; the predicate sends the pause back to sleep unless
    // shutdown has begun.
    RunningChanged.wait_for(guard, std::chrono::milliseconds(ms), [] { return ShuttingDown; });
}

int WorkerThread::RunningCount()
{
    std::lock_guard<std::mutex> guard(RunningLock);
    return Running;
}

bool WorkerThread::WaitForAll(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> guard(RunningLock);
    return RunningChanged.wait_for(guard, limit, [] { return Running == 0; });
}

void WorkerThread::BeginShutdown()
{
    {
        std::lock_guard<std::mutex> guard(RunningLock);
        ShuttingDown = true;
    }
    RunningChanged.notify_all();
}

bool WorkerThread::IsShuttingDown()
{
    std::lock_guard<std::mutex> guard(RunningLock);
    return ShuttingDown;
}

void WorkerThread::ResetShutdownForTests()
{
    std::lock_guard<std::mutex> guard(RunningLock);
    ShuttingDown = false;
}
