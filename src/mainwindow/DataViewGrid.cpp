/*
 * Serves a range of items to a table view as pairs of address and value columns, paints the cells
 * and lets the mouse resize columns from the top row. A layout comes first and fixes the column
 * count; SetValue then stores texts and only records the touched area, so FlushChanges can tell
 * the views once per batch. On a repaint, text goes from CellText through data to the delegate,
 * which paints it and then calls the window's callback. The border drag works beside this on the
 * viewport's mouse events and changes column widths, not the model.
 */
#include "mainwindow/DataViewGrid.h"

#include <algorithm>

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <cstdlib>
#include <utility>

namespace {
const QString AddressHeader = QStringLiteral("Address");
const QString ValueHeader = QStringLiteral("Value");
// How close to a border the mouse must be to grab it.
constexpr int BorderGrip = 3;
}  // namespace

// The digit is swapped in the text, not in the number, so leading zeros survive: 500000 + 1 + 0
// becomes "500001", then "000001".
QString ReferenceText(int base, std::uint16_t start, int item)
{
    QString text = QString::number(base + start + item);
    if (text.startsWith(QLatin1Char('5'))) {
        text[0] = QLatin1Char('0');
    }
    return text;
}

void DataViewModel::Layout(int base, std::uint16_t start, std::uint16_t length)
{
    beginResetModel();
    // The old rectangle refers to the old columns; the reset makes views read everything again
    // anyway.
    Dirty = QRect();
    Base = base;
    Start = start;
    Length = length;
    // Rounds up: 25 items need one pair, 26 need (26 + 24) / 25 = 2, hence four columns. An empty
    // range still keeps one pair.
    const int pairs = length == 0 ? 1 : (length + ItemRows - 1) / ItemRows;
    Columns = 2 * pairs;
    Labelled = true;
    // Swapping frees the memory, which clear() would keep. The empty vector also makes the next
    // SetValue allocate for the new column count.
    std::vector<QString>().swap(Values);
    endResetModel();
}

void DataViewModel::Clear()
{
    beginResetModel();
    Dirty = QRect();
    Length = 0;
    Columns = 2;
    Labelled = false;
    std::vector<QString>().swap(Values);
    endResetModel();
}

// Maps a value cell to its index in Values, or -1 for address columns, row 0 and cells outside the
// grid. Column 3, row 2 gives 1 * 25 + 1 = 26.
int DataViewModel::ValueSlot(int column, int row) const
{
    if (column % 2 == 0 || column < 0 || column >= Columns || row < 1 || row >= RowCount) {
        return -1;
    }
    return (column / 2) * ItemRows + (row - 1);
}

void DataViewModel::SetValue(int column, int row, const QString& text)
{
    const int slot = ValueSlot(column, row);
    if (slot < 0) {
        return;
    }
    if (Values.empty()) {
        // Covers the last pair in full, even rows past Length, so every slot ValueSlot accepts
        // fits.
        Values.resize(static_cast<std::size_t>(Columns / 2 * ItemRows));
    }
    Values[static_cast<std::size_t>(slot)] = text;
    // Grows to the bounding box: changes at column 1, row 1 and column 3, row 2 mark columns 1 to
    // 3 of rows 1 and 2.
    Dirty = Dirty.united(QRect(column, row, 1, 1));
}

void DataViewModel::FlushChanges()
{
    if (Dirty.isNull()) return;
    // Emptied before the signal goes out, so a cell set by a receiver starts a new rectangle
    // instead of being lost.
    const QRect changed = std::exchange(Dirty, QRect());
    emit dataChanged(index(changed.top(), changed.left()), index(changed.bottom(), changed.right()),
                     {Qt::DisplayRole});
}

QString DataViewModel::CellText(int column, int row) const
{
    if (column < 0 || column >= Columns || row < 0 || row >= RowCount) {
        return {};
    }
    if (row == 0) {
        if (!Labelled) {
            return {};
        }
        return column % 2 == 0 ? AddressHeader : ValueHeader;
    }
    if (column % 2 == 0) {
        const int item = (column / 2) * ItemRows + (row - 1);
        // The last pair may be partly used: with 30 items, its rows 6 to 25 have no address.
        return item < Length ? ReferenceText(Base, Start, item) : QString();
    }
    return ValueText(column, row);
}

// Returns a reference to spare a copy. It may point into Values, so don't hold it across Layout or
// Clear. The size check covers the time before the first write, when Values is empty.
const QString& DataViewModel::ValueText(int column, int row) const
{
    static const QString Empty;
    const int slot = ValueSlot(column, row);
    return slot >= 0 && static_cast<std::size_t>(slot) < Values.size() ? Values[static_cast<std::size_t>(slot)]
                                                                         : Empty;
}

int DataViewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RowCount;
}

int DataViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant DataViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.column(), index.row());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
    default:
        return {};
    }
}

QVariant DataViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return section % 2 == 0 ? AddressHeader : ValueHeader;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataViewModel::flags(const QModelIndex& index) const
{
    // The header row is fixed: it cannot be selected. Nothing is editable.
    if (!index.isValid() || index.row() == 0) {
        return Qt::ItemIsEnabled;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

DataViewDelegate::DataViewDelegate(DrawCell drawCell, QObject* parent)
    : QStyledItemDelegate(parent), AfterPaint(std::move(drawCell))
{
}

void DataViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    if (index.row() == 0) {
        // The fixed header row looks like a row of buttons, and reads the
        // same in a disabled window.
        painter->save();
        painter->fillRect(option.rect, option.palette.brush(QPalette::Active, QPalette::Button));
        painter->setPen(option.palette.color(QPalette::Active, QPalette::ButtonText));
        painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    } else {
        QStyledItemDelegate::paint(painter, option, index);
    }
    // Runs after either branch, header row included, so whatever the callback draws lies on top.
    if (AfterPaint) {
        AfterPaint(painter, index.column(), index.row(), option.rect);
    }
}

QString DataViewDelegate::displayText(const QVariant& value, const QLocale&) const
{
    const auto movesText = [](QChar c) {
        const char16_t code = c.unicode();
        return code == u'\t' || code == u'\n' || code == u'\v' || code == u'\f' || code == u'\r' ||
               code == QChar::LineSeparator || code == QChar::ParagraphSeparator;
    };
    QString text = value.toString();
    // Scanning through const iterators first leaves ordinary text shared; the non-const begin()
    // below would detach and copy it.
    if (std::any_of(text.cbegin(), text.cend(), movesText)) {
        std::replace_if(text.begin(), text.end(), movesText, QChar(u' '));
    }
    return text;
}

ColumnBorderDrag::ColumnBorderDrag(QTableView* view)
    : QObject(view->viewport()), View(view), Viewport(view->viewport())
{
    // Without tracking, moves arrive only while a button is down, and the cursor could not change
    // on hovering.
    Viewport->setMouseTracking(true);
    Viewport->installEventFilter(this);
}

// Returns the column whose right border is within reach, or -1. With a border at x = 60, both 58
// (inside column 0) and 62 (inside column 1) give 0. The right border is tested first, so a very
// narrow column resizes itself, not its left neighbour.
int ColumnBorderDrag::BorderAt(const QPoint& pos) const
{
    if (View->rowAt(pos.y()) != 0) {
        return -1;
    }
    const QHeaderView* header = View->horizontalHeader();
    const int column = View->columnAt(pos.x());
    if (column < 0) {
        return -1;
    }
    const int left = header->sectionViewportPosition(column);
    if (std::abs(pos.x() - (left + header->sectionSize(column))) <= BorderGrip) {
        return column;
    }
    if (column > 0 && std::abs(pos.x() - left) <= BorderGrip) {
        return column - 1;
    }
    return -1;
}

bool ColumnBorderDrag::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport also reports its own end, after the view has gone: look
    // at the view only for mouse events.
    if (watched != Viewport) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            return false;
        }
        Dragged = BorderAt(mouse->position().toPoint());
        // Swallowing the press keeps the view from starting a selection; a press away from a
        // border passes through.
        return Dragged >= 0;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        if (Dragged >= 0) {
            QHeaderView* header = View->horizontalHeader();
            // Dragged stays fixed from the press, so the drag goes on outside row 0. A column
            // starting at 60 with the mouse at 150 becomes 90 wide; a mouse left of its start
            // gives 0, not a negative width.
            header->resizeSection(Dragged, std::max(0, pos.x() - header->sectionViewportPosition(Dragged)));
            return true;
        }
        if (BorderAt(pos) >= 0) {
            Viewport->setCursor(Qt::SplitHCursor);
        } else {
            Viewport->unsetCursor();
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        // The release is swallowed only when its press was, so the view sees both or neither.
        if (Dragged >= 0) {
            Dragged = -1;
            return true;
        }
        return false;
    default:
        return false;
    }
}
