#include "platform/widgets/CounterField.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace {
// Between the contents rectangle and the text, as in any line edit.
constexpr int HorizontalMargin = 2;

// Digits need no shaping; laid out without it they take the same places.
void DropShaping(QLineEdit* field)
{
    QFont font = field->font();
    if (font.styleStrategy() & QFont::PreferNoShaping) return;
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    field->setFont(font);
}
}  // namespace

CounterField::CounterField(QWidget* parent) : QLineEdit(parent)
{
    DropShaping(this);
}

void CounterField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        DropShaping(this);
        [[fallthrough]];
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        FrameCache = QPixmap();
        break;
    default:
        break;
    }
}

void CounterField::paintEvent(QPaintEvent* event)
{
    if (!PaintedDigits(event->rect())) QLineEdit::paintEvent(event);
}

bool CounterField::PaintedDigits(const QRect& area)
{
    // With the focus there may be a selection or a caret to draw, and a
    // text wider than the field scrolls: the line edit knows how.
    const Qt::Alignment alignment = this->alignment();
    if (hasFocus() || hasSelectedText() || layoutDirection() != Qt::LeftToRight ||
        (alignment & Qt::AlignHorizontal_Mask) != Qt::AlignLeft ||
        (alignment & Qt::AlignVertical_Mask) != Qt::AlignVCenter ||
        (text().isEmpty() && !placeholderText().isEmpty())) {
        return false;
    }
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    const QString shown = displayText();
    const QFontMetrics metrics = fontMetrics();
    // The line's place as a line edit finds it: centred in the contents,
    // as high as the font or as the text's own box if that is higher (never
    // for digits).
    const bool digits = std::all_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit(); });
    const int height = digits ? metrics.height() : std::max(metrics.boundingRect(shown).height(), metrics.height());
    const QRect line(contents.x() + HorizontalMargin, contents.y() + (contents.height() - height + 1) / 2,
                     contents.width() - 2 * HorizontalMargin, height);
    const QFontMetricsF exact(font());
    if (qRound(exact.horizontalAdvance(shown)) + 1 > line.width()) return false;

    QPainter painter(this);
    painter.drawPixmap(0, 0, Frame(panel));
    // A field above this one that overlaps its edge has it drawn there.
    if (!area.intersects(line)) return true;
    painter.setClipRect(contents);
    painter.setPen(palette().text().color());
    painter.setFont(font());
    // A line edit moves its line so that the font's ascent, in whole
    // pixels, starts at the line's top.
    const qreal baseline = line.y() + metrics.ascent() - qRound(exact.ascent()) + exact.ascent();
    painter.drawText(QPointF(line.x(), baseline), shown);
    return true;
}

const QPixmap& CounterField::Frame(const QStyleOptionFrame& panel)
{
    // The picture is known by the size of the field it was drawn for: at a
    // scale such as 1.25 its pixels, in whole numbers, do not give the
    // field's size back.
    const qreal scale = devicePixelRatioF();
    if (FrameCache.isNull() || FrameState != static_cast<int>(panel.state) || FrameSize != size() ||
        FrameCache.devicePixelRatio() != scale) {
        FrameCache = QPixmap(size() * scale);
        FrameCache.setDevicePixelRatio(scale);
        FrameCache.fill(Qt::transparent);
        QPainter painter(&FrameCache);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
        FrameState = static_cast<int>(panel.state);
        FrameSize = size();
    }
    return FrameCache;
}
