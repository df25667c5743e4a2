#include "platform/threads/QueuedGuiDispatcher.h"

#include <thread>

namespace {
// Tells the processor that this thread is only waiting, so that the other
// hardware thread of its core runs at full speed meanwhile.
inline void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
}  // namespace

bool QueuedGuiDispatcher::RunAndWait(const std::function<void()>& routine)
{
    if (OnGuiThread()) {
        if (IsShutDown()) return false;
        routine();
        return true;
    }
    auto call = std::make_shared<Call>();
    call->Routine = &routine;
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (Closed) return false;
        Queue.push_back(call);
    }
    const auto posted = std::chrono::steady_clock::now();
    WakeGuiThread();
    // A busy GUI thread runs the routine within some tens of microseconds.
    // Waiting that long awake spares this thread a sleep, and the GUI thread
    // the system call that wakes it, on every hand-over of a fast poller. A
    // slow poller finds the GUI thread asleep and waits longer: it sleeps at
    // once, and so does a caller that has no processor of its own.
    static const bool twoProcessors = std::thread::hardware_concurrency() > 1;
    if (twoProcessors && AnswersQuickly.load(std::memory_order_relaxed)) {
        const auto awakeUntil = posted + AwakeWait;
        while (!call->Ended() && std::chrono::steady_clock::now() < awakeUntil) Relax();
    }
    {
        std::unique_lock<std::mutex> guard(Lock);
        // The routine usually refers to the caller's stack: never return
        // while the GUI thread may still be running it.
        Finished.wait(guard, [&] { return call->Ended(); });
    }
    AnswersQuickly.store(std::chrono::steady_clock::now() - posted < AwakeWait, std::memory_order_relaxed);
    return call->State == CallState::Done;
}

void QueuedGuiDispatcher::RunPending()
{
    for (;;) {
        std::shared_ptr<Call> call;
        {
            std::lock_guard<std::mutex> guard(Lock);
            if (Queue.empty()) return;
            call = Queue.front();
            Queue.pop_front();
            call->State = CallState::Running;
        }
        (*call->Routine)();
        {
            std::lock_guard<std::mutex> guard(Lock);
            call->State = CallState::Done;
        }
        Finished.notify_all();
    }
}

void QueuedGuiDispatcher::Shutdown()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Closed = true;
        for (auto& call : Queue) call->State = CallState::Cancelled;
        Queue.clear();
    }
    Finished.notify_all();
}

bool QueuedGuiDispatcher::IsShutDown() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Closed;
}
