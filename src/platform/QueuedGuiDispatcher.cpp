/*
 * Carries calls from other threads to the GUI thread. RunAndWait queues a call and sleeps,
 * RunPending takes calls off the queue on the GUI thread and marks them done, and Shutdown cancels
 * those still queued. The queue, the closed flag and the call states change under one lock.
 */
#include "platform/QueuedGuiDispatcher.h"

bool QueuedGuiDispatcher::RunAndWait(const std::function<void()>& routine)
{
    // Queued from here, the call would wait for the very thread that has to run it.
    if (OnGuiThread()) {
        if (IsShutDown()) return false;
        routine();
        return true;
    }
    auto call = std::make_shared<Call>();
    call->Routine = &routine;
    {
        std::lock_guard<std::mutex> guard(Lock);
        // Tested under the same lock as the push, so no call can slip in after Shutdown has
        // emptied the queue and then wait forever.
        if (Closed) return false;
        Queue.push_back(call);
    }
    WakeGuiThread();
    std::unique_lock<std::mutex> guard(Lock);
    // The routine usually refers to the caller's stack: never return while
    // the GUI thread may still be running it.
    Finished.wait(guard, [&] {
        return call->State == CallState::Done || call->State == CallState::Cancelled;
    });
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
            // Off the queue, the call is out of Shutdown's reach: it finishes, and its caller gets
            // true.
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
