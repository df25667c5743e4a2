/*
 * Keeps a window within its screen's work area and scrolls its hand-placed controls when they need
 * more room than that leaves. FitScreen() sets the window's size and place; the resize that
 * follows reaches UpdateBars() through the event filter, which works out the viewport, shows or
 * hides the bars and calls the layout function. Scrolling moves the child widgets themselves, so
 * Offset must match the distance they have been moved. The bars' values drive ScrollTo(), also
 * when the wheel or the keyboard focus causes the scrolling.
 */
#include "platform/widgets/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {
// A step of the scroll bars' arrows, about a row of controls.
constexpr int ScrollStep = 20;
}  // namespace

ScreenFit::ScreenFit(QWidget* window, std::function<void()> layOut)
    : QObject(window), Window(window), LayOut(std::move(layOut))
{
    Window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

void ScreenFit::SetNeededSize(QSize size)
{
    Needed = size;
    if (Window->isVisible()) {
        FitScreen();
    } else {
        // A hidden window takes the full size for now; the Show event then fits it to its screen.
        Window->setMinimumSize(Needed);
    }
    UpdateBars();
}

QRect ScreenFit::ContentArea() const
{
    // With no bar taking up room the viewport equals the window, and the controls lie at their
    // unscrolled places.
    if (Viewport.isEmpty() || Viewport == Window->size()) return Window->rect();
    return QRect(-Offset, Needed.expandedTo(Viewport));
}

void ScreenFit::FitScreen()
{
    const QScreen* screen = Window->screen();
    if (screen == nullptr) return;
    const QRect work = screen->availableGeometry();
    // Without a native window the frame is not known yet and counts as zero.
    const QMargins frame = Window->windowHandle() ? Window->windowHandle()->frameMargins() : QMargins();
    const QSize room(work.width() - frame.left() - frame.right(), work.height() - frame.top() - frame.bottom());
    if (room.isEmpty()) return;
    // The minimum must come down first, or the window would refuse the smaller geometry set below.
    Window->setMinimumSize(Needed.boundedTo(room));
    const QRect inner = Window->geometry();
    const QRect outer = inner.marginsAdded(frame);
    if (work.contains(outer) && Needed.boundedTo(room) == Needed) return;
    // Too large or not wholly on the screen: as large as the work area
    // allows, moved into it.
    QRect fitted(QPoint(), inner.size().boundedTo(room));
    QRect placed = fitted.marginsAdded(frame);
    // The frame is clamped, not the inner rectangle, so the title bar stays reachable. QRect's
    // right() is the last pixel inside, hence the + 1: in a work area from 0 to 1919, a frame 1000
    // wide at 1500 moves to 920. The size was cut to the room above, so the upper limit is never
    // below the lower one.
    placed.moveTopLeft(QPoint(std::clamp(outer.left(), work.left(), work.right() + 1 - placed.width()),
                              std::clamp(outer.top(), work.top(), work.bottom() + 1 - placed.height())));
    fitted.moveTopLeft(placed.topLeft() + QPoint(frame.left(), frame.top()));
    Window->setGeometry(fitted);
}

void ScreenFit::FollowScreen()
{
    // The native window's signals are connected once, though Show comes each time the window is
    // shown again.
    if (std::exchange(Followed, true)) return;
    QWindow* handle = Window->windowHandle();
    if (handle == nullptr) return;
    const auto follow = [this](QScreen* screen) {
        if (screen == nullptr) return;
        connect(screen, &QScreen::availableGeometryChanged, this, [this, screen] {
            // The connection to a screen the window has left stays, so its changes are passed over
            // here.
            if (Window->screen() == screen) FitScreen();
        });
    };
    follow(handle->screen());
    connect(handle, &QWindow::screenChanged, this, [this, follow](QScreen* screen) {
        follow(screen);
        FitScreen();
    });
}

bool ScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Window) {
        switch (event->type()) {
        case QEvent::Show:
            // Before the window shows: its frame is known, its place not
            // yet shown.
            FitScreen();
            FollowScreen();
            break;
        case QEvent::Resize:
            UpdateBars();
            break;
        case QEvent::Wheel:
            // A wheel turned over the window's ground, or over a control
            // that does not take it.
            if (Vertical && Vertical->isVisible()) {
                QCoreApplication::sendEvent(Vertical, event);
                return true;
            }
            if (Horizontal && Horizontal->isVisible()) {
                QCoreApplication::sendEvent(Horizontal, event);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScreenFit::UpdateBars()
{
    const QSize size = Window->size();
    const int bar = Window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Window);
    bool across = size.width() < Needed.width();
    bool down = size.height() < Needed.height();
    // One bar can make the other necessary. Needing 800 x 600 in a window of 790 x 610 with bars
    // of 17, the width is short; the bar for it leaves 593 of the height, so the vertical bar
    // shows too.
    if (across && !down) down = size.height() - bar < Needed.height();
    if (down && !across) across = size.width() - bar < Needed.width();
    Viewport = QSize(size.width() - (down ? bar : 0), size.height() - (across ? bar : 0));
    if (!across && !down && !Horizontal) {
        // Never scrolled: nothing was added to the window.
        return;
    }
    if (!Horizontal) {
        Horizontal = new QScrollBar(Qt::Horizontal, Window);
        Vertical = new QScrollBar(Qt::Vertical, Window);
        Corner = new QWidget(Window);
        Corner->setAutoFillBackground(true);
        for (QScrollBar* scrollBar : {Horizontal.data(), Vertical.data()}) {
            scrollBar->setObjectName(QStringLiteral("ScreenFitBar"));
            scrollBar->setSingleStep(ScrollStep);
            connect(scrollBar, &QScrollBar::valueChanged, this,
                    [this] { ScrollTo(QPoint(Horizontal->value(), Vertical->value())); });
        }
    }
    const auto place = [](QScrollBar* scrollBar, bool shown, const QRect& where, int needed, int view) {
        // A hidden bar gets the range 0 to 0, which forces its value to 0 and so brings the
        // controls back to their places when the window grows.
        scrollBar->setRange(0, shown ? std::max(0, needed - view) : 0);
        scrollBar->setPageStep(view);
        scrollBar->setGeometry(where);
        scrollBar->setVisible(shown);
        scrollBar->raise();
    };
    place(Horizontal, across, QRect(0, Viewport.height(), Viewport.width(), bar), Needed.width(), Viewport.width());
    place(Vertical, down, QRect(Viewport.width(), 0, bar, Viewport.height()), Needed.height(), Viewport.height());
    Corner->setGeometry(Viewport.width(), Viewport.height(), bar, bar);
    Corner->setVisible(across && down);
    Corner->raise();
    ScrollTo(QPoint(Horizontal->value(), Vertical->value()));
    // Comes after the scroll, since ContentArea() is computed from Offset and Viewport.
    if (LayOut) LayOut();
}

void ScreenFit::ScrollTo(QPoint offset)
{
    // Controls move by the difference only: going from 30 to 50 shifts them up by 20. Dialogs
    // owned by the window and the bars themselves stay where they are.
    const QPoint by = offset - Offset;
    if (by.isNull()) return;
    Offset = offset;
    for (QObject* child : Window->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control != nullptr && !control->isWindow() && !IsBar(control)) control->move(control->pos() - by);
    }
}

void ScreenFit::ShowArea(const QRect& area)
{
    if (!Horizontal) return;
    const auto shift = [](QScrollBar* scrollBar, int low, int high, int view) {
        if (!scrollBar->isVisible()) return;
        int value = scrollBar->value();
        // The area is given as it lies now, already scrolled. With a view of 500, an area from 480
        // to 530 adds 30 to the value.
        if (high > view) value += high - view;
        // The near edge wins when both cannot show: from 100 to 700 in a view of 500, the line
        // above adds 200, which would put the start at -100, so the value grows by just 100.
        if (low - (value - scrollBar->value()) < 0) value = scrollBar->value() + low;
        scrollBar->setValue(value);
    };
    shift(Horizontal, area.left(), area.right() + 1, Viewport.width());
    shift(Vertical, area.top(), area.bottom() + 1, Viewport.height());
}

void ScreenFit::FocusChanged(QWidget* now)
{
    // The signal comes for the whole application, with null when no widget has the focus, so other
    // windows' widgets are sorted out here.
    if (now == nullptr || !Horizontal || !Window->isAncestorOf(now) || IsBar(now)) return;
    ShowArea(QRect(now->mapTo(Window, QPoint(0, 0)), now->size()));
}

bool ScreenFit::IsBar(const QObject* object) const
{
    return object == Horizontal || object == Vertical || object == Corner;
}
