#pragma once
// A window of controls placed by hand (no layout) on a screen smaller than
// the controls need: at 150 % on a laptop, say. The window is made to fit
// the screen's work area, frame and title bar included, and its controls
// scroll in it, by scroll bars that show only then, by the wheel, and to
// the control that takes the keyboard focus. Where the screen has room,
// the window keeps the least size its controls need and nothing is added
// to it: no scroll bars, no other widgets.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>

class QScrollBar;
class QWidget;

class ScreenFit : public QObject {
public:
    // layOut places the controls that follow the window's size in
    // ContentArea(); it runs whenever that area changes.
    ScreenFit(QWidget* window, std::function<void()> layOut);

    // The size the controls need: the window's least size where the
    // screen has room for it.
    void SetNeededSize(QSize size);
    QSize NeededSize() const { return Needed; }

    // Where the controls lie, in the window's coordinates: the window's
    // rectangle, or, while they scroll, the needed size (or more) moved by
    // the scroll.
    QRect ContentArea() const;

    // Scrolls so that the rectangle (in the window's coordinates) shows,
    // as far as it fits.
    void ShowArea(const QRect& area);

    // Fits the window to the work area of its screen. Runs by itself when
    // the window is shown and when its screen or work area changes.
    void FitScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FollowScreen();
    void UpdateBars();
    void ScrollTo(QPoint offset);
    void FocusChanged(QWidget* now);
    bool IsBar(const QObject* object) const;

    QWidget* Window;
    std::function<void()> LayOut;
    QSize Needed;
    // Made the first time the controls scroll.
    QPointer<QScrollBar> Horizontal;
    QPointer<QScrollBar> Vertical;
    QPointer<QWidget> Corner;
    // How far the controls are scrolled from their places.
    QPoint Offset;
    QSize Viewport;
    bool Followed = false;
};
