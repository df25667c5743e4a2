#include "platform/widgets/LogView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

#include "platform/widgets/LogViewAccessible.h"
#include "platform/widgets/QuietScrollBar.h"

namespace {
// Between the frame and the text, as a plain text edit has it.
constexpr int Margin = 4;
// While the pointer is outside during a selection, the view scrolls a step
// this often.
constexpr int DragScrollMs = 50;

QString WithShortcut(const QString& text, QKeySequence::StandardKey key)
{
    return text + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
}
}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent)
{
    LogViewAccessible::Install();
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::black);
    setPalette(colours);
    setVerticalScrollBar(new QuietScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new QuietScrollBar(Qt::Horizontal, this));
    // Both bars are always shown: nothing to lay out when their ranges
    // change (UpdateScrollBars).
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    TakeFont();
}

QuietScrollBar* LogView::VerticalBar() const
{
    return static_cast<QuietScrollBar*>(verticalScrollBar());
}

void LogView::TakeFont()
{
    Drawing.TakeFont(font(), viewport(), Log);
    UpdateScrollBars();
    viewport()->update();
}

void LogView::Append(const std::vector<Piece>& pieces)
{
    if (std::all_of(pieces.begin(), pieces.end(), [](const Piece& piece) { return piece.Text.isEmpty(); })) return;
    const bool follow = (FollowEnd || !HasSelection()) && AtEnd();
    int from = Log.Size();
    int changedLine = LineCount() - 1;
    const LogText::Dropped dropped = Log.Append(pieces);
    if (dropped.Characters > 0) {
        // The oldest lines made room: what is selected and what is in view
        // stay on their lines while those last.
        from = std::max(0, from - dropped.Characters);
        changedLine -= dropped.Lines;
        Drawing.DropLines(dropped.Lines);
        if (dropped.LineCut || changedLine < 0) changedLine = 0, from = 0;
        Anchor = std::max(0, Anchor - dropped.Characters);
        Position = std::max(0, Position - dropped.Characters);
        const QSignalBlocker quiet(verticalScrollBar());
        verticalScrollBar()->setValue(std::max(0, verticalScrollBar()->value() - dropped.Lines));
        viewport()->update();
    }
    Drawing.Measure(Log, changedLine, from);
    // Following, the lines in view move up (their pixels with them) and
    // only the new ones are drawn.
    VerticalBar()->DrawOnceAfter([&] {
        UpdateScrollBars();
        if (follow) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    });
    UpdateFrom(changedLine);
    if (QAccessible::isActive()) {
        if (dropped.Characters > 0) {
            QAccessibleEvent changed(this, QAccessible::TextUpdated);
            QAccessible::updateAccessibility(&changed);
        } else {
            QAccessibleTextInsertEvent inserted(this, from, Text().mid(from));
            QAccessible::updateAccessibility(&inserted);
        }
    }
    emit textChanged();
}

void LogView::SetMaxLength(int characters)
{
    Log.SetLimit(characters);
}

void LogView::Clear()
{
    const bool hadText = !Log.IsEmpty();
    // The memory of a full log is given back to the system.
    Log.Clear();
    Drawing.Measure(Log, 0, 0);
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
    return Text().mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

void LogView::Select(int anchor, int position)
{
    SetSelection(std::clamp(anchor, 0, Log.Size()), std::clamp(position, 0, Log.Size()));
}

void LogView::SelectAll()
{
    SetSelection(0, Log.Size());
}

void LogView::SetSelection(int anchor, int position)
{
    if (anchor == Anchor && position == Position) return;
    FollowEnd = false;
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
    const int top = Margin + row * Drawing.LineHeight();
    if (top < viewport()->height()) viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
}

void LogView::UpdateScrollBars()
{
    // A scroll bar draws itself anew for every change of its steps, even to
    // the same values: only real changes are made. A scroll area lays its
    // parts out anew after every range its bars announce, and that raises
    // both bars in turn and draws the frame again: for every entry. The
    // log's bars are always shown, so a range is set without a word; a
    // value beyond the new end moves first, and is announced, so that the
    // view scrolls with it.
    const auto set = [](QScrollBar* bar, int maximum, int page, int step) {
        if (bar->maximum() != maximum) {
            if (bar->value() > maximum) bar->setValue(maximum);
            const QSignalBlocker quiet(bar);
            bar->setRange(0, maximum);
        }
        if (bar->pageStep() != page) bar->setPageStep(page);
        if (bar->singleStep() != step) bar->setSingleStep(step);
    };
    const QSize area = viewport()->size();
    const int wholeLines = std::max(1, (area.height() - Margin) / Drawing.LineHeight());
    set(verticalScrollBar(), std::max(0, LineCount() - wholeLines), wholeLines, 1);
    set(horizontalScrollBar(), std::max(0, static_cast<int>(std::ceil(Drawing.Widest())) + 2 * Margin - area.width()),
        area.width(), std::max(1, static_cast<int>(Drawing.Advance(QLatin1Char('0')) * 4)));
}

QRect LogView::CharacterRect(int position) const
{
    position = std::clamp(position, 0, Log.Size());
    const int line = Log.LineOf(position);
    const QChar* text = Log.Text().constData();
    const qreal x = Margin - horizontalScrollBar()->value() + Drawing.Advances(text, Log.LineStart(line), position);
    const qreal width =
        position < Log.LineEnd(line) ? Drawing.Advance(text[position]) : Drawing.Advance(QLatin1Char(' '));
    const int top = Margin + (line - FirstVisibleLine()) * Drawing.LineHeight();
    return QRect(static_cast<int>(std::floor(x)), top, std::max(1, static_cast<int>(std::ceil(width))),
                 Drawing.LineHeight());
}

int LogView::PositionAt(const QPointF& point) const
{
    const int row = static_cast<int>(std::floor((point.y() - Margin) / Drawing.LineHeight()));
    const int line = std::clamp(FirstVisibleLine() + row, 0, LineCount() - 1);
    return Drawing.PositionAt(Log, line, point.x() - (Margin - horizontalScrollBar()->value()));
}

void LogView::ShowPosition(int position)
{
    const int line = Log.LineOf(std::clamp(position, 0, Log.Size()));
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
    if (Log.IsEmpty()) return;
    painter.setFont(Drawing.Font());
    const int lineHeight = Drawing.LineHeight();
    const qreal lineX = Margin - horizontalScrollBar()->value();
    const int first = FirstVisibleLine();
    // On a screen scaled by a fraction a line starts within a pixel, and
    // its glyphs' soft lower edges reach into the next line's first row of
    // pixels. Scrolling moves those rows with the lines, so a drawing
    // shows them too: it starts a line early (also the line above the
    // first one, scrolled under the top margin), and nothing reaches into
    // the margin.
    painter.setClipRect(QRect(0, Margin, viewport()->width(), viewport()->height() - Margin), Qt::IntersectClip);
    for (int row = std::max(-first, (area.top() - Margin) / lineHeight - 1); first + row < LineCount(); ++row) {
        const int top = Margin + row * lineHeight;
        if (top > area.bottom()) break;
        // Characters just outside the area may reach into it with their ink.
        Drawing.PaintLine(painter, Log, first + row, lineX, top, area.left() - LogDrawing::InkReach,
                          area.right() + 1 + LogDrawing::InkReach, SelectionStart(), SelectionEnd());
    }
}

void LogView::SetBytePictures(bool on)
{
    Drawing.SetBytePictures(on);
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
    // only the viewport is drawn again, and only where new lines show. The
    // lines start below the top margin, which stays black: what moves up
    // and down is the part below it, so that no line moved up shows in the
    // margin and none moved down is drawn over from there.
    const QRect area = viewport()->rect();
    if (dy == 0) {
        viewport()->scroll(dx, 0, area);
    } else {
        viewport()->scroll(dx, dy * Drawing.LineHeight(), area.adjusted(0, Margin, 0, 0));
    }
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
        FollowEnd = true;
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
        const auto [from, to] = Log.LineAt(at);
        SetSelection(from, to);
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
    const auto [from, to] = Log.WordAt(PositionAt(event->position()));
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
    all->setEnabled(!Log.IsEmpty());
    return menu;
}

void LogView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
