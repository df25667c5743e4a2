/*
 * Checks the texts of the write editor's cells and encodes them into a Modbus write request.
 * BuildWriteRequest drives a send: it refuses incomplete settings, tests the cells with
 * ShowsValue, fills the header fields and then has EncodeWriteValues pack the values as coil bits
 * or registers. The format index selects a branch in the check, the default text, the error
 * message and the encoder, so a change to the format list has to reach all of them. The encoders
 * report no malformed text, which is why the check has to come first. WriteTransactionCounter is
 * the state that lasts between calls.
 */
#include "writeeditor/WriteValues.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstring>

#include "display/TextChecks.h"

// The position in this table is the function index used everywhere else, so reordering it also
// means changing the FunctionIndex constants and the Codes table in WriteFunctionCode.
const char* const WriteFunctionNames[WriteFunctionCount] = {
    "Function 05: Force Single Coil",
    "Function 06: Preset Single Register",
    "Function 15: Force Multiple Coils",
    "Function 16: Force Multiple Registers",
};

const char* const RegisterFormatNames[RegisterFormatCount] = {
    "Signed Integer (16 bit)",
    "Unsigned Integer(16 bit)",
    "HEX (16 bit)",
    "ASCII (2 chars)",
    "Binary (16 bit)",
    "Float (32 bit)",
    "Float Swapped (32 bit)",
};

const char* const CoilFormatName = "Binary";

std::uint16_t WriteTransactionCounter = 0;

namespace {
// The enumerators follow RegisterFormatNames entry by entry, because the selected list position is
// compared with them directly. Float has to stay equal to FloatFormatIndex (5), and the
// one-register formats have to stay in front of it.
enum RegisterFormat { Signed, Unsigned, Hex, Ascii, Binary16, Float, FloatSwapped };

constexpr std::size_t ValueAreaSize = sizeof(WriteRequest::ValueBytes);

bool IsFloatFormat(int formatIndex)
{
    return formatIndex == Float || formatIndex == FloatSwapped;
}

// Hexadecimal digit value; the checks have made sure it is one.
unsigned HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    // Both letter cases are taken: 'C' and 'c' give 12. The cast to unsigned char is needed
    // because tolower is undefined for negative char values.
    return static_cast<unsigned>(std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}

std::uint16_t ParseHexText(std::string_view text)
{
    std::uint16_t value = 0;
    // Starts behind the "0x" and takes at most four digits, so "0x1A2F" gives 6703 and a text
    // without digits gives 0.
    for (std::size_t i = 2; i < text.size() && i < 6; ++i) {
        value = static_cast<std::uint16_t>((value << 4) | (HexDigit(text[i]) & 0xF));
    }
    return value;
}

// The value of a checked float text; leading blanks and a "+" are allowed
// there, which from_chars does not take. from_chars keeps the number
// independent of the process locale.
float ParseFloatText(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    if (start < text.size() && text[start] == '+') {
        ++start;
    }
    float value = 0.0f;
    // The result code is ignored: when nothing can be converted, value keeps its 0, so an empty
    // text encodes as 0.0.
    std::from_chars(text.data() + start, text.data() + text.size(), value);
    return value;
}

// One register value: 2 bytes, high byte first. ASCII stores the second
// character first so that the register reads back as the same two
// characters in the main window.
void EncodeRegister(int formatIndex, std::string_view text, std::uint8_t* out)
{
    std::uint16_t value = 0;
    switch (formatIndex) {
    case Signed:
    case Unsigned:
        // One cast serves both formats: a negative number wraps modulo 65536, so -1 goes out as FF
        // FF, the same bytes as 65535.
        value = static_cast<std::uint16_t>(LenientInteger(text));
        break;
    case Hex:
        value = ParseHexText(text);
        break;
    case Ascii:
        // "ab" becomes 62 61. A missing character is sent as 0 instead of being read past the end
        // of the text.
        out[0] = text.size() > 1 ? static_cast<std::uint8_t>(text[1]) : 0;
        out[1] = text.empty() ? 0 : static_cast<std::uint8_t>(text[0]);
        return;
    case Binary16:
        value = ParseBinaryText(text);
        break;
    default:
        break;
    }
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value & 0xFF);
}

//   bit pattern  B3 B2 B1 B0  (B3 = bits 31..24)
//   Float        B1 B0 B3 B2  first register = low word
//   FloatSwapped B3 B2 B1 B0  first register = high word
void EncodeFloat(int formatIndex, std::string_view text, std::uint8_t* out)
{
    const auto bits = std::bit_cast<std::uint32_t>(ParseFloatText(text));
    const std::uint8_t b[4] = {
        static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
        static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
    // For 1.0 the pattern is 3F 80 00 00: Float writes 00 00 3F 80, FloatSwapped writes 3F 80 00
    // 00. Only the two words trade places; the bytes within a word stay high byte first.
    const bool lowWordFirst = formatIndex == Float;
    const int first = lowWordFirst ? 2 : 0;
    out[0] = b[first];
    out[1] = b[first + 1];
    out[2] = b[2 - first];
    out[3] = b[3 - first];
}

std::uint16_t EncodeCoils(const std::vector<std::string>& cells, std::uint16_t length,
                          std::uint8_t* data)
{
    // Rounds up to whole bytes: 10 coils take 2 bytes, 8 take 1.
    const std::size_t bytes = length / 8u + (length % 8u != 0 ? 1u : 0u);
    // The loop below only sets bits, so the bytes must be cleared first. That also leaves coils
    // without a cell, and the unused high bits of the last byte, at 0.
    std::memset(data, 0, std::min(bytes, ValueAreaSize));
    for (std::size_t i = 0; i < length && i / 8 < ValueAreaSize; ++i) {
        if (i < cells.size() && LenientInteger(cells[i]) != 0) {
            // The first coil is the lowest bit: cells 1, 0, 1 give 0x05, and the ninth cell lands
            // in bit 0 of the second byte.
            data[i / 8] = static_cast<std::uint8_t>(data[i / 8] | (1u << (i % 8)));
        }
    }
    return static_cast<std::uint16_t>(bytes);
}

std::uint16_t EncodeRegisters(int formatIndex, const std::vector<std::string>& cells,
                              std::uint16_t length, std::uint8_t* data)
{
    static const std::string Empty;
    const bool isFloat = IsFloatFormat(formatIndex);
    const unsigned step = isFloat ? 2 : 1;
    unsigned count = 0;
    std::size_t offset = 0;
    // Register by register; a float needs two and may reach past an odd
    // length, which the result reports instead of writing it.
    for (std::size_t cell = 0; count < length; cell += step, count += step) {
        // With length 3 the first float brings count to 2; the next would need register 4, so
        // count becomes 4, differs from length and yields OddFloatLength. The first float's bytes
        // are already in data by then.
        if (isFloat && count + step > length) {
            count += step;
            break;
        }
        const std::size_t size = 2 * step;
        if (offset + size > ValueAreaSize) {
            // Moving on instead of leaving the loop lets count still reach length, so a full value
            // area is not mistaken for an odd float length.
            continue;
        }
        const std::string& text = cell < cells.size() ? cells[cell] : Empty;
        if (isFloat) {
            EncodeFloat(formatIndex, text, data + offset);
        } else {
            EncodeRegister(formatIndex, text, data + offset);
        }
        offset += size;
    }
    return count == length ? static_cast<std::uint16_t>(count) : OddFloatLength;
}
}  // namespace

// An index outside the list, -1 included, counts as a register function here. BuildWriteRequest
// has turned such an index away by its zero function code before it relies on this answer.
bool IsCoilFunction(int functionIndex)
{
    return functionIndex == FunctionIndex05 || functionIndex == FunctionIndex15;
}

std::uint8_t WriteFunctionCode(int functionIndex)
{
    static constexpr std::uint8_t Codes[WriteFunctionCount] = {5, 6, 15, 16};
    if (functionIndex < 0 || functionIndex >= WriteFunctionCount) {
        return 0;
    }
    return Codes[functionIndex];
}

bool RowHoldsValue(int formatIndex, int row)
{
    // Under a float format rows 1, 3, 5 hold values, which are cells 0, 2, 4 in EncodeRegisters;
    // the two must keep the same stepping. The header row 0 never holds one.
    return row >= 1 && (row % 2 == 1 || formatIndex < FloatFormatIndex);
}

bool CanSelectWriteCell(int formatIndex, int column, int row)
{
    return column == 1 && RowHoldsValue(formatIndex, row);
}

std::string ReferenceNumberText(int functionIndex, std::uint16_t startAddress, int row)
{
    // The six-digit base supplies the padding zeros: coil start 10, row 3 gives 500012, shown as
    // "000012", while a register gives "400012".
    const long base = IsCoilFunction(functionIndex) ? 500000 : 400000;
    std::string text = std::to_string(base + startAddress + (row - 1));
    if (!text.empty() && text[0] == '5') {
        text[0] = '0';
    }
    return text;
}

bool CheckValueText(int functionIndex, int formatIndex, std::string_view text)
{
    if (IsCoilFunction(functionIndex)) {
        return IsBit(text);
    }
    switch (formatIndex) {
    case Signed:
        // The form is tested before the range, so the range check only sees text that already
        // looks like a number. The unsigned and float cases keep the same order.
        return IsSignedText(text) && FitsSigned16(text);
    case Unsigned:
        return IsDigits(text) && FitsUnsigned16(text);
    case Hex:
        return IsHexWord(text);
    case Ascii:
        // Counts bytes, which equals characters because the texts arrive in a one-byte encoding.
        // Which two characters they are does not matter.
        return text.size() == 2;
    case Binary16:
        return IsBinaryWord(text);
    case Float:
    case FloatSwapped:
        return IsFloatText(text) && IsFloatInRange(text);
    default:
        return false;
    }
}

bool ShowsValue(int functionIndex, int formatIndex, std::string_view text)
{
    if (!CheckValueText(functionIndex, formatIndex, text)) {
        return false;
    }
    // Every other format's check takes whole values only.
    return IsCoilFunction(functionIndex) || formatIndex != Signed ||
           text.find_first_of("0123456789") != std::string_view::npos;
}

std::string DefaultValueText(int functionIndex, int formatIndex)
{
    if (IsCoilFunction(functionIndex)) {
        return "0";
    }
    switch (formatIndex) {
    case Hex:
        return "0x0000";
    case Ascii:
        return "ab";
    case Binary16:
        return "0b0000000000000000";
    case Float:
    case FloatSwapped:
        return "0.0";
    // Signed and Unsigned come here too, along with an unselected format.
    default:
        return "0";
    }
}

std::string ValueErrorText(int functionIndex, int formatIndex)
{
    if (IsCoilFunction(functionIndex)) {
        return " Please insert correct bin value 0 or 1)";
    }
    switch (formatIndex) {
    case Signed:
        return " Please insert correct unsigned integer value (-32768..32767)";
    case Unsigned:
        return " Please insert correct unsigned integer value (0..65535)";
    case Hex:
        return " Please insert correct hex value in format 0xYYYY where Y = [0..9] or [A..F]";
    case Ascii:
        return " Please insert correct 2 ASCII values like ab";
    case Binary16:
        return " Please insert correct binary value in format 0bYYYYYYYYYYYYYYYY where Y = 0 or 1";
    case Float:
    case FloatSwapped:
        return " Please insert correct float 32 bit value";
    default:
        return "Please insert correct value";
    }
}

std::uint16_t ParseBinaryText(std::string_view text)
{
    std::uint16_t value = 0;
    // Takes at most sixteen digits behind the "0b", shifting earlier ones up: "0b101" gives 5. A
    // character other than '1' counts as 0.
    for (std::size_t i = 2; i < text.size() && i < 18; ++i) {
        value = static_cast<std::uint16_t>((value << 1) | (text[i] == '1' ? 1 : 0));
    }
    return value;
}

std::uint16_t EncodeWriteValues(int functionIndex, int formatIndex,
                                const std::vector<std::string>& valueCells,
                                std::uint16_t length, std::uint8_t* data)
{
    if (IsCoilFunction(functionIndex)) {
        return EncodeCoils(valueCells, length, data);
    }
    return EncodeRegisters(formatIndex, valueCells, length, data);
}

std::string BuildWriteRequest(const WriteEditorState& state, WriteRequest& request)
{
    if (state.StartAddressText.empty()) {
        return NoStartAddressText;
    }
    if (state.LengthText.empty()) {
        return NoLengthText;
    }
    // Without a function or format there is no rule to encode by: refuse
    // before a request number is taken.
    const std::uint8_t code = WriteFunctionCode(state.FunctionIndex);
    if (code == 0) {
        return NoFunctionText;
    }
    const bool coils = IsCoilFunction(state.FunctionIndex);
    // Function 06 writes one register, so the float formats, which need two, are refused for it.
    const int formatCount = state.FunctionIndex == FunctionIndex16 ? RegisterFormatCount
                                                                   : SingleRegisterFormatCount;
    if (!coils && (state.FormatIndex < 0 || state.FormatIndex >= formatCount)) {
        return NoFormatText;
    }

    // What goes out is what the cells show, before a request number is
    // taken.
    const long long n = LenientInteger(state.LengthText);
    // Only the cells within the length are checked, and of those only the ones that hold a value:
    // with length 4 and a float format, cells 0 and 2. Whatever stands beyond the length cannot
    // block a send.
    for (std::size_t cell = 0; cell < state.ValueCells.size() && static_cast<long long>(cell) < n; ++cell) {
        if (RowHoldsValue(state.FormatIndex, static_cast<int>(cell) + 1) &&
            !ShowsValue(state.FunctionIndex, state.FormatIndex, state.ValueCells[cell])) {
            return ValueErrorText(state.FunctionIndex, state.FormatIndex);
        }
    }

    // Nothing from an earlier use of request carries over. Refusals above leave it untouched, but
    // the odd-length one below returns with it partly filled, so callers must go by the returned
    // text.
    request = WriteRequest{};
    request.FunctionCode = code;
    request.StartAddress = static_cast<std::uint16_t>(LenientInteger(state.StartAddressText));
    // Holds the register count, except for function 15, where the byte count replaces it below: 10
    // coils give CoilCount 10 and 2 bytes here.
    request.RegisterOrByteCount = static_cast<std::uint8_t>(n);
    if (state.FunctionIndex == FunctionIndex15) {
        request.CoilCount = static_cast<std::uint16_t>(n);
        request.RegisterOrByteCount = static_cast<std::uint8_t>(n / 8 + (n % 8 != 0 ? 1 : 0));
    }

    // Counted up before use and stored high byte first; after 65535 it wraps to 0.
    ++WriteTransactionCounter;
    request.TransactionId[0] = static_cast<std::uint8_t>(WriteTransactionCounter >> 8);
    request.TransactionId[1] = static_cast<std::uint8_t>(WriteTransactionCounter & 0xFF);

    // Bytes after the length field of a Modbus TCP header: unit, function, address and a value or
    // count make 6, and multiple writes add a byte count and their data. Ten coils give 9, two
    // registers give 11.
    unsigned following = 0;
    switch (code) {
    case 5:
    case 6:
        following = 6;
        break;
    case 15:
        following = request.RegisterOrByteCount + 7u;
        break;
    default:
        following = 2u * request.RegisterOrByteCount + 7u;
        break;
    }
    request.FollowingLength[0] = static_cast<std::uint8_t>(following >> 8);
    request.FollowingLength[1] = static_cast<std::uint8_t>(following & 0xFF);

    const auto length = static_cast<std::uint16_t>(n);
    if (EncodeWriteValues(state.FunctionIndex, state.FormatIndex, state.ValueCells, length,
                          request.ValueBytes) == OddFloatLength) {
        return OddFloatLengthText;
    }
    // A single coil goes on the wire as FF 00 (on) or 00 00 (off).
    if (code == 5) {
        // EncodeCoils has left the coil in bit 0 of the first byte, so a set coil arrives here as
        // 0x01 and is widened to FF.
        request.ValueBytes[0] = request.ValueBytes[0] != 0 ? 0xFF : 0x00;
        request.ValueBytes[1] = 0x00;
    }
    return {};
}
