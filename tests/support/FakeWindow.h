/*
 * Stands in for two interfaces at once: a test sets public fields, the code under test reads them
 * through the PollerSettings and DisplayTarget overrides, and what it writes lands in other public
 * fields for the test to check. Length and Function each serve both interfaces, so the poller and
 * the display see the same values. There is no lock, so all access must stay on one thread.
 */
#pragma once
// A window stand-in for poller and display tests without Qt: plain fields
// for the settings a poller reads, and a record of everything the display
// routines write. Touched only on the (fake) GUI thread.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "display/DisplayTarget.h"
#include "pollers/PollerSettings.h"

class FakeWindow : public PollerSettings, public DisplayTarget {
public:
    // Settings, with the main window's defaults.
    std::string ComPort = "COM1";
    // Handed out as indexes: BaudRate 5 is a position, not a rate.
    int BaudRate = 5, Parity = 0, StopBits = 0, FlowControl = 0;
    std::string Timeout = "1000", TcpAddress = "127.0.0.1", TcpPort = "502";
    std::string SlaveAddress = "1", StartAddress = "1", Length = "100", Delay = "0";
    int Function = 2, Format = 1;
    bool AllFloats = false, Logging = true;
    bool ResetRead = false, ResetWrite = false;

    // What the display wrote.
    std::map<std::pair<int, int>, std::string> Cells;  // (column, row) -> text
    // The status fields hold only the values of the latest call; for reads, ShowReads tells how
    // many calls there were.
    std::string ReadCount, ReadErrors, ReadStatus;
    bool ReadError = false;
    std::string WriteCount, WriteErrors, WriteStatus;
    bool WriteError = false;
    struct LogEntry {
        std::string Tx, Rx;
        bool RxError;
    };
    // Grows by one entry per AppendLog call, in call order.
    std::vector<LogEntry> Log;
    int ShowReads = 0;
    int Restored = 0;

    // Uses find because operator[] would add an empty cell, and Cells would then no longer show
    // just what the display wrote. A cell never written reads as empty text, the same as one
    // written with empty text.
    std::string Cell(int column, int row) const
    {
        auto it = Cells.find({column, row});
        return it == Cells.end() ? std::string() : it->second;
    }

    // PollerSettings
    std::string ComPortText() override { return ComPort; }
    int BaudRateIndex() override { return BaudRate; }
    int ParityIndex() override { return Parity; }
    int StopBitsIndex() override { return StopBits; }
    int FlowControlIndex() override { return FlowControl; }
    std::string TimeoutText() override { return Timeout; }
    std::string TcpAddressText() override { return TcpAddress; }
    std::string TcpPortText() override { return TcpPort; }
    std::string SlaveAddressText() override { return SlaveAddress; }
    int ReadFunctionIndex() override { return Function; }
    std::string ReadLengthText() override { return Length; }
    std::string ReadStartText() override { return StartAddress; }
    std::string DelayText() override { return Delay; }
    void RestoreControls() override { ++Restored; }

    // DisplayTarget
    std::string LengthText() override { return Length; }
    bool AllFloatsChecked() override { return AllFloats; }
    int FunctionIndex() override { return Function; }
    int FormatIndex() override { return Format; }
    bool LoggingChecked() override { return Logging; }
    // Reading the flag clears it: after a test sets ResetRead to true, the first call returns true
    // and the next one false, so one request is seen once.
    bool TakeResetReadCounters() override { return std::exchange(ResetRead, false); }
    bool TakeResetWriteCounters() override { return std::exchange(ResetWrite, false); }
    void SetValueCell(int column, int row, const std::string& text) override
    {
        Cells[{column, row}] = text;
    }
    void ShowReadStatus(const std::string& count, const std::string& errors,
                        const std::string& status, bool error) override
    {
        ++ShowReads;
        ReadCount = count, ReadErrors = errors, ReadStatus = status, ReadError = error;
    }
    void ShowWriteStatus(const std::string& count, const std::string& errors,
                         const std::string& status, bool error) override
    {
        WriteCount = count, WriteErrors = errors, WriteStatus = status, WriteError = error;
    }
    void AppendLog(const std::string& tx, const std::string& rx, bool rxError) override
    {
        Log.push_back({tx, rx, rxError});
    }
};
