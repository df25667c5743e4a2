#pragma once
// What the write editor accepts in its cells and how it turns the accepted
// texts into the bytes of a write. No window in here: the editor passes the
// indexes of its two lists (-1 when nothing is selected) and the texts of
// its edits and value cells, as byte strings in Windows-1252.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transactions/WriteRequest.h"

// The function list, in list order: 05, 06, 15, 16. Even positions are the
// coil functions.
inline constexpr int WriteFunctionCount = 4;
extern const char* const WriteFunctionNames[WriteFunctionCount];
// The format list of the register functions; 06 offers the first five,
// 16 all seven. The coil functions offer CoilFormatName alone.
inline constexpr int RegisterFormatCount = 7;
inline constexpr int SingleRegisterFormatCount = 5;
extern const char* const RegisterFormatNames[RegisterFormatCount];
extern const char* const CoilFormatName;

inline constexpr int FunctionIndex05 = 0;
inline constexpr int FunctionIndex15 = 2;
inline constexpr int FunctionIndex16 = 3;
inline constexpr int FloatFormatIndex = 5;         // 5 and 6 are floats
inline constexpr std::uint16_t OddFloatLength = 0xFFFF;

bool IsCoilFunction(int functionIndex);
// 5, 6, 15, 16 by list position; 0 for no function.
std::uint8_t WriteFunctionCode(int functionIndex);
// Under a float format every value fills two registers, so only the odd
// rows of the grid hold one.
bool RowHoldsValue(int formatIndex, int row);
// Value cells that hold a value are the only cells the user may select.
bool CanSelectWriteCell(int formatIndex, int column, int row);
// Address column text of grid row (1-based) for a start address: base
// 400000 (registers) or 500000 (coils, shown with a leading "0").
std::string ReferenceNumberText(int functionIndex, std::uint16_t startAddress, int row);

bool CheckValueText(int functionIndex, int formatIndex, std::string_view text);
// Whether a cell's text shows a value that may be written: it passes the
// check, and it is more than what the check lets through only so that a
// value can be typed (a lone "-" on the way to "-5", which would be read
// as 0).
bool ShowsValue(int functionIndex, int formatIndex, std::string_view text);
std::string DefaultValueText(int functionIndex, int formatIndex);
std::string ValueErrorText(int functionIndex, int formatIndex);
// Sixteen digits after "0b", the first of them bit 15.
std::uint16_t ParseBinaryText(std::string_view text);

// Encodes the first `length` value cells (cell 0 is grid row 1) into data,
// a WriteRequest's 512-byte value area, in wire order. Returns the data
// bytes written for a coil function, the registers written for a register
// function, or OddFloatLength when a float format meets an odd length.
// Nothing past the 512 bytes is ever written.
std::uint16_t EncodeWriteValues(int functionIndex, int formatIndex,
                                const std::vector<std::string>& valueCells,
                                std::uint16_t length, std::uint8_t* data);

// The editor's settings and value cells as "Send Data" reads them.
struct WriteEditorState {
    int FunctionIndex = -1;
    int FormatIndex = -1;
    std::string StartAddressText;
    std::string LengthText;
    std::vector<std::string> ValueCells;  // rows 1.. of the value column
};

// Numbers the queued writes; one for the program, touched only on the GUI
// thread. The first request carries 1. Over TCP the request goes out under
// the connection's own transaction identifier, not this number.
extern std::uint16_t WriteTransactionCounter;

// Fills request from the editor's state, or refuses. A value cell that
// shows no value (ShowsValue) is refused with its format's message. Returns the message
// to show for a refusal, or an empty text when request is ready to queue.
// A refusal for an odd float length comes after the counter has moved on,
// so that request number is used up.
std::string BuildWriteRequest(const WriteEditorState& state, WriteRequest& request);

// Messages of "Send Data".
inline constexpr const char* NoStartAddressText = "Please insert correct Start Address";
inline constexpr const char* NoLengthText = "Please insert correct Length";
inline constexpr const char* OddFloatLengthText = "For Float Formats the Registers Length must be Even";
inline constexpr const char* NoFunctionText = "Please select a write function";
inline constexpr const char* NoFormatText = "Please select a data format";
