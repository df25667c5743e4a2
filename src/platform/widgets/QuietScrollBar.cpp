/*
 * Compares the slider's place and its two end states with those last painted, and lets a change
 * through to QScrollBar only when they differ.
 */
#include "platform/widgets/QuietScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

void QuietScrollBar::sliderChange(SliderChange change)
{
    if (change != SliderOrientationChange) {
        if (Holding) {
            // DrawOnceAfter() looks at this flag once all its changes are made.
            Changed = true;
            return;
        }
        if (Current() == Drawn) return;
    }
    QScrollBar::sliderChange(change);
}

void QuietScrollBar::paintEvent(QPaintEvent* event)
{
    Drawn = Current();
    QScrollBar::paintEvent(event);
}

QuietScrollBar::Look QuietScrollBar::Current() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
}
