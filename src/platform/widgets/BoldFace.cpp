#include "platform/widgets/BoldFace.h"

#include <QPainterPath>
#include <QRawFont>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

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
// False when the file lacks the tables to patch.
bool MarkToBeEmboldened(QByteArray& face)
{
    constexpr quint16 SemiBold = 600;
    constexpr quint16 BoldSelection = 1u << 5;  // OS/2 fsSelection
    constexpr quint16 BoldStyle = 1u << 0;      // head macStyle
    const qsizetype os2 = TableOffset(face, "OS/2");
    const qsizetype head = TableOffset(face, "head");
    if (os2 == 0 || head == 0 || os2 + 64 > face.size() || head + 46 > face.size()) return false;
    auto* bytes = reinterpret_cast<uchar*>(face.data());
    qToBigEndian<quint16>(SemiBold, bytes + os2 + 4);
    const auto clear = [](uchar* field, quint16 bit) {
        qToBigEndian<quint16>(static_cast<quint16>(qFromBigEndian<quint16>(field) & ~bit), field);
    };
    clear(bytes + os2 + 62, BoldSelection);
    clear(bytes + head + 44, BoldStyle);
    return true;
}

// The advance widths of a face (hmtx): one per glyph up to the count that
// hhea gives, the last of them standing for every glyph after it.
class Advances {
public:
    explicit Advances(QByteArray& face) : Face(face)
    {
        const qsizetype hhea = TableOffset(face, "hhea");
        Table = TableOffset(face, "hmtx");
        if (hhea != 0 && hhea + 36 <= face.size()) {
            Count = qFromBigEndian<quint16>(face.constData() + hhea + 34);
        }
        if (Table == 0 || Table + 4 * Count > face.size()) {
            Count = 0;
        }
    }
    bool Has(quint32 glyph) const { return glyph < Count; }
    int Of(quint32 glyph) const { return qFromBigEndian<quint16>(Face.constData() + Table + 4 * glyph); }
    void Set(quint32 glyph, int advance)
    {
        qToBigEndian<quint16>(static_cast<quint16>(advance), reinterpret_cast<uchar*>(Face.data()) + Table + 4 * glyph);
    }

private:
    QByteArray& Face;
    qsizetype Table = 0;
    qsizetype Count = 0;
};

// Drawn emboldened, a regular outline grows by about the same for every
// glyph, and so do most of the bold face's advances over the regular ones.
// A few bold advances grew far more, made for a heavier and wider outline
// than the regular one drawn in its place: the slash, the backslash and
// the bar of Wine's Tahoma Bold leave a gap after them ("/ dev/ tty"). An
// advance that grew more than twice the usual growth is set to the
// regular one plus the usual growth, so that the glyph stands as it does
// in the regular face.
void FitAdvancesToRegularOutlines(const QByteArray& regular, QByteArray& bold)
{
    const QRawFont regularFont(regular, 1000), boldFont(bold, 1000);
    QString text;
    for (char16_t code = 0x20; code < 0x3000; ++code) {
        text += QChar(code);
    }
    const QList<quint32> regularGlyphs = regularFont.glyphIndexesForString(text);
    const QList<quint32> boldGlyphs = boldFont.glyphIndexesForString(text);
    QByteArray regularBytes = regular;
    const Advances regularAdvances(regularBytes);
    Advances boldAdvances(bold);
    // Glyphs drawn from the same outline in both faces, and how much the
    // bold advance grew.
    std::map<quint32, std::pair<int, int>> growth;  // bold glyph: regular advance, growth
    for (qsizetype i = 0; i < text.size() && i < regularGlyphs.size() && i < boldGlyphs.size(); ++i) {
        const quint32 r = regularGlyphs[i], b = boldGlyphs[i];
        if (r == 0 || b == 0 || !regularAdvances.Has(r) || !boldAdvances.Has(b) || regularAdvances.Of(r) == 0 ||
            regularFont.pathForGlyph(r).boundingRect() != boldFont.pathForGlyph(b).boundingRect()) {
            continue;
        }
        growth[b] = {regularAdvances.Of(r), boldAdvances.Of(b) - regularAdvances.Of(r)};
    }
    if (growth.empty()) return;
    std::vector<int> grown;
    for (const auto& [glyph, advance] : growth) {
        grown.push_back(advance.second);
    }
    std::nth_element(grown.begin(), grown.begin() + grown.size() / 2, grown.end());
    const int usual = grown[grown.size() / 2];
    if (usual <= 0) return;
    for (const auto& [glyph, advance] : growth) {
        if (advance.second > 2 * usual) {
            boldAdvances.Set(glyph, advance.first + usual);
        }
    }
}
}  // namespace

QByteArray BoldFaceToLoad(const QByteArray& regular, const QByteArray& bold)
{
    if (regular.isEmpty() || bold.isEmpty() || StemWidth(bold) > StemWidth(regular)) {
        return bold;
    }
    QByteArray emboldened = bold;
    if (!MarkToBeEmboldened(emboldened)) {
        return bold;
    }
    FitAdvancesToRegularOutlines(regular, emboldened);
    return emboldened;
}
