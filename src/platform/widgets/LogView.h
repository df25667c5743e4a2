#pragma once
// The communication log: lines of text, each piece in its own colour, on
// black; read-only, selectable with the mouse, copied as plain text.
//
// A log holds up to millions of characters in lines of a thousand and more
// (a frame of 125 registers). The view keeps the text as it is (LogText)
// and lays out only what is on the screen (LogDrawing): the lines in view,
// and of each only the part within the view's width. Showing a poll costs
// the same in a full log as in an empty one.
//
// The view follows its end: while it shows the last line and the user
// holds no selection (or pressed Ctrl+End since), new text scrolls into
// view. Scrolled away from the end, or with text selected, the view and the
// selection stay where the user put them, also while the oldest lines make
// room for new ones.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPointF>
#include <QRect>
#include <QString>
#include <vector>

#include "platform/widgets/LogDrawing.h"
#include "platform/widgets/LogText.h"

class QMenu;
class QuietScrollBar;

class LogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    using Piece = LogText::Piece;
    using Run = LogText::Run;

    explicit LogView(QWidget* parent = nullptr);

    void Append(const std::vector<Piece>& pieces);
    void Clear();
    // The most characters the log holds (0: no limit). An entry that would
    // pass it makes room by dropping the oldest whole lines first, so that
    // the log always ends with the newest entry.
    void SetMaxLength(int characters);

    const QString& Text() const { return Log.Text(); }
    const std::vector<Run>& Runs() const { return Log.Runs(); }
    int LineCount() const { return Log.LineCount(); }
    int LineStart(int line) const { return Log.LineStart(line); }
    // Without its line break.
    QString LineText(int line) const { return Log.LineText(line); }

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
    // by glyph (off); both give the same pixels.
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
    void TakeFont();
    void UpdateScrollBars();
    QuietScrollBar* VerticalBar() const;
    // Repaints the lines from this one down.
    void UpdateFrom(int line);
    void SetSelection(int anchor, int position);
    void DragTo(const QPointF& point);
    bool SelectsLines(const QPointF& point) const;

    LogText Log;
    LogDrawing Drawing;
    int Anchor = 0;
    int Position = 0;
    // Ctrl+End was pressed: the view follows its end, selection or not,
    // until the user selects anew.
    bool FollowEnd = false;

    // Selecting with the mouse: the button is down; the last point, for
    // scrolling while the pointer is outside; a double click's point and
    // time, for a third click that selects the line.
    bool Dragging = false;
    QPointF DragPoint;
    QBasicTimer DragScroll;
    QPointF DoubleClickPoint;
    QElapsedTimer SinceDoubleClick;
};
