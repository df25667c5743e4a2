#include "platform/widgets/AnsiText.h"

#include <algorithm>
#include <array>

namespace {
// 0x80..0x9F are the only bytes where the code page differs from Latin-1.
// The five unassigned ones map to the C1 control of the same value, as the
// platform's own conversion does.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t Decode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F) {
        return HighControls[byte - 0x80];
    }
    return byte;
}

char Encode(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return static_cast<char>(unit);
    }
    for (std::size_t i = 0; i < HighControls.size(); ++i) {
        if (HighControls[i] == unit) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}
}  // namespace

QString FromAnsi(const std::string& bytes)
{
    // Every poll converts its log lines and values here: fill the text in
    // place rather than growing it character by character.
    const std::size_t length = std::min(bytes.find('\0'), bytes.size());
    QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
    QChar* out = text.data();
    for (std::size_t i = 0; i < length; ++i) {
        out[i] = QChar(Decode(static_cast<unsigned char>(bytes[i])));
    }
    return text;
}

bool EqualsAnsi(const QString& text, const std::string& bytes)
{
    const QChar* units = text.constData();
    const qsizetype size = text.size();
    qsizetype i = 0;
    for (const char byte : bytes) {
        if (byte == '\0') {
            break;
        }
        if (i == size || units[i].unicode() != Decode(static_cast<unsigned char>(byte))) {
            return false;
        }
        ++i;
    }
    return i == size;
}

std::string ToAnsi(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (QChar unit : text) {
        bytes.push_back(Encode(unit.unicode()));
    }
    return bytes;
}
