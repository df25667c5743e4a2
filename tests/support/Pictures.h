#pragma once
// Measures taken from pictures of the windows, as a person sees them: how
// much ink a text carries, how well it stands out from its ground, which
// pixel rows of a list hold text, where a grid's lines run. Pictures come
// from QWidget::grab(), so the measures work on the offscreen platform.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "shell/Startup.h"

namespace Pictures {

// The fonts and the visual style the program starts with.
inline bool UseTheProgramsLook()
{
    SetApplicationTitle();
    LoadApplicationFonts();
    return ApplyVisualStyle(VisualStyleName);
}

// The colour most pixels of the area have.
inline QRgb Ground(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y) & RGB_MASK];
        }
    }
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// How far a pixel stands from a colour: the largest difference of a
// channel, 0 to 255.
inline int Distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The ink of the text in the area: every pixel's departure in grey from
// the ground, summed, in pixels of full ink.
inline double Ink(const QImage& image, const QRect& area)
{
    const int ground = qGray(Ground(image, area));
    double ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ink += std::abs(qGray(image.pixel(x, y)) - ground);
        }
    }
    return ink / 255.0;
}

// The smallest rectangle holding every pixel that stands clearly apart
// from the area's ground.
inline QRect InkBounds(const QImage& image, const QRect& area, int threshold = 60)
{
    const QRgb ground = Ground(image, area);
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (Distance(image.pixel(x, y), ground) > threshold) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// The contrast ratio of two colours (1 to 21), from their relative
// luminance.
inline double Contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb colour) {
        const auto linear = [](int channel) {
            const double c = channel / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) +
               0.0722 * linear(qBlue(colour));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text against its ground: that of the pixel that
// stands out most (the full colour of the text, where a stroke covers a
// whole pixel).
inline double TextContrast(const QImage& image, const QRect& area)
{
    const QRgb ground = Ground(image, area);
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            best = std::max(best, Contrast(image.pixel(x, y), ground));
        }
    }
    return best;
}

// The runs of pixel rows that hold text, top to bottom, as (first, last).
// A row's ground is the colour most of its pixels have, so text on a
// highlighted row counts as well.
inline std::vector<std::pair<int, int>> TextLines(const QImage& image, const QRect& area)
{
    std::vector<std::pair<int, int>> lines;
    bool inText = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRect row(area.left(), y, area.width(), 1);
        const QRgb ground = Ground(image, row);
        bool text = false;
        for (int x = area.left(); x <= area.right() && !text; ++x) {
            text = Distance(image.pixel(x, y), ground) > 60;
        }
        if (text && !inText) {
            lines.emplace_back(y, y);
        }
        if (text) {
            lines.back().second = y;
        }
        inText = text;
    }
    return lines;
}

// The area of a control, in the coordinates of its window, in which its
// text is drawn on a plain ground: inside the frame of an edit box or a
// button, beside the box of a check box, the caption of a panel.
inline QRect TextArea(QWidget* control)
{
    QWidget* window = control->window();
    const auto inWindow = [window](QWidget* widget, const QRect& rect) {
        return QRect(widget->mapTo(window, rect.topLeft()), rect.size());
    };
    if (auto* box = qobject_cast<QComboBox*>(control); box != nullptr && box->lineEdit() != nullptr) {
        return inWindow(box->lineEdit(), box->lineEdit()->rect());
    }
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        QStyleOptionButton option;
        option.initFrom(check);
        return inWindow(check, check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check));
    }
    if (auto* panel = qobject_cast<QGroupBox*>(control)) {
        QStyleOptionGroupBox option;
        option.initFrom(panel);
        option.text = panel->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        return inWindow(panel, panel->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                              QStyle::SC_GroupBoxLabel, panel));
    }
    if (qobject_cast<QLineEdit*>(control) || qobject_cast<QPushButton*>(control) ||
        qobject_cast<QComboBox*>(control)) {
        return inWindow(control, control->rect().adjusted(3, 3, -3, -3));
    }
    return inWindow(control, control->rect());
}

// The drop-down button of a combo box inside its border, in the pixels of
// a picture of the box's window (twice as many on a screen scaled by 2).
inline QRect DropDownButton(QComboBox* box, const QImage& picture)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect button =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box).adjusted(2, 2, -2, -2);
    const qreal scale = picture.devicePixelRatio();
    const QPoint topLeft = box->mapTo(box->window(), button.topLeft());
    return QRect(qRound(topLeft.x() * scale), qRound(topLeft.y() * scale), qRound(button.width() * scale),
                 qRound(button.height() * scale));
}

// What is drawn in an area as a mark of its own, such as the arrow of a
// drop-down button: its ink, its bounds, the width of its top and bottom
// pixel rows, and the colour of the pixel that stands out most.
struct Mark {
    double InkAmount = 0;
    QRect Bounds;
    int TopWidth = 0;
    int BottomWidth = 0;
    QRgb Colour = 0;

    QString Describe() const
    {
        return QString("ink %1, %2 x %3 px, top row %4 px, bottom row %5 px, colour %6")
            .arg(InkAmount, 0, 'f', 1)
            .arg(Bounds.width())
            .arg(Bounds.height())
            .arg(TopWidth)
            .arg(BottomWidth)
            .arg(QColor(Colour).name());
    }
};

inline Mark MarkIn(const QImage& image, const QRect& area)
{
    Mark mark;
    mark.InkAmount = Ink(image, area);
    mark.Bounds = InkBounds(image, area);
    if (mark.Bounds.isEmpty()) {
        return mark;
    }
    const QRgb ground = Ground(image, area);
    const auto rowWidth = [&](int y) {
        int first = -1, last = -1;
        for (int x = area.left(); x <= area.right(); ++x) {
            if (Distance(image.pixel(x, y), ground) > 60) {
                last = x;
                if (first < 0) first = x;
            }
        }
        return first < 0 ? 0 : last - first + 1;
    };
    mark.TopWidth = rowWidth(mark.Bounds.top());
    mark.BottomWidth = rowWidth(mark.Bounds.bottom());
    int farthest = -1;
    for (int y = mark.Bounds.top(); y <= mark.Bounds.bottom(); ++y) {
        for (int x = mark.Bounds.left(); x <= mark.Bounds.right(); ++x) {
            if (Distance(image.pixel(x, y), ground) > farthest) {
                farthest = Distance(image.pixel(x, y), ground);
                mark.Colour = image.pixel(x, y) & RGB_MASK;
            }
        }
    }
    return mark;
}

// The arrows of every combo box of a window, measured on a picture of it
// enabled and one of it disabled: each drop-down button holds a mark that
// points down (wider at its top than at its bottom), in the ink colour
// given for the state, with at least leastInk pixels of full ink at scale 1
// (four times that at scale 2; half that when disabled), and the disabled
// arrow greyed: lighter than the enabled one. Gives a line of figures per box and state in
// figures, and the faults.
inline QStringList DropDownArrowFaults(QWidget* window, QRgb enabledInk, QRgb disabledInk, double leastInk,
                                       QStringList& figures)
{
    QStringList faults;
    const QList<QComboBox*> boxes = window->findChildren<QComboBox*>();
    if (boxes.isEmpty()) {
        return {"no combo box"};
    }
    const bool wasEnabled = window->isEnabled();
    window->setEnabled(true);
    const QImage enabled = window->grab().toImage();
    window->setEnabled(false);
    const QImage disabled = window->grab().toImage();
    window->setEnabled(wasEnabled);
    const qreal scale = enabled.devicePixelRatio();
    for (QComboBox* box : boxes) {
        if (!box->isVisibleTo(window)) {
            continue;
        }
        const Mark lit = MarkIn(enabled, DropDownButton(box, enabled));
        const Mark grey = MarkIn(disabled, DropDownButton(box, disabled));
        for (const auto& [state, mark, ink, least] :
             {std::tuple{"enabled", lit, enabledInk, leastInk}, {"disabled", grey, disabledInk, leastInk / 2}}) {
            const QString line = QString("%1 %2 at scale %3: %4").arg(box->objectName(), state).arg(scale).arg(mark.Describe());
            figures << line;
            const bool pointsDown = mark.Bounds.height() >= 3 * scale && mark.TopWidth >= 5 * scale &&
                                    mark.BottomWidth <= mark.TopWidth / 2;
            if (mark.InkAmount < least * scale * scale || !pointsDown || Distance(mark.Colour, ink) > 24) {
                faults << line;
            }
        }
        if (grey.InkAmount >= lit.InkAmount) {
            faults << box->objectName() + ": the disabled arrow is not lighter";
        }
    }
    return faults;
}

// The rows of the list a combo box drops down, measured on a picture of
// the list as it shows on the screen (scroll bar left out). Each entry in
// view is a line of text of its own when the rows are apart.
struct ListRows {
    int Lines = 0;     // lines of text
    int Gap = 0;       // the fewest blank pixel rows between two lines
    double Pitch = 0;  // pixels from one line to the next
    int Height = 0;    // of the list

    QString Describe(int entries) const
    {
        return QString("%1 lines of text for %2 entries in view; rows %3 px apart, at least %4 "
                       "blank px between them; list %5 px high")
            .arg(Lines)
            .arg(entries)
            .arg(Pitch, 0, 'f', 1)
            .arg(Gap)
            .arg(Height);
    }
};

inline ListRows DroppedListRows(QComboBox* box)
{
    box->showPopup();
    QAbstractItemView* view = box->view();
    if (!QTest::qWaitForWindowExposed(view->window())) {
        return {};
    }
    QTest::qWait(50);
    const QImage picture = view->viewport()->grab().toImage();
    box->hidePopup();

    const auto lines = TextLines(picture, picture.rect());
    ListRows rows;
    rows.Lines = int(lines.size());
    rows.Height = picture.height();
    rows.Gap = picture.height();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        rows.Gap = std::min(rows.Gap, lines[i].first - lines[i - 1].second - 1);
    }
    if (lines.size() > 1) {
        rows.Pitch = double(lines.back().first - lines.front().first) / double(lines.size() - 1);
    }
    return rows;
}

}  // namespace Pictures
