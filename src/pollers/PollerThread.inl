// The poll cycle, shared by both pollers (included by PollerThread.h).
#pragma once

template <class Link>
void PollerThread::RunCycles(Link& link)
{
    UpdateHMI& display = *Context.Display;
    if (!Synchronize([&] { ReadCycleSettings(); })) return;
    for (;;) {
        // (a) One queued write before the read.
        if (std::optional<WriteRequest> request = Context.Queue->TakeFront()) {
            const std::uint8_t function = request->FunctionCode;
            // A request with no known function carries nothing to send and
            // nothing to show; it only leaves the queue.
            if (function == 5 || function == 6 || function == 15 || function == 16) {
                std::uint8_t slave = 0;
                if (!SlaveAddress(slave)) return;
                const ResultCode result = link.Write(*request, slave);
                display.TxFrame = link.LastRequest;
                display.RxFrame = link.LastResponse;
                display.SetWriteResult(result);
                if (!Synchronize([&] { display.ShowWrite(); })) return;
            }
        }

        // (b) The plan, refilled when a pass is complete.
        if (!BuildReadPlan()) return;

        // (c) The front block; it leaves the plan only when it was read.
        if (!ReadPlan.empty()) {
            const ReadBlock block = ReadPlan.front();
            LastReadResult = link.Read(block, Cycle.Function >= 2);
            display.TxFrame = link.LastRequest;
            display.RxFrame = link.LastResponse;
            if (LastReadResult != Result::Success) {
                display.NewData = false;
            } else {
                if (PlanRebuilt) {
                    display.NewCycle = true;
                    PlanRebuilt = false;
                }
                display.BlockQuantity = block.Quantity;
                display.NewData = true;
                display.HeaderLength = Link::HeaderLength;
                display.DataPointer = link.ReceiveBuffer();
                ReadPlan.pop_front();
            }
        } else {
            // No read this cycle: whatever NewData says belongs to an
            // earlier answer whose buffer may be gone.
            display.NewData = false;
        }

        // (d) Show it; (e) the delay; (f) the stop request.
        display.SetReadResult(LastReadResult);
        int delayMs = 0;
        if (!ShowReadAndGetDelay(delayMs)) return;
        if (delayMs > 0) Pause(static_cast<std::uint32_t>(delayMs));
        if (StopRequested || IsShuttingDown()) return;
    }
}
