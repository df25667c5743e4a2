#pragma once
// A poller end to end without a window: the real poller thread, a stand-in
// GUI thread that runs its hand-overs, and a recording window that keeps
// the status of every read and write shown.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/Updatehmi.h"
#include "platform/threads/WorkerThread.h"
#include "pollers/Pollers.h"
#include "support/FakeGuiThread.h"
#include "support/FakeWindow.h"
#include "support/MessageBoxRecorder.h"

// FakeWindow that also keeps the history of the read and write statuses.
class HistoryWindow : public FakeWindow {
public:
    struct Shown {
        std::string Status;
        bool Error;
    };
    std::vector<Shown> Reads, Writes;
    struct WrittenCell {
        int Column, Row;
        std::string Text;
    };
    std::vector<WrittenCell> Written;  // every value cell written, in order

    void SetValueCell(int column, int row, const std::string& text) override
    {
        FakeWindow::SetValueCell(column, row, text);
        Written.push_back({column, row, text});
    }

    void ShowReadStatus(const std::string& count, const std::string& errors,
                        const std::string& status, bool error) override
    {
        FakeWindow::ShowReadStatus(count, errors, status, error);
        Reads.push_back({status, error});
    }
    void ShowWriteStatus(const std::string& count, const std::string& errors,
                         const std::string& status, bool error) override
    {
        FakeWindow::ShowWriteStatus(count, errors, status, error);
        Writes.push_back({status, error});
    }
    // Values written into a cell that is not theirs, for a slave whose
    // register i (counted from the range's start) holds first + i: item i
    // sits in value column 2 * (i / 25) + 1, row 1 + i % 25.
    std::size_t ValuesOutOfPlace(int first) const
    {
        std::size_t wrong = 0;
        for (const WrittenCell& cell : Written) {
            const int item = (cell.Column - 1) / 2 * 25 + (cell.Row - 1);
            if (cell.Text != std::to_string(first + item)) ++wrong;
        }
        return wrong;
    }
    std::size_t GoodReadsShown() const
    {
        std::size_t good = 0;
        for (const Shown& read : Reads) good += read.Status == "None" ? 1 : 0;
        return good;
    }
    // Whether a read after the index-th one was shown as good.
    bool GoodReadAfter(std::size_t index) const
    {
        for (std::size_t i = index + 1; i < Reads.size(); ++i)
            if (Reads[i].Status == "None") return true;
        return false;
    }
};

class PollerRig : public ::testing::Test {
protected:
    using Ms = std::chrono::milliseconds;

    void SetUp() override
    {
        StopRequested = false;
        WorkerThread::ResetShutdownForTests();
        Display.Target = &Window;
        DisplayGridCursor() = GridCursor{};
    }
    void TearDown() override
    {
        StopRequested = true;
        EXPECT_TRUE(Gui.PumpUntil([] { return WorkerThread::RunningCount() == 0; }));
        StopRequested = false;
        WorkerThread::ResetShutdownForTests();
    }

    PollerContext Context() { return PollerContext{&Window, &Queue, &Display}; }
    void StartTcp(const std::string& port)
    {
        Window.TcpPort = port;
        StartTcpPoller(Context());
    }
    void StartSerial(const std::string& device)
    {
        Window.ComPort = device;
        StartSerialPoller(Context());
    }
    bool PumpUntil(const std::function<bool()>& done, Ms limit = std::chrono::seconds(20))
    {
        return Gui.PumpUntil(done, limit);
    }
    bool Ended(Ms limit = std::chrono::seconds(20))
    {
        return PumpUntil([] { return WorkerThread::RunningCount() == 0; }, limit);
    }
    bool ReadsShown(std::size_t count)
    {
        return PumpUntil([&] { return Window.Reads.size() >= count; });
    }
    // Disconnect: how long the poller took to end, or -1 ms if it did not
    // within the limit.
    Ms TimeDisconnect(Ms limit = std::chrono::seconds(30))
    {
        const auto start = std::chrono::steady_clock::now();
        StopRequested = true;
        if (!Ended(limit)) return Ms(-1);
        return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
    }
    // A stop takes effect after the current transaction and the delay;
    // three times that and two seconds more cannot be missed on a loaded
    // machine, and still tell a poller that ends from one that hangs.
    Ms StopBound() const
    {
        return Ms(3 * (std::stoi(Window.Timeout) + std::stoi(Window.Delay)) + 2000);
    }

    FakeGuiThread Gui;
    MessageBoxRecorder Boxes;
    HistoryWindow Window;
    WriteQueue Queue;
    UpdateHMI Display;
};
