#include "display/Updatehmi.h"

#include <bit>
#include <charconv>
#include <cstring>

#include "display/TextChecks.h"

namespace {

constexpr int FirstFloatFormat = 5;  // "Float"; 6 is "Float Swapped"
constexpr std::uint16_t RowsPerColumn = 25;

bool IsRegisterFunction(int functionIndex) { return functionIndex == 2 || functionIndex == 3; }
bool IsBitFunction(int functionIndex) { return functionIndex == 0 || functionIndex == 1; }
bool IsFloatFormat(int format) { return format == 5 || format == 6; }

std::uint16_t LoadRegister(const std::uint8_t* p)
{
    std::uint16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Fixed notation with six decimals, all integer digits, exactly as printf's
// "%f" prints it, but never with the desktop locale's decimal comma.
// Not-a-number and infinities come out as "nan", "-nan", "inf" and "-inf":
// readable, and honest about what the slave holds.
std::string FloatText(std::uint32_t bits)
{
    const double value = std::bit_cast<float>(bits);
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (error != std::errc()) return std::string();
    return std::string(text, end);
}

void AppendLogEntry(DisplayTarget& target, const UpdateHMI& state, ResultCode result)
{
    target.AppendLog("TX: " + ByteListText(state.TxFrame) + "\n", "RX: " + ByteListText(state.RxFrame) + "\n",
                     result != 0);
}

void AdvanceCursor(GridCursor& cursor)
{
    if (++cursor.GridRow > RowsPerColumn) {
        cursor.GridRow = 1;
        cursor.GridColumn += 2;
    }
}

}  // namespace

UpdateHMI& SerialDisplayState()
{
    static UpdateHMI state;
    return state;
}

UpdateHMI& TcpDisplayState()
{
    static UpdateHMI state;
    return state;
}

GridCursor& DisplayGridCursor()
{
    static GridCursor cursor;
    return cursor;
}

std::string HexText(std::uint16_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
    return text;
}

std::string BinaryText(std::uint16_t value)
{
    std::string text = "0b";
    for (int bit = 15; bit >= 0; --bit) text += ((value >> bit) & 1) ? '1' : '0';
    return text;
}

std::string FormatValue(int functionIndex, int format, const std::uint8_t* p)
{
    if (functionIndex < 2) return std::to_string(*p);
    const std::uint16_t r = LoadRegister(p);
    switch (format) {
    case 0: return std::to_string(static_cast<std::int16_t>(r));
    case 1: return std::to_string(r);
    case 2: return HexText(r);
    case 3: {
        // The grid takes the text up to its first zero byte, so a zero low
        // byte shows nothing and a zero high byte shows one character.
        std::string text;
        const char low = static_cast<char>(r & 0xFF);
        const char high = static_cast<char>(r >> 8);
        if (low != 0) {
            text += low;
            if (high != 0) text += high;
        }
        return text;
    }
    case 4: return BinaryText(r);
    case 5: return FloatText(static_cast<std::uint32_t>(LoadRegister(p + 2)) << 16 | r);
    case 6: return FloatText(static_cast<std::uint32_t>(r) << 16 | LoadRegister(p + 2));
    default: return std::string();
    }
}

std::string ByteListText(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 6);
    for (std::uint8_t byte : bytes) {
        text += "[0x";
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
        text += ']';
    }
    return text;
}

void UpdateHMI::ShowRead()
{
    if (Target == nullptr) {
        // Nowhere to draw; still never let this block be drawn later.
        NewData = false;
        TxFrame.clear();
        RxFrame.clear();
        return;
    }
    DisplayTarget& target = *Target;
    const auto length = static_cast<std::uint16_t>(LenientInteger(target.LengthText()));
    const bool allFloats = target.AllFloatsChecked();
    GridCursor& cursor = DisplayGridCursor();

    if (NewCycle) {
        cursor = GridCursor();
        NewCycle = false;
        SplitFloat.Open = false;
    }

    // The receive buffer DataPointer points into lives only until the poller's
    // next transaction, and a poll that reads nothing leaves NewData as it
    // was; so a block is drawn once and NewData is cleared right after, and
    // a stale NewData can never send us into a buffer that is gone.
    if (NewData && DataPointer != nullptr) {
        const int function = target.FunctionIndex();
        const int format = target.FormatIndex();
        DataPointer += HeaderLength;
        ValueList.clear();
        if (IsRegisterFunction(function)) {
            // Registers arrive high byte first; every one is turned to host
            // order before any is formatted, so a float finds its second
            // register ready.
            for (std::uint32_t i = 0; i < BlockQuantity; ++i) {
                const auto value = static_cast<std::uint16_t>(DataPointer[0] << 8 | DataPointer[1]);
                std::memcpy(DataPointer, &value, sizeof value);
                ValueList.push_back({i, DataPointer});
                DataPointer += 2;
            }
        } else if (IsBitFunction(function)) {
            int bit = 0;
            for (std::uint32_t i = 0; i < BlockQuantity; ++i) {
                ValueList.push_back({i, ((*DataPointer >> bit) & 1) ? &BitOne : &BitZero});
                if (++bit == 8) {
                    ++DataPointer;
                    bit = 0;
                }
            }
        }

        if (SplitFloat.Open) {
            // The float left open at the end of an earlier block is completed
            // only by the block that continues it in the same pass (a new
            // pass forgets it).
            if (IsRegisterFunction(function) && !ValueList.empty() && format == SplitFloat.Format &&
                cursor.ValuePosition == SplitFloat.ValuePosition) {
                std::uint8_t pair[4];
                std::memcpy(pair, &SplitFloat.Register, 2);
                std::memcpy(pair + 2, ValueList.front().Value, 2);
                target.SetValueCell(SplitFloat.GridColumn + 1, SplitFloat.GridRow, FormatValue(function, format, pair));
            }
            SplitFloat.Open = false;
        }

        for (const ValueEntry& entry : ValueList) {
            ++cursor.ValuePosition;
            std::string text;
            const bool emptyFloatCell = format >= FirstFloatFormat &&
                                        (cursor.ValuePosition == length || (cursor.ValuePosition % 2 == 0 && !allFloats));
            if (emptyFloatCell) {
                // No float starts here.
            } else if (IsRegisterFunction(function) && IsFloatFormat(format) && entry.Position + 1 == ValueList.size()) {
                // The bytes after the block's last register are not a
                // register; wait for the next block instead.
                SplitFloat = {true, cursor.GridColumn, cursor.GridRow, cursor.ValuePosition, LoadRegister(entry.Value),
                              format};
            } else {
                text = FormatValue(function, format, entry.Value);
            }
            target.SetValueCell(cursor.GridColumn + 1, cursor.GridRow, text);
            AdvanceCursor(cursor);
        }
    }
    // A failed read leaves an open float open: the block that continues it
    // is read again, and completes it when it comes in this pass.
    NewData = false;

    if (target.TakeResetReadCounters()) {
        ReadCount = 0;
        ReadErrorCount = 0;
    }
    ++ReadCount;
    if (ReadResult != 0) ++ReadErrorCount;
    target.ShowReadStatus(std::to_string(ReadCount), std::to_string(ReadErrorCount), StatusText(ReadResult),
                          ReadResult != 0);

    if (target.LoggingChecked()) AppendLogEntry(target, *this, ReadResult);
    TxFrame.clear();
    RxFrame.clear();
}

void UpdateHMI::ShowWrite()
{
    if (Target != nullptr) {
        DisplayTarget& target = *Target;
        if (target.TakeResetWriteCounters()) {
            WriteCount = 0;
            WriteErrorCount = 0;
        }
        ++WriteCount;
        if (WriteResult != 0) ++WriteErrorCount;
        target.ShowWriteStatus(std::to_string(WriteCount), std::to_string(WriteErrorCount), StatusText(WriteResult),
                               WriteResult != 0);
        // Writes are always logged, whatever the Logging box says.
        AppendLogEntry(target, *this, WriteResult);
    }
    TxFrame.clear();
    RxFrame.clear();
}
