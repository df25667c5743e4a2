// The poll cycle, shared by both pollers (included by PollerThread.h).
#pragma once

// Runs the write transaction a queued request asks for. header... is what
// a link takes between the start address and the data: nothing over RTU,
// the request itself over TCP (its protocol and length fields go into the
// header).
template <class Port, class... Header>
ResultCode SendWrite(Port& port, const WriteRequest& r, std::uint8_t slave, const Header&... header)
{
    switch (r.FunctionCode) {
    case 5:
    case 6: return port.WriteSingle(r.FunctionCode, slave, r.StartAddress, header..., r.ValueBytes);
    case 15:
        return port.WriteMultipleCoils(15, slave, r.StartAddress, header..., r.ValueBytes,
                                       r.RegisterOrByteCount, r.CoilCount);
    default:
        return port.WriteMultipleRegisters(16, slave, r.StartAddress, header..., r.ValueBytes,
                                           r.RegisterOrByteCount);
    }
}

// The frames of a transaction, for the log. A transaction that refused its
// arguments sent nothing, and the link still holds the previous one's
// frames: it is logged with empty lines instead.
template <class Port>
void StoreFrames(UpdateHMI& display, const Port& port, ResultCode result)
{
    if (result == Result::WrongParameters) {
        display.TxFrame.clear();
        display.RxFrame.clear();
    } else {
        display.TxFrame = port.LastRequest;
        display.RxFrame = port.LastResponse;
    }
}

template <class Port, class Write>
void PollerThread::RunCycles(Port& port, std::uint8_t headerLength, Write write)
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
                const ResultCode result = write(*request, slave);
                StoreFrames(display, port, result);
                display.SetWriteResult(result);
                if (!Synchronize([&] { display.ShowWrite(); })) return;
            }
        }

        // (b) The plan, refilled when a pass is complete.
        if (!BuildReadPlan()) return;

        // (c) The front block; it leaves the plan only when it was read.
        if (!ReadPlan.empty()) {
            const ReadBlock block = ReadPlan.front();
            LastReadResult =
                Cycle.Function >= 2
                    ? port.ReadRegisters(block.Function, block.SlaveAddress, block.StartAddress, block.Quantity)
                    : port.ReadBits(block.Function, block.SlaveAddress, block.StartAddress, block.Quantity);
            StoreFrames(display, port, LastReadResult);
            if (LastReadResult != Result::Success) {
                display.NewData = false;
            } else {
                if (PlanRebuilt) {
                    display.NewCycle = true;
                    PlanRebuilt = false;
                }
                display.BlockQuantity = block.Quantity;
                display.NewData = true;
                display.HeaderLength = headerLength;
                display.DataPointer = port.ReceiveBuffer();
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
