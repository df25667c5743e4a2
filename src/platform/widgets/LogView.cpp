#include "platform/widgets/LogView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Between the frame and the text, as a plain text edit has it.
constexpr int Margin = 4;
// While the pointer is outside during a selection, the view scrolls a step
// this often.
constexpr int DragScrollMs = 50;
constexpr qreal ReadableContrast = 4.5;
// A byte as the log writes it: "[0x1F]".
constexpr int ByteLength = 6;
// How far the ink of a glyph may reach past its advance, either side.
constexpr int InkReach = 4;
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

qreal Luminance(const QColor& colour)
{
    const auto linear = [](qreal channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

qreal Contrast(const QColor& a, const QColor& b)
{
    const qreal la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsWordCharacter(QChar character)
{
    return character.isLetterOrNumber() || character == QLatin1Char('_');
}

QString WithShortcut(const QString& text, QKeySequence::StandardKey key)
{
    return text + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
}

// What a screen reader reads: a read-only text of many lines, with its
// selection and the place of each character.
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogViewAccessible(LogView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }
    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value) return View()->Text();
        return QAccessibleWidget::text(type);
    }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && View()->HasSelection()) {
            *start = View()->SelectionStart();
            *end = View()->SelectionEnd();
        }
    }
    int selectionCount() const override { return View()->HasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { View()->Select(start, end); }
    void removeSelection(int) override { View()->Select(cursorPosition(), cursorPosition()); }
    void setSelection(int, int start, int end) override { View()->Select(start, end); }
    int cursorPosition() const override { return View()->SelectionEnd(); }
    void setCursorPosition(int position) override { View()->Select(position, position); }
    QString text(int start, int end) const override { return View()->Text().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(View()->Text().size()); }
    QRect characterRect(int offset) const override
    {
        const QRect box = View()->CharacterRect(offset);
        return QRect(View()->viewport()->mapToGlobal(box.topLeft()), box.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return View()->PositionAt(View()->viewport()->mapFromGlobal(QPointF(point)));
    }
    void scrollToSubstring(int start, int) override { View()->ShowPosition(start); }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return QString();
    }

private:
    LogView* View() const { return static_cast<LogView*>(widget()); }
};

// A scroll bar that draws itself anew only when what it shows changes: in
// a log of thousands of lines an entry moves the slider by less than a
// pixel, and drawing the bar would cost more than drawing the entry.
class QuietScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    // Changes of range and value made together count as one: the bar is
    // drawn at most once, and only if it then shows something else.
    template <class Changes>
    void Together(Changes changes)
    {
        Holding = true;
        changes();
        Holding = false;
        if (std::exchange(Changed, false) && Current() != Drawn) update();
    }

protected:
    void sliderChange(SliderChange change) override
    {
        if (change != SliderOrientationChange) {
            if (Holding) {
                Changed = true;
                return;
            }
            if (Current() == Drawn) return;
        }
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* event) override
    {
        Drawn = Current();
        QScrollBar::paintEvent(event);
    }

private:
    struct Look {
        QRect Slider;
        bool AtMinimum = false;
        bool AtMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look Current() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }

    // As last drawn; a bar never drawn has no slider yet.
    Look Drawn;
    bool Holding = false;
    bool Changed = false;
};

QAccessibleInterface* LogViewInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("LogView") && object != nullptr && object->isWidgetType()) {
        return new LogViewAccessible(static_cast<LogView*>(object));
    }
    return nullptr;
}
}  // namespace

// A purple of the visual style, dark enough for light text and still
// plainly apart from the black ground.
const QColor LogView::SelectionGround(0x4A, 0x2A, 0x75);

QColor LogView::SelectedColour(const QColor& colour)
{
    QColor shown = colour;
    for (int step = 1; step <= 20 && Contrast(shown, SelectionGround) < ReadableContrast; ++step) {
        const qreal toWhite = step / 20.0;
        shown.setRgbF(colour.redF() + (1 - colour.redF()) * toWhite,
                      colour.greenF() + (1 - colour.greenF()) * toWhite,
                      colour.blueF() + (1 - colour.blueF()) * toWhite);
    }
    return shown;
}

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    static const bool accessible = (QAccessible::installFactory(LogViewInterface), true);
    Q_UNUSED(accessible);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::black);
    setPalette(colours);
    setVerticalScrollBar(new QuietScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new QuietScrollBar(Qt::Horizontal, this));
    // A scroll area lays its bars out anew after every change of their
    // range, and that draws the whole frame and both bars again: for every
    // entry. The log's bars are always shown, so there is nothing to lay
    // out.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        disconnect(bar, SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
    }
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    TakeFont();
}

void LogView::TakeFont()
{
    DrawFont = font();
    DrawFont.setKerning(false);
    const QFontMetricsF metrics(DrawFont, viewport());
    Ascent = static_cast<int>(std::ceil(metrics.ascent()));
    LineHeight = std::max(1, static_cast<int>(std::ceil(metrics.height())));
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
            Latin1Advance[code] = metrics.horizontalAdvance(character);
        }
    }
    OtherShapes.clear();
    BytePictures.clear();
    Widest = 0;
    for (int line = 0; line < LineCount(); ++line) {
        LineWidths[line] = Advances(LineStarts[line], LineEnd(line));
        Widest = std::max(Widest, LineWidths[line]);
    }
    UpdateScrollBars();
    viewport()->update();
}

qreal LogView::OtherAdvance(QChar character) const
{
    const char16_t code = character.unicode();
    auto known = OtherShapes.find(code);
    if (known == OtherShapes.end()) {
        // Drawn as text, shaped by the font machinery with its fallbacks.
        known = OtherShapes.emplace(code, Shape{QFontMetricsF(DrawFont, viewport()).horizontalAdvance(character), 0})
                    .first;
    }
    return known->second.Advance;
}

quint32 LogView::Glyph(QChar character) const
{
    const char16_t code = character.unicode();
    if (code < 256) return Latin1Glyph[code];
    OtherAdvance(character);
    return OtherShapes[code].Glyph;
}

qreal LogView::Advances(int from, int to) const
{
    qreal width = 0;
    const QChar* text = Content.constData();
    for (int at = from; at < to; ++at) width += Advance(text[at]);
    return width;
}

int LogView::LineOf(int position) const
{
    return static_cast<int>(std::upper_bound(LineStarts.begin(), LineStarts.end(), position) - LineStarts.begin()) - 1;
}

int LogView::LineEnd(int line) const
{
    return line + 1 < LineCount() ? LineStarts[line + 1] - 1 : static_cast<int>(Content.size());
}

QString LogView::LineText(int line) const
{
    return Content.mid(LineStarts[line], LineEnd(line) - LineStarts[line]);
}

void LogView::Append(const std::vector<Piece>& pieces)
{
    const bool follow = !HasSelection() && AtEnd();
    const int from = static_cast<int>(Content.size());
    const int changedLine = LineCount() - 1;
    for (const Piece& piece : pieces) {
        if (piece.Text.isEmpty()) continue;
        const int start = static_cast<int>(Content.size());
        if (Colours.empty() || Colours.back().Colour != piece.Colour.rgb()) {
            Colours.push_back({start, piece.Colour.rgb()});
        }
        Content += piece.Text;
        const QChar* text = Content.constData();
        for (int at = start; at < Content.size(); ++at) {
            if (text[at] == QLatin1Char('\n')) {
                Widest = std::max(Widest, LineWidths.back());
                LineStarts.push_back(at + 1);
                LineWidths.push_back(0);
            } else {
                LineWidths.back() += Advance(text[at]);
            }
        }
        Widest = std::max(Widest, LineWidths.back());
    }
    if (Content.size() == from) return;
    // Following, the lines in view move up (their pixels with them) and
    // only the new ones are drawn.
    static_cast<QuietScrollBar*>(verticalScrollBar())->Together([&] {
        UpdateScrollBars();
        if (follow) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    });
    UpdateFrom(changedLine);
    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent inserted(this, from, Content.mid(from));
        QAccessible::updateAccessibility(&inserted);
    }
    emit textChanged();
}

void LogView::Clear()
{
    const bool hadText = !Content.isEmpty();
    // The memory of a full log is given back to the system.
    Content = QString();
    std::vector<int>{0}.swap(LineStarts);
    std::vector<qreal>{0}.swap(LineWidths);
    std::vector<Run>().swap(Colours);
    Widest = 0;
    Anchor = Position = 0;
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    if (hadText) {
        if (QAccessible::isActive()) {
            QAccessibleEvent changed(this, QAccessible::TextUpdated);
            QAccessible::updateAccessibility(&changed);
        }
        emit textChanged();
    }
}

QString LogView::SelectedText() const
{
    return Content.mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

void LogView::Select(int anchor, int position)
{
    const int size = static_cast<int>(Content.size());
    SetSelection(std::clamp(anchor, 0, size), std::clamp(position, 0, size));
}

void LogView::SelectAll()
{
    SetSelection(0, static_cast<int>(Content.size()));
}

void LogView::SetSelection(int anchor, int position)
{
    if (anchor == Anchor && position == Position) return;
    Anchor = anchor;
    Position = position;
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextSelectionEvent selected(this, SelectionStart(), SelectionEnd());
        selected.setCursorPosition(Position);
        QAccessible::updateAccessibility(&selected);
    }
    emit selectionChanged();
}

void LogView::Copy() const
{
    if (HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

int LogView::FirstVisibleLine() const
{
    return verticalScrollBar()->value();
}

bool LogView::AtEnd() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void LogView::UpdateFrom(int line)
{
    const int row = std::max(0, line - FirstVisibleLine());
    const int top = Margin + row * LineHeight;
    if (top < viewport()->height()) viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
}

void LogView::UpdateScrollBars()
{
    // A scroll bar draws itself anew for every change of its steps, even to
    // the same values: only real changes are made.
    const auto set = [](QScrollBar* bar, int maximum, int page, int step) {
        if (bar->maximum() != maximum) bar->setRange(0, maximum);
        if (bar->pageStep() != page) bar->setPageStep(page);
        if (bar->singleStep() != step) bar->setSingleStep(step);
    };
    const QSize area = viewport()->size();
    const int wholeLines = std::max(1, (area.height() - Margin) / LineHeight);
    set(verticalScrollBar(), std::max(0, LineCount() - wholeLines), wholeLines, 1);
    set(horizontalScrollBar(), std::max(0, static_cast<int>(std::ceil(Widest)) + 2 * Margin - area.width()),
        area.width(), std::max(1, static_cast<int>(Latin1Advance['0'] * 4)));
}

QRect LogView::CharacterRect(int position) const
{
    position = std::clamp(position, 0, static_cast<int>(Content.size()));
    const int line = LineOf(position);
    const qreal x = Margin - horizontalScrollBar()->value() + Advances(LineStarts[line], position);
    const qreal width = position < LineEnd(line) ? Advance(Content[position]) : Latin1Advance[' '];
    const int top = Margin + (line - FirstVisibleLine()) * LineHeight;
    return QRect(static_cast<int>(std::floor(x)), top, std::max(1, static_cast<int>(std::ceil(width))), LineHeight);
}

int LogView::PositionAt(const QPointF& point) const
{
    const int row = static_cast<int>(std::floor((point.y() - Margin) / LineHeight));
    const int line = std::clamp(FirstVisibleLine() + row, 0, LineCount() - 1);
    const int end = LineEnd(line);
    qreal x = Margin - horizontalScrollBar()->value();
    const QChar* text = Content.constData();
    for (int at = LineStarts[line]; at < end; ++at) {
        const qreal advance = Advance(text[at]);
        if (point.x() < x + advance / 2) return at;
        x += advance;
    }
    return end;
}

void LogView::ShowPosition(int position)
{
    const int line = LineOf(std::clamp(position, 0, static_cast<int>(Content.size())));
    QScrollBar* vertical = verticalScrollBar();
    if (line < vertical->value()) {
        vertical->setValue(line);
    } else if (line >= vertical->value() + vertical->pageStep()) {
        vertical->setValue(line - vertical->pageStep() + 1);
    }
    const QRect box = CharacterRect(position);
    QScrollBar* horizontal = horizontalScrollBar();
    if (box.left() < 0) {
        horizontal->setValue(horizontal->value() + box.left() - Margin);
    } else if (box.right() >= viewport()->width()) {
        horizontal->setValue(horizontal->value() + box.right() - viewport()->width() + Margin);
    }
}

void LogView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    // In bands: a fill of a hundred rows and more is handed to helper
    // threads, which costs more than it saves here.
    constexpr int Band = 64;
    for (int y = area.top(); y <= area.bottom(); y += Band) {
        painter.fillRect(QRect(area.left(), y, area.width(), std::min(Band, area.bottom() + 1 - y)),
                         palette().color(QPalette::Base));
    }
    if (Content.isEmpty()) return;
    painter.setFont(DrawFont);
    const int first = FirstVisibleLine();
    for (int row = std::max(0, (area.top() - Margin) / LineHeight); first + row < LineCount(); ++row) {
        const int top = Margin + row * LineHeight;
        if (top > area.bottom()) break;
        // Characters just outside the area may reach into it with their ink.
        PaintLine(painter, first + row, top, area.left() - InkReach, area.right() + 1 + InkReach);
    }
}

// Only the characters between left and right are laid out and drawn.
void LogView::PaintLine(QPainter& painter, int line, int top, qreal left, qreal right) const
{
    const QChar* text = Content.constData();
    const int start = LineStarts[line];
    const int end = LineEnd(line);
    qreal x = Margin - horizontalScrollBar()->value();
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
    x -= Advances(firstByte, first);
    first = firstByte;
    const qreal firstX = x;
    int last = first;
    while (last < end && x < right) x += Advance(text[last++]);
    if (const int lastByte = byteAround(last); lastByte < last) last = std::min(end, lastByte + ByteLength);
    const auto xAt = [&](int position) {
        return firstX + Advances(first, std::clamp(position, first, last));
    };

    // The selection's part of this line, its line break included.
    const int selectedFrom = std::max(SelectionStart(), start);
    const int selectedTo = std::min(SelectionEnd(), end + (line + 1 < LineCount() ? 1 : 0));
    const bool selected = selectedFrom < selectedTo;
    if (selected) {
        const qreal from = xAt(selectedFrom);
        const qreal to = xAt(selectedTo) + (selectedTo > end ? Latin1Advance[' '] : 0);
        painter.fillRect(QRectF(from, top, to - from, LineHeight), SelectionGround);
    }
    if (first == last) return;

    // Pieces of one colour and one side of the selection's edges.
    auto run = std::upper_bound(Colours.begin(), Colours.end(), first,
                                [](int position, const Run& r) { return position < r.Start; }) - 1;
    const int baseline = top + Ascent;
    qreal pieceX = firstX;
    for (int from = first; from < last;) {
        int to = last;
        if (run + 1 != Colours.end()) to = std::min(to, (run + 1)->Start);
        for (int edge : {selectedFrom, selectedTo}) {
            if (selected && edge > from) to = std::min(to, edge);
        }
        const bool inSelection = selected && from >= selectedFrom && from < selectedTo;
        const QColor colour(run->Colour);
        painter.setPen(inSelection ? SelectedColour(colour) : colour);
        // Pictures are made for the black ground.
        PaintText(painter, from, to, pieceX, baseline, !inSelection);
        pieceX += Advances(from, to);
        from = to;
        if (run + 1 != Colours.end() && from >= (run + 1)->Start) ++run;
    }
}

// A byte ("[0x1F]") starts on the whole pixel nearest to where the
// advances put it, so that it looks the same wherever it stands, and comes
// from its picture or glyph by glyph: the same pixels. The rest is drawn
// glyph by glyph where the advances put it. All in the order it stands:
// ink that reaches into a neighbour is laid over it either way.
void LogView::PaintText(QPainter& painter, int from, int to, qreal x, int baseline, bool pictures) const
{
    const QChar* text = Content.constData();
    int glyphsFrom = from;
    qreal glyphsX = x;
    for (int at = from; at < to;) {
        const int value = ByteAt(text, at, to);
        if (value < 0) {
            x += Advance(text[at]);
            ++at;
            continue;
        }
        PaintGlyphs(painter, glyphsFrom, at, glyphsX, baseline);
        const int start = qRound(x);
        if (const Picture* picture = pictures ? BytePicture(painter, at, value) : nullptr) {
            painter.drawImage(QPoint(start, baseline) + picture->Offset, picture->Ink);
        } else {
            PaintGlyphs(painter, at, at + ByteLength, start, baseline);
        }
        x += Advances(at, at + ByteLength);
        at += ByteLength;
        glyphsFrom = at;
        glyphsX = x;
    }
    PaintGlyphs(painter, glyphsFrom, to, glyphsX, baseline);
}

// Glyphs straight from the font, at the places the advances give; a piece
// with a character the font lacks is left to the text machinery.
void LogView::PaintGlyphs(QPainter& painter, int from, int to, qreal x, int baseline) const
{
    if (from >= to) return;
    const QChar* text = Content.constData();
    QVarLengthArray<quint32, 256> glyphs;
    QVarLengthArray<QPointF, 256> places;
    for (int at = from; at < to; ++at) {
        const quint32 glyph = Glyph(text[at]);
        if (glyph == 0) {
            painter.drawText(QPointF(x - Advances(from, at), baseline), QString(text + from, to - from));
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
const LogView::Picture* LogView::BytePicture(const QPainter& painter, int at, int value) const
{
    if (!BytePicturesOn || painter.device()->devicePixelRatio() != 1) return nullptr;
    const QRgb colour = painter.pen().color().rgb();
    const quint64 key = quint64(colour & RGB_MASK) << 8 | quint64(value);
    auto known = BytePictures.find(key);
    if (known == BytePictures.end()) {
        if (BytePictures.size() >= BytePictureLimit) BytePictures.clear();
        QImage picture(static_cast<int>(std::ceil(Advances(at, at + ByteLength))) + 2 * InkReach,
                       LineHeight + 2 * InkReach, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter inPicture(&picture);
        inPicture.setPen(painter.pen());
        PaintGlyphs(inPicture, at, at + ByteLength, InkReach, InkReach + Ascent);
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
                    .emplace(key, Picture{picture.copy(ink), ink.topLeft() - QPoint(InkReach, InkReach + Ascent)})
                    .first;
    }
    return &known->second;
}

void LogView::SetBytePictures(bool on)
{
    BytePicturesOn = on;
    BytePictures.clear();
    viewport()->update();
}

void LogView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const bool follow = AtEnd();
    UpdateScrollBars();
    if (follow) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) TakeFont();
}

void LogView::scrollContentsBy(int dx, int dy)
{
    // The vertical bar counts lines. Within the viewport's own rectangle
    // only the viewport is drawn again, and only where new lines show.
    viewport()->scroll(dx, dy * LineHeight, viewport()->rect());
}

bool LogView::event(QEvent* event)
{
    // Copy and Select All belong to the log while it has the focus, before
    // any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void LogView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    if (event == QKeySequence::Copy) {
        Copy();
    } else if (event == QKeySequence::SelectAll) {
        SelectAll();
    } else if (event == QKeySequence::MoveToStartOfDocument) {
        vertical->triggerAction(QAbstractSlider::SliderToMinimum);
        horizontal->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event == QKeySequence::MoveToEndOfDocument) {
        vertical->triggerAction(QAbstractSlider::SliderToMaximum);
        horizontal->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event == QKeySequence::MoveToStartOfLine) {
        horizontal->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event == QKeySequence::MoveToEndOfLine) {
        horizontal->triggerAction(QAbstractSlider::SliderToMaximum);
    } else {
        // Arrows and page keys scroll; everything else is not ours.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool LogView::SelectsLines(const QPointF& point) const
{
    return SinceDoubleClick.isValid() &&
           SinceDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
           (point - DoubleClickPoint).manhattanLength() < QGuiApplication::styleHints()->startDragDistance();
}

void LogView::mousePressEvent(QMouseEvent* event)
{
    // The right button keeps the selection for the context menu.
    if (event->button() != Qt::LeftButton) return;
    const QPointF point = event->position();
    const int at = PositionAt(point);
    if (SelectsLines(point)) {
        // A third click selects the whole line.
        SinceDoubleClick.invalidate();
        const int line = LineOf(at);
        SetSelection(LineStarts[line], line + 1 < LineCount() ? LineStarts[line + 1] : LineEnd(line));
        return;
    }
    SetSelection((event->modifiers() & Qt::ShiftModifier) ? Anchor : at, at);
    Dragging = true;
    DragPoint = point;
}

void LogView::mouseMoveEvent(QMouseEvent* event)
{
    if (!Dragging || !(event->buttons() & Qt::LeftButton)) return;
    DragTo(event->position());
    if (viewport()->rect().contains(event->position().toPoint())) {
        DragScroll.stop();
    } else if (!DragScroll.isActive()) {
        DragScroll.start(DragScrollMs, this);
    }
}

void LogView::DragTo(const QPointF& point)
{
    DragPoint = point;
    SetSelection(Anchor, PositionAt(point));
}

void LogView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != DragScroll.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    const QRect inside = viewport()->rect();
    if (DragPoint.y() < inside.top()) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (DragPoint.y() > inside.bottom()) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (DragPoint.x() < inside.left()) horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (DragPoint.x() > inside.right()) horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    DragTo(DragPoint);
}

void LogView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    Dragging = false;
    DragScroll.stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection()) {
        clipboard->setText(SelectedText(), QClipboard::Selection);
    }
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // A word: the digits between brackets, "TX", a run of letters.
    const int at = PositionAt(event->position());
    const int line = LineOf(at);
    int from = at;
    int to = at;
    const int start = LineStarts[line];
    const int end = LineEnd(line);
    if (at < end && IsWordCharacter(Content[at])) {
        while (from > start && IsWordCharacter(Content[from - 1])) --from;
        while (to < end && IsWordCharacter(Content[to])) ++to;
    } else if (at < end) {
        ++to;
    }
    SetSelection(from, to);
    DoubleClickPoint = event->position();
    SinceDoubleClick.start();
    Dragging = false;
}

QMenu* LogView::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    QAction* copy = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")),
                                    WithShortcut(tr("&Copy"), QKeySequence::Copy), this, &LogView::Copy);
    copy->setObjectName(QStringLiteral("edit-copy"));
    copy->setEnabled(HasSelection());
    menu->addSeparator();
    QAction* all = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-select-all")),
                                   WithShortcut(tr("Select All"), QKeySequence::SelectAll), this,
                                   &LogView::SelectAll);
    all->setObjectName(QStringLiteral("select-all"));
    all->setEnabled(!Content.isEmpty());
    return menu;
}

void LogView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
