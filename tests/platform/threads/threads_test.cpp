// The hand-over between worker threads and the GUI thread: routines run on
// the GUI thread while the worker waits, and nothing waits forever once the
// GUI is shutting down.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/threads/WorkerThread.h"
#include "support/FakeGuiThread.h"

namespace {

class CountingWorker : public WorkerThread {
public:
    CountingWorker(std::thread::id gui, int calls, std::atomic<int>& onGui, std::atomic<int>& refused)
        : Gui(gui), Calls(calls), OnGui(onGui), Refused(refused)
    {
    }

protected:
    void Execute() override
    {
        int local = 0;  // lives on the worker's stack: the GUI writes it while we wait
        for (int i = 0; i < Calls; ++i) {
            const bool ran = Synchronize([&] {
                if (std::this_thread::get_id() == Gui) ++OnGui;
                ++local;
            });
            if (!ran) ++Refused;
        }
        EXPECT_EQ(local + Refused.load(), Calls);
    }

private:
    std::thread::id Gui;
    int Calls;
    std::atomic<int>& OnGui;
    std::atomic<int>& Refused;
};

TEST(HandOver, RoutinesRunOnTheGuiThreadWhileTheWorkerWaits)
{
    FakeGuiThread gui;
    std::atomic<int> onGui{0}, refused{0};
    WorkerThread::Start<CountingWorker>(std::this_thread::get_id(), 200, onGui, refused);
    ASSERT_TRUE(gui.PumpUntil([] { return WorkerThread::RunningCount() == 0; }));
    EXPECT_EQ(onGui.load(), 200);
    EXPECT_EQ(refused.load(), 0);
}

// A worker waits awake for a GUI thread that answers at once, and sleeps
// when it answers late: either way it returns only after the routine, and
// sees what the routine wrote.
TEST(HandOver, WorkersSeeTheRoutinesWorkWhetherTheGuiAnswersAtOnceOrLate)
{
    for (const auto gap : {std::chrono::microseconds(0), std::chrono::microseconds(2000)}) {
        FakeGuiThread gui;
        std::atomic<int> onGui{0}, refused{0};
        WorkerThread::Start<CountingWorker>(std::this_thread::get_id(), 100, onGui, refused);
        while (WorkerThread::RunningCount() > 0) {
            if (gap.count() > 0) std::this_thread::sleep_for(gap);
            gui.RunPending();
        }
        EXPECT_EQ(onGui.load(), 100) << gap.count() << " us";
        EXPECT_EQ(refused.load(), 0);
    }
}

TEST(HandOver, ShutdownReleasesAWaitingWorkerWithoutRunningItsRoutine)
{
    std::atomic<int> onGui{0}, refused{0};
    {
        FakeGuiThread gui;
        WorkerThread::Start<CountingWorker>(std::this_thread::get_id(), 3, onGui, refused);
        // Nobody pumps: the worker blocks in its first hand-over until the
        // GUI goes away.
        gui.Shutdown();
        ASSERT_TRUE(WorkerThread::WaitForAll(std::chrono::seconds(20)));
    }
    EXPECT_EQ(onGui.load(), 0);
    EXPECT_EQ(refused.load(), 3);
}

TEST(HandOver, PauseEndsEarlyWhenTheProgramEnds)
{
    std::thread sleeper([] { WorkerThread::Pause(60'000); });
    WorkerThread::BeginShutdown();
    sleeper.join();  // would take a minute without the shutdown
    WorkerThread::ResetShutdownForTests();
    SUCCEED();
}

}  // namespace
