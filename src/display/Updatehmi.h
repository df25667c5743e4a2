#pragma once
// The display state a poller fills after each transaction, and the two
// routines the GUI thread runs to draw it.
#include <cstdint>
#include <string>
#include <vector>

#include "display/DisplayTarget.h"
#include "transactions/ResultCode.h"

struct ValueEntry {
    std::uint32_t Position = 0;           // index of the value within its block
    const std::uint8_t* Value = nullptr;  // register bytes (host order) or BitOne/BitZero
};

class UpdateHMI {
public:
    UpdateHMI() = default;

    // Where ShowRead and ShowWrite draw. Set once by the main window.
    DisplayTarget* Target = nullptr;

    std::vector<ValueEntry> ValueList;
    std::uint8_t* DataPointer = nullptr;
    std::uint8_t HeaderLength = 0;
    std::vector<std::uint8_t> TxFrame;
    std::vector<std::uint8_t> RxFrame;
    bool NewData = false;
    const std::uint8_t BitOne = 1;
    const std::uint8_t BitZero = 0;
    ResultCode ReadResult = 0;
    ResultCode WriteResult = 0;
    std::uint32_t ReadCount = 0;
    std::uint32_t WriteCount = 0;
    std::uint32_t ReadErrorCount = 0;
    std::uint32_t WriteErrorCount = 0;
    std::uint16_t BlockQuantity = 0;
    bool NewCycle = false;

    // A float cell at the last register of a block that is not the last of
    // the pass: its second register arrives with the next block, so the cell
    // is left empty and filled in when that block is drawn.
    struct OpenFloat {
        bool Open = false;
        std::uint16_t GridColumn = 0;     // address column of the cell's pair
        std::uint16_t GridRow = 0;
        std::uint16_t ValuePosition = 0;  // position of the cell in the range
        std::uint16_t Register = 0;       // its first register, host value
        int Format = 0;
    };
    OpenFloat SplitFloat;

    ResultCode SetReadResult(ResultCode code) { return ReadResult = code; }
    ResultCode SetWriteResult(ResultCode code) { return WriteResult = code; }

    // GUI thread only, while the poller waits.
    void ShowRead();
    void ShowWrite();
};

// The two instances, one per link kind, living for the whole run.
UpdateHMI& SerialDisplayState();
UpdateHMI& TcpDisplayState();

// The grid cursor shared by both instances.
struct GridCursor {
    std::uint16_t GridColumn = 0;
    std::uint16_t GridRow = 1;
    std::uint16_t ValuePosition = 0;
};
GridCursor& DisplayGridCursor();

// Texts of one value (byte strings in Windows-1252).
std::string HexText(std::uint16_t value);
std::string BinaryText(std::uint16_t value);
// p points at the value's bytes: a register in host order followed by the
// next register (float formats), or one byte 0/1 for bit functions.
std::string FormatValue(int functionIndex, int format, const std::uint8_t* p);
// "[0x01][0x03]..." of a frame.
std::string ByteListText(const std::vector<std::uint8_t>& bytes);
