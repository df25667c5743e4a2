#include "platform/widgets/LogDrawing.h"

#include <QGlyphRun>
#include <QPainter>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

#include "platform/widgets/ColourContrast.h"

namespace {
constexpr qreal ReadableContrast = 4.5;
// A byte as the log writes it: "[0x1F]".
constexpr int ByteLength = 6;
// Pictures kept at most: 256 bytes in the log's three colours, and room
// for a few more colours.
constexpr std::size_t BytePictureLimit = 2048;

int HexDigit(QChar character)
{
    const char16_t code = character.unicode();
    if (code >= '0' && code <= '9') return code - '0';
    if (code >= 'A' && code <= 'F') return code - 'A' + 10;
    return -1;
}

// The byte written at `at` (before `to`), or -1 when none starts there.
int ByteAt(const QChar* text, int at, int to)
{
    if (to - at < ByteLength || text[at] != QLatin1Char('[') || text[at + 1] != QLatin1Char('0') ||
        text[at + 2] != QLatin1Char('x') || text[at + 5] != QLatin1Char(']')) {
        return -1;
    }
    const int high = HexDigit(text[at + 3]);
    const int low = HexDigit(text[at + 4]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}
}  // namespace

// A purple of the visual style, dark enough for light text and still
// plainly apart from the black ground.
const QColor LogDrawing::SelectionGround(0x4A, 0x2A, 0x75);

QColor LogDrawing::SelectedColour(const QColor& colour)
{
    return LightenedToContrast(colour, SelectionGround, ReadableContrast);
}

void LogDrawing::TakeFont(const QFont& font, const QPaintDevice* device, const LogText& text)
{
    DrawFont = font;
    DrawFont.setKerning(false);
    Metrics.emplace(DrawFont, device);
    FontAscent = static_cast<int>(std::ceil(Metrics->ascent()));
    Height = std::max(1, static_cast<int>(std::ceil(Metrics->height())));
    Glyphs = QRawFont::fromFont(DrawFont);
    for (int code = 0; code < 256; ++code) {
        const QChar character(code);
        int count = 1;
        quint32 glyph = 0;
        QPointF advance;
        if (Glyphs.isValid() && Glyphs.glyphIndexesForChars(&character, 1, &glyph, &count) && count == 1 &&
            glyph != 0 && Glyphs.advancesForGlyphIndexes(&glyph, &advance, 1)) {
            Latin1Glyph[code] = glyph;
            Latin1Advance[code] = advance.x();
        } else {
            Latin1Glyph[code] = 0;
            Latin1Advance[code] = Metrics->horizontalAdvance(character);
        }
    }
    OtherShapes.clear();
    BytePictures.clear();
    Measure(text, 0, 0);
}

void LogDrawing::Measure(const LogText& log, int line, int from)
{
    if (line == 0 && from == 0) {
        // Measured from the start: nothing of the old widths holds.
        std::vector<qreal>(log.LineCount(), 0).swap(LineWidths);
        WidestLine = 0;
    }
    LineWidths.resize(log.LineCount(), 0);
    const QChar* text = log.Text().constData();
    for (; line < log.LineCount(); ++line) {
        const int start = std::max(from, log.LineStart(line));
        LineWidths[line] = Advances(text, start, log.LineEnd(line), LineWidths[line]);
        WidestLine = std::max(WidestLine, LineWidths[line]);
    }
}

qreal LogDrawing::OtherAdvance(QChar character) const
{
    const char16_t code = character.unicode();
    auto known = OtherShapes.find(code);
    if (known == OtherShapes.end()) {
        // Drawn as text, shaped by the font machinery with its fallbacks.
        known = OtherShapes.emplace(code, Shape{Metrics->horizontalAdvance(character), 0}).first;
    }
    return known->second.Advance;
}

quint32 LogDrawing::Glyph(QChar character) const
{
    const char16_t code = character.unicode();
    if (code < 256) return Latin1Glyph[code];
    OtherAdvance(character);
    return OtherShapes[code].Glyph;
}

void LogDrawing::DropLines(int lines)
{
    LineWidths.erase(LineWidths.begin(), LineWidths.begin() + std::min<std::size_t>(lines, LineWidths.size()));
    if (LineWidths.empty()) LineWidths.push_back(0);
    WidestLine = *std::max_element(LineWidths.begin(), LineWidths.end());
}

int LogDrawing::PositionAt(const LogText& log, int line, qreal x) const
{
    const QChar* text = log.Text().constData();
    const int end = log.LineEnd(line);
    qreal left = 0;
    for (int at = log.LineStart(line); at < end; ++at) {
        const qreal advance = Advance(text[at]);
        if (x < left + advance / 2) return at;
        left += advance;
    }
    return end;
}

void LogDrawing::SetBytePictures(bool on)
{
    BytePicturesOn = on;
    BytePictures.clear();
}

// Only the characters between left and right are laid out and drawn.
void LogDrawing::PaintLine(QPainter& painter, const LogText& log, int line, qreal lineX, int top, qreal left,
                           qreal right, int selectedFrom, int selectedTo) const
{
    const QChar* text = log.Text().constData();
    const int start = log.LineStart(line);
    const int end = log.LineEnd(line);
    qreal x = lineX;
    int first = start;
    while (first < end && x + Advance(text[first]) <= left) x += Advance(text[first++]);
    // A byte cut by the edge of what is drawn is drawn whole, so that it
    // stands where it stands when drawn in one piece.
    const auto byteAround = [&](int position) {
        for (int back = 1; back < ByteLength && position - back >= start; ++back) {
            if (ByteAt(text, position - back, end) >= 0) return position - back;
        }
        return position;
    };
    const int firstByte = byteAround(first);
    x -= Advances(text, firstByte, first);
    first = firstByte;
    const qreal firstX = x;
    int last = first;
    while (last < end && x < right) x += Advance(text[last++]);
    if (const int lastByte = byteAround(last); lastByte < last) last = std::min(end, lastByte + ByteLength);
    const auto xAt = [&](int position) {
        return firstX + Advances(text, first, std::clamp(position, first, last));
    };

    // The selection's part of this line, its line break included.
    selectedFrom = std::max(selectedFrom, start);
    selectedTo = std::min(selectedTo, end + (line + 1 < log.LineCount() ? 1 : 0));
    const bool selected = selectedFrom < selectedTo;
    if (selected) {
        const qreal from = xAt(selectedFrom);
        const qreal to = xAt(selectedTo) + (selectedTo > end ? Latin1Advance[' '] : 0);
        painter.fillRect(QRectF(from, top, to - from, Height), SelectionGround);
    }
    if (first == last) return;

    // Pieces of one colour and one side of the selection's edges.
    const std::vector<LogText::Run>& colours = log.Runs();
    auto run = log.RunAt(first);
    const int baseline = top + FontAscent;
    qreal pieceX = firstX;
    for (int from = first; from < last;) {
        int to = last;
        if (run + 1 != colours.end()) to = std::min(to, (run + 1)->Start);
        for (int edge : {selectedFrom, selectedTo}) {
            if (selected && edge > from) to = std::min(to, edge);
        }
        const bool inSelection = selected && from >= selectedFrom && from < selectedTo;
        const QColor colour(run->Colour);
        painter.setPen(inSelection ? SelectedColour(colour) : colour);
        // Pictures are made for the black ground.
        PaintText(painter, text, from, to, pieceX, baseline, !inSelection);
        pieceX += Advances(text, from, to);
        from = to;
        if (run + 1 != colours.end() && from >= (run + 1)->Start) ++run;
    }
}

// A byte ("[0x1F]") starts on the whole pixel nearest to where the
// advances put it, so that it looks the same wherever it stands, and comes
// from its picture or glyph by glyph: the same pixels. The rest is drawn
// glyph by glyph where the advances put it. All in the order it stands:
// ink that reaches into a neighbour is laid over it either way.
void LogDrawing::PaintText(QPainter& painter, const QChar* text, int from, int to, qreal x, int baseline,
                           bool pictures) const
{
    int glyphsFrom = from;
    qreal glyphsX = x;
    for (int at = from; at < to;) {
        const int value = ByteAt(text, at, to);
        if (value < 0) {
            x += Advance(text[at]);
            ++at;
            continue;
        }
        PaintGlyphs(painter, text, glyphsFrom, at, glyphsX, baseline);
        const int start = qRound(x);
        if (const Picture* picture = pictures ? BytePicture(painter, text, at, value) : nullptr) {
            painter.drawImage(QPoint(start, baseline) + picture->Offset, picture->Ink);
        } else {
            PaintGlyphs(painter, text, at, at + ByteLength, start, baseline);
        }
        x += Advances(text, at, at + ByteLength);
        at += ByteLength;
        glyphsFrom = at;
        glyphsX = x;
    }
    PaintGlyphs(painter, text, glyphsFrom, to, glyphsX, baseline);
}

// Glyphs straight from the font, at the places the advances give; a piece
// with a character the font lacks is left to the text machinery.
void LogDrawing::PaintGlyphs(QPainter& painter, const QChar* text, int from, int to, qreal x, int baseline) const
{
    if (from >= to) return;
    QVarLengthArray<quint32, 256> glyphs;
    QVarLengthArray<QPointF, 256> places;
    for (int at = from; at < to; ++at) {
        const quint32 glyph = Glyph(text[at]);
        if (glyph == 0) {
            painter.drawText(QPointF(x - Advances(text, from, at), baseline), QString(text + from, to - from));
            return;
        }
        glyphs.append(glyph);
        places.append(QPointF(x, baseline));
        x += Advance(text[at]);
    }
    QGlyphRun run;
    run.setRawFont(Glyphs);
    run.setRawData(glyphs.constData(), places.constData(), static_cast<int>(glyphs.size()));
    painter.drawGlyphRun(QPointF(0, 0), run);
}

// A frame's bytes repeat all through a log, each drawn from one picture
// in place of its six glyphs. The picture is the byte drawn glyph by glyph
// on nothing: laid on the log's black ground it gives the very pixels the
// glyphs give.
const LogDrawing::Picture* LogDrawing::BytePicture(const QPainter& painter, const QChar* text, int at,
                                                   int value) const
{
    if (!BytePicturesOn || painter.device()->devicePixelRatio() != 1) return nullptr;
    const QRgb colour = painter.pen().color().rgb();
    const quint64 key = quint64(colour & RGB_MASK) << 8 | quint64(value);
    auto known = BytePictures.find(key);
    if (known == BytePictures.end()) {
        if (BytePictures.size() >= BytePictureLimit) BytePictures.clear();
        QImage picture(static_cast<int>(std::ceil(Advances(text, at, at + ByteLength))) + 2 * InkReach,
                       Height + 2 * InkReach, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter inPicture(&picture);
        inPicture.setPen(painter.pen());
        PaintGlyphs(inPicture, text, at, at + ByteLength, InkReach, InkReach + FontAscent);
        inPicture.end();
        // Only the part with ink is kept: less to lay on the log.
        QRect ink;
        for (int y = 0; y < picture.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int column = 0; column < picture.width(); ++column) {
                if (qAlpha(row[column]) != 0) ink |= QRect(column, y, 1, 1);
            }
        }
        known = BytePictures
                    .emplace(key, Picture{picture.copy(ink), ink.topLeft() - QPoint(InkReach, InkReach + FontAscent)})
                    .first;
    }
    return &known->second;
}
