/*
 * Answers a screen reader from the LogView itself: text, selection and character places are read
 * through View() at each call and no copy is kept, so an answer fits the log of that moment.
 * Install() registers a factory, through which Qt gets an object of this class for a log widget.
 * Offsets are character positions in the log's whole text, and points are converted between the
 * screen's coordinates and the viewport's.
 */
#include "platform/widgets/LogViewAccessible.h"

#include "platform/widgets/LogView.h"

namespace {
QAccessibleInterface* LogViewInterface(const QString& className, QObject* object)
{
    // The widget check comes before the cast, which checks nothing itself. A null result lets Qt
    // go on to its other factories.
    if (className == QLatin1String("LogView") && object != nullptr && object->isWidgetType()) {
        return new LogViewAccessible(static_cast<LogView*>(object));
    }
    return nullptr;
}
}  // namespace

LogViewAccessible::LogViewAccessible(LogView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

void LogViewAccessible::Install()
{
    // installFactory() returns nothing, so the comma supplies the value; the static makes the
    // registration run on the first call only.
    static const bool installed = (QAccessible::installFactory(LogViewInterface), true);
    Q_UNUSED(installed);
}

LogView* LogViewAccessible::View() const
{
    return static_cast<LogView*>(widget());
}

void* LogViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast moves the pointer to the second base class. Handing out plain `this` as a void
    // pointer would make Qt call through the wrong table.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State LogViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString LogViewAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value) return View()->Text();
    return QAccessibleWidget::text(type);
}

void LogViewAccessible::selection(int index, int* start, int* end) const
{
    *start = *end = 0;
    // There is at most one selection, number 0; another index gives the empty range 0 to 0.
    if (index == 0 && View()->HasSelection()) {
        *start = View()->SelectionStart();
        *end = View()->SelectionEnd();
    }
}

int LogViewAccessible::selectionCount() const
{
    return View()->HasSelection() ? 1 : 0;
}

void LogViewAccessible::addSelection(int start, int end)
{
    View()->Select(start, end);
}

void LogViewAccessible::removeSelection(int)
{
    // Collapses the selection to its end: with 4 to 10 selected, both arguments are 10 and nothing
    // stays selected.
    View()->Select(cursorPosition(), cursorPosition());
}

void LogViewAccessible::setSelection(int, int start, int end)
{
    View()->Select(start, end);
}

int LogViewAccessible::cursorPosition() const
{
    return View()->SelectionEnd();
}

void LogViewAccessible::setCursorPosition(int position)
{
    View()->Select(position, position);
}

QString LogViewAccessible::text(int start, int end) const
{
    // The end is exclusive: 3 to 7 gives the four characters 3, 4, 5 and 6.
    return View()->Text().mid(start, end - start);
}

int LogViewAccessible::characterCount() const
{
    return static_cast<int>(View()->Text().size());
}

QRect LogViewAccessible::characterRect(int offset) const
{
    const QRect box = View()->CharacterRect(offset);
    return QRect(View()->viewport()->mapToGlobal(box.topLeft()), box.size());
}

int LogViewAccessible::offsetAtPoint(const QPoint& point) const
{
    return View()->PositionAt(View()->viewport()->mapFromGlobal(QPointF(point)));
}

void LogViewAccessible::scrollToSubstring(int start, int)
{
    View()->ShowPosition(start);
}

QString LogViewAccessible::attributes(int offset, int* start, int* end) const
{
    *start = *end = offset;
    return QString();
}
