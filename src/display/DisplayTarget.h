#pragma once
// What the display routines read from and write into the main window. The
// window implements it; tests use a recording fake. Every call is made on
// the GUI thread.
#include <string>

class DisplayTarget {
public:
    virtual ~DisplayTarget() = default;

    // Settings the drawing reads each time it runs.
    virtual std::string LengthText() = 0;   // MbusLength
    virtual bool AllFloatsChecked() = 0;    // AllFloats
    virtual int FunctionIndex() = 0;        // MbusFunction, -1 when none selected
    virtual int FormatIndex() = 0;          // DataFormat, -1 when none selected
    virtual bool LoggingChecked() = 0;      // Logging

    // The window's reset flags: returns whether it was set, and clears it.
    virtual bool TakeResetReadCounters() = 0;
    virtual bool TakeResetWriteCounters() = 0;

    // A value cell of DataView (odd column, row 1..25). text is a byte
    // string in Windows-1252 that ends at its first zero byte, if any.
    virtual void SetValueCell(int column, int row, const std::string& text) = 0;

    // ReadCounter/ReadErrors texts and LastReadError caption (red when error).
    virtual void ShowReadStatus(const std::string& count, const std::string& errors,
                                const std::string& status, bool error) = 0;
    // WriteCounter/WriteErrors texts and LastWriteError caption.
    virtual void ShowWriteStatus(const std::string& count, const std::string& errors,
                                 const std::string& status, bool error) = 0;

    // One log entry: the TX line (sky blue) then the RX line (red when
    // rxError, else white). Lines end with "\n".
    virtual void AppendLog(const std::string& txLine, const std::string& rxLine, bool rxError) = 0;
};
