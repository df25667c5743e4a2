#pragma once
// A read-only counter: a line edit whose number changes after every poll.
//
// Under the visual style a line edit draws its rounded frame anew with
// each new text, and lays its text out twice; at ten polls a second that
// costs more than the rest of a poll's display. The counter draws the
// frame once into a picture and puts only the digits on it; what it shows
// is what a line edit shows, pixel for pixel. While it has the focus or
// selected text, or its text does not fit, it is drawn as any line edit.
#include <QLineEdit>
#include <QPixmap>

class QStyleOptionFrame;

class CounterField : public QLineEdit {
    Q_OBJECT

public:
    explicit CounterField(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The frame and ground as the style draws them for the present state.
    const QPixmap& Frame(const QStyleOptionFrame& panel);
    // Draws the frame and the digits and returns true, or draws nothing and
    // returns false where the line edit must draw; area is the part to draw.
    bool PaintedDigits(const QRect& area);

    QPixmap FrameCache;
    // What the picture was drawn for: the style's state flags and the
    // field's size.
    int FrameState = -1;
    QSize FrameSize;
};
