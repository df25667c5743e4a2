#pragma once
// A scroll bar that draws itself anew only when what it shows changes: in
// a log of thousands of lines an entry moves the slider by less than a
// pixel, and drawing the bar would cost more than drawing the entry.
#include <QRect>
#include <QScrollBar>
#include <utility>

class QuietScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    // Runs `changes` (of range and value) as one: the bar is drawn at most
    // once afterwards, and only if it then shows something else.
    template <class Changes>
    void DrawOnceAfter(Changes changes)
    {
        Holding = true;
        changes();
        Holding = false;
        if (std::exchange(Changed, false) && Current() != Drawn) update();
    }

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        QRect Slider;
        bool AtMinimum = false;
        bool AtMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look Current() const;

    // As last drawn; a bar never drawn has no slider yet.
    Look Drawn;
    bool Holding = false;
    bool Changed = false;
};
