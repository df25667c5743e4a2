#include "platform/widgets/BoldFace.h"

#include <QPainterPath>
#include <QRawFont>
#include <QtEndian>
#include <cstring>

namespace {
// Width of the outline of an "l", its stem, drawn 1000 px high.
qreal StemWidth(const QByteArray& face)
{
    const QRawFont font(face, 1000);
    const QList<quint32> glyphs = font.glyphIndexesForString(QStringLiteral("l"));
    return glyphs.isEmpty() ? 0 : font.pathForGlyph(glyphs.front()).boundingRect().width();
}

// Where a table of a TrueType file starts, or 0 when it has none.
qsizetype TableOffset(const QByteArray& face, const char (&tag)[5])
{
    constexpr qsizetype Directory = 12, Record = 16;
    if (face.size() < Directory) return 0;
    const auto* bytes = reinterpret_cast<const uchar*>(face.constData());
    const int tables = qFromBigEndian<quint16>(bytes + 4);
    for (int i = 0; i < tables; ++i) {
        const qsizetype record = Directory + i * Record;
        if (record + Record > face.size()) return 0;
        if (std::memcmp(bytes + record, tag, 4) == 0) {
            return qFromBigEndian<quint32>(bytes + record + 8);
        }
    }
    return 0;
}

// Qt's font engine draws a face's outlines emboldened when bold text is
// asked for and the face it picks is lighter than bold (weight class below
// 700, not flagged bold). Marked semi-bold, a bold face is still the one
// picked for bold text, with its own advance widths, and drawn emboldened.
// Empty when the file lacks the tables to patch.
QByteArray DrawnEmboldened(QByteArray face)
{
    constexpr quint16 SemiBold = 600;
    constexpr quint16 BoldSelection = 1u << 5;  // OS/2 fsSelection
    constexpr quint16 BoldStyle = 1u << 0;      // head macStyle
    const qsizetype os2 = TableOffset(face, "OS/2");
    const qsizetype head = TableOffset(face, "head");
    if (os2 == 0 || head == 0 || os2 + 64 > face.size() || head + 46 > face.size()) return {};
    auto* bytes = reinterpret_cast<uchar*>(face.data());
    qToBigEndian<quint16>(SemiBold, bytes + os2 + 4);
    const auto clear = [](uchar* field, quint16 bit) {
        qToBigEndian<quint16>(static_cast<quint16>(qFromBigEndian<quint16>(field) & ~bit), field);
    };
    clear(bytes + os2 + 62, BoldSelection);
    clear(bytes + head + 44, BoldStyle);
    return face;
}
}  // namespace

QByteArray BoldFaceToLoad(const QByteArray& regular, const QByteArray& bold)
{
    if (regular.isEmpty() || bold.isEmpty() || StemWidth(bold) > StemWidth(regular)) {
        return bold;
    }
    const QByteArray emboldened = DrawnEmboldened(bold);
    return emboldened.isEmpty() ? bold : emboldened;
}
