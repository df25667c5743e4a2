#pragma once
// A thread object that starts when it is made, runs Execute once, can run
// routines on the GUI thread and wait for them, and frees itself when
// Execute returns.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class WorkerThread {
public:
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Makes a T and starts its thread. The object deletes itself after its
    // Execute has returned; the caller keeps no reference.
    template <class T, class... Args>
    static void Start(Args&&... args)
    {
        T* thread = new T(std::forward<Args>(args)...);
        thread->Launch();
    }

    // Number of worker threads whose Execute has not yet returned.
    static int RunningCount();
    // Waits until no worker runs or the time is up; true when none runs.
    static bool WaitForAll(std::chrono::milliseconds limit);

    // The program is ending: pauses return at once from now on, so that
    // workers reach their end promptly.
    static void BeginShutdown();
    static bool IsShuttingDown();
    static void ResetShutdownForTests();
    // Sleeps ms milliseconds, or less when the program is ending.
    static void Pause(std::uint32_t ms);

protected:
    WorkerThread() = default;
    virtual void Execute() = 0;
    // Runs routine on the GUI thread and blocks until it returned; false
    // when the GUI is gone and the routine was not run.
    bool Synchronize(const std::function<void()>& routine);

private:
    void Launch();
};
