#include "platform/widgets/ComboBoxLook.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {
// A list longer than this scrolls. Only the serial ports have more
// entries; the longest of the others holds the 13 baud rates.
constexpr int VisibleRows = 16;
// Blank pixels above and below the text of a row.
constexpr int RowPadding = 2;

// Left to themselves, the lists of editable boxes squeeze their rows below
// the height of the text, and the others draw them as tall menu items.
class ListRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(option.fontMetrics.height() + 2 * RowPadding);
        return size;
    }
};
}  // namespace

void ShapeComboBox(QComboBox* box)
{
    // Under a style sheet the edit field takes the application's font, and
    // the list is a window of its own: both are given the box's font.
    if (QLineEdit* edit = box->lineEdit()) {
        edit->setFont(box->font());
    }
    box->view()->setFont(box->font());
    box->setItemDelegate(new ListRowDelegate(box));
    box->setMaxVisibleItems(VisibleRows);
}
