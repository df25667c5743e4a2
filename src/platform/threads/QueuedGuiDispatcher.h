#pragma once
// A GuiDispatcher that queues routines for the GUI thread and blocks the
// caller until the GUI thread has run them. The GUI side only has to say
// how it is woken (the Qt event loop, or a test's pump loop).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/threads/GuiDispatcher.h"

class QueuedGuiDispatcher : public GuiDispatcher {
public:
    // How long a caller waits awake for its routine before it sleeps, as
    // long as the GUI thread answered that fast the last time.
    static constexpr std::chrono::microseconds AwakeWait{100};

    bool RunAndWait(const std::function<void()>& routine) override;

    // GUI thread: runs every routine queued so far.
    void RunPending();

    // From now on no routine runs: queued ones are dropped and their
    // callers released, later calls return false at once. A routine that
    // is running when this is called is still waited for.
    void Shutdown();
    bool IsShutDown() const;

protected:
    // Ask the GUI thread to call RunPending soon.
    virtual void WakeGuiThread() = 0;
    virtual bool OnGuiThread() const = 0;

private:
    enum class CallState { Pending, Running, Done, Cancelled };
    struct Call {
        const std::function<void()>* Routine;
        // Changed under Lock; read without it only while waiting awake.
        std::atomic<CallState> State{CallState::Pending};
        bool Ended() const
        {
            const CallState state = State.load(std::memory_order_acquire);
            return state == CallState::Done || state == CallState::Cancelled;
        }
    };

    mutable std::mutex Lock;
    std::condition_variable Finished;
    std::deque<std::shared_ptr<Call>> Queue;
    bool Closed = false;
    std::atomic<bool> AnswersQuickly{true};
};
