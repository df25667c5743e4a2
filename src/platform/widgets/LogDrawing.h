#pragma once
// How the log's text is drawn: its font with the advance and glyph of each
// character, lines put together from glyph runs, and the bytes of frames
// ("[0x1F]") from pictures made once.
//
// Kerning is off: a character's advance is the same wherever it stands,
// so a line is placed by adding advances, and drawn as glyphs at those
// places without being shaped. Only the part of a line within the view is
// laid out, which keeps a poll's drawing as cheap in a full log as in an
// empty one.
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/widgets/LogText.h"

class QPaintDevice;
class QPainter;

class LogDrawing {
public:
    // The ground of selected text, and what selected text of a colour is
    // drawn in: its own colour, lightened where needed to stand out from
    // the ground at least 4.5 : 1.
    static const QColor SelectionGround;
    static QColor SelectedColour(const QColor& colour);
    // How far the ink of a glyph may reach past its advance, either side.
    static constexpr int InkReach = 4;

    // The font as it is drawn on the device; the text's lines measured anew.
    void TakeFont(const QFont& font, const QPaintDevice* device, const LogText& text);
    // The widths of the lines from `line` on, after the text changed from
    // position `from` on (an emptied text: from line 0).
    void Measure(const LogText& text, int line, int from);
    // The text dropped its first lines.
    void DropLines(int lines);
    // The width of the widest line.
    qreal Widest() const { return WidestLine; }
    const QFont& Font() const { return DrawFont; }
    int Ascent() const { return FontAscent; }
    int LineHeight() const { return Height; }

    qreal Advance(QChar character) const
    {
        return character.unicode() < 256 ? Latin1Advance[character.unicode()] : OtherAdvance(character);
    }
    // `width` and the advances of text[from] to text[to - 1], added in
    // that order.
    qreal Advances(const QChar* text, int from, int to, qreal width = 0) const
    {
        for (int at = from; at < to; ++at) width += Advance(text[at]);
        return width;
    }

    // The character of a line nearest to x (from the line's start), or
    // the line's end.
    int PositionAt(const LogText& text, int line, qreal x) const;

    // Bytes drawn from pictures of them made once (on), or glyph by glyph
    // (off); both give the same pixels. Either way a byte starts on a whole
    // pixel.
    void SetBytePictures(bool on);

    // Draws the characters of a line between x `left` and `right`, the
    // line starting at x `lineX` with its top at `top`, and the part of
    // the selection (from `selectedFrom` to `selectedTo` in the text) on it.
    void PaintLine(QPainter& painter, const LogText& text, int line, qreal lineX, int top, qreal left,
                   qreal right, int selectedFrom, int selectedTo) const;

private:
    qreal OtherAdvance(QChar character) const;
    // 0 where the font has no glyph of its own.
    quint32 Glyph(QChar character) const;
    // Bytes from their pictures where `pictures` allows it.
    void PaintText(QPainter& painter, const QChar* text, int from, int to, qreal x, int baseline,
                   bool pictures) const;
    void PaintGlyphs(QPainter& painter, const QChar* text, int from, int to, qreal x, int baseline) const;
    // The ink of the byte `value` written at text[at], drawn in the pen's
    // colour, and where it stands from the byte's start on the baseline;
    // null when it is drawn glyph by glyph.
    struct Picture {
        QImage Ink;
        QPoint Offset;
    };
    const Picture* BytePicture(const QPainter& painter, const QChar* text, int at, int value) const;

    QFont DrawFont;
    std::optional<QFontMetricsF> Metrics;
    QRawFont Glyphs;
    std::array<qreal, 256> Latin1Advance{};
    std::array<quint32, 256> Latin1Glyph{};
    struct Shape {
        qreal Advance = 0;
        quint32 Glyph = 0;
    };
    mutable std::unordered_map<char16_t, Shape> OtherShapes;
    int FontAscent = 0;
    int Height = 1;
    std::vector<qreal> LineWidths{0};
    qreal WidestLine = 0;
    // Pictures of bytes, by colour and byte.
    bool BytePicturesOn = true;
    mutable std::unordered_map<quint64, Picture> BytePictures;
};
