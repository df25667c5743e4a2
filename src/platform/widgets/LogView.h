#pragma once
// The communication log: lines of text, each piece in its own colour, on
// black; read-only, selectable with the mouse, copied as plain text.
//
// A log holds up to millions of characters in lines of a thousand and more
// (a frame of 125 registers). The view keeps the text as it is and lays out
// only what is on the screen: the lines in view, and of each only the part
// within the view's width. Showing a poll costs the same in a full log as
// in an empty one.
//
// The view follows its end: while it shows the last line and the user
// holds no selection, new text scrolls into view. Scrolled away from the
// end, or with text selected, the view and the selection stay where the
// user put them.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <array>
#include <unordered_map>
#include <vector>

class QMenu;

class LogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // A piece of text in one colour; '\n' ends a line.
    struct Piece {
        QString Text;
        QColor Colour;
    };
    // Where a colour starts; it holds up to the next run.
    struct Run {
        int Start = 0;
        QRgb Colour = 0;
    };

    // The ground of selected text, and what selected text of a colour is
    // drawn in: its own colour, lightened where needed to stand out from
    // the ground at least 4.5 : 1.
    static const QColor SelectionGround;
    static QColor SelectedColour(const QColor& colour);

    explicit LogView(QWidget* parent = nullptr);

    void Append(const std::vector<Piece>& pieces);
    void Clear();

    const QString& Text() const { return Content; }
    const std::vector<Run>& Runs() const { return Colours; }
    int LineCount() const { return static_cast<int>(LineStarts.size()); }
    int LineStart(int line) const { return LineStarts[line]; }
    // Without its line break.
    QString LineText(int line) const;

    bool HasSelection() const { return Anchor != Position; }
    int SelectionStart() const { return std::min(Anchor, Position); }
    int SelectionEnd() const { return std::max(Anchor, Position); }
    QString SelectedText() const;
    // From anchor to position, in characters of Text().
    void Select(int anchor, int position);
    void SelectAll();
    // The selection to the clipboard.
    void Copy() const;

    // The first line in view, and whether the view shows the last line.
    int FirstVisibleLine() const;
    bool AtEnd() const;
    // A character's box in the viewport's coordinates.
    QRect CharacterRect(int position) const;
    // The character nearest to a point of the viewport, clamped to the text.
    int PositionAt(const QPointF& point) const;
    // Scrolls the least needed to show the character.
    void ShowPosition(int position);

    // The context menu: "Copy" and "Select All".
    QMenu* CreateContextMenu();

    // Bytes ("[0x1F]") drawn from pictures of them made once (on), or glyph
    // by glyph (off); both give the same pixels. Either way a byte starts
    // on a whole pixel.
    void SetBytePictures(bool on);

signals:
    void textChanged();
    void selectionChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The glyphs and advances of the font, kerning off: a character's
    // advance is the same wherever it stands, so a line is placed by adding
    // advances, and drawn as glyphs at those places without being shaped.
    void TakeFont();
    qreal Advance(QChar character) const
    {
        return character.unicode() < 256 ? Latin1Advance[character.unicode()] : OtherAdvance(character);
    }
    qreal OtherAdvance(QChar character) const;
    // 0 where the font has no glyph of its own.
    quint32 Glyph(QChar character) const;
    qreal Advances(int from, int to) const;
    int LineOf(int position) const;
    // The end of a line's text, before its line break.
    int LineEnd(int line) const;
    void UpdateScrollBars();
    // Repaints the lines from this one down.
    void UpdateFrom(int line);
    void PaintLine(class QPainter& painter, int line, int top, qreal left, qreal right) const;
    // Bytes from their pictures where `pictures` allows it.
    void PaintText(class QPainter& painter, int from, int to, qreal x, int baseline, bool pictures) const;
    void PaintGlyphs(class QPainter& painter, int from, int to, qreal x, int baseline) const;
    // The ink of the byte `value` written at `at`, drawn in the pen's
    // colour, and where it stands from the byte's start on the baseline;
    // null when it is drawn glyph by glyph.
    struct Picture {
        QImage Ink;
        QPoint Offset;
    };
    const Picture* BytePicture(const class QPainter& painter, int at, int value) const;
    void SetSelection(int anchor, int position);
    void DragTo(const QPointF& point);
    bool SelectsLines(const QPointF& point) const;

    QString Content;
    std::vector<int> LineStarts{0};
    std::vector<qreal> LineWidths{0};
    qreal Widest = 0;
    std::vector<Run> Colours;
    int Anchor = 0;
    int Position = 0;

    QFont DrawFont;
    QRawFont Glyphs;
    std::array<qreal, 256> Latin1Advance{};
    std::array<quint32, 256> Latin1Glyph{};
    struct Shape {
        qreal Advance = 0;
        quint32 Glyph = 0;
    };
    mutable std::unordered_map<char16_t, Shape> OtherShapes;
    int Ascent = 0;
    int LineHeight = 1;
    // Pictures of bytes, by colour and byte.
    bool BytePicturesOn = true;
    mutable std::unordered_map<quint64, Picture> BytePictures;

    // Selecting with the mouse: the button is down; the last point, for
    // scrolling while the pointer is outside; a double click's point and
    // time, for a third click that selects the line.
    bool Dragging = false;
    QPointF DragPoint;
    QBasicTimer DragScroll;
    QPointF DoubleClickPoint;
    QElapsedTimer SinceDoubleClick;
};
