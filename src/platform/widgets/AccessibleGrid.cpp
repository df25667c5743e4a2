/*
 * Presents a QTableView to assistive technology as a table whose rows start at the first row of
 * values. ReadGridAsTable marks the view with a property and installs the factory Grids, which
 * makes a GridTable for a marked view; the table hands out GridCells, registered with Qt and
 * remembered by row and column. Three numberings meet here: table rows (headings are -1), model
 * rows (one higher when the headings are in the model) and child numbers (headings first, then the
 * cells row by row). The view classes report cursor moves by child number.
 */
#include "platform/widgets/AccessibleGrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <algorithm>
#include <map>
#include <utility>

namespace {
// A dynamic property of the view, read in two ways: its presence marks a grid for the factory, its
// value says whether model row 0 holds the headings.
const char* const HeadingsInFirstRow = "quorvaneGridHeadingsInFirstRow";

// A cell of the grid, or with Row -1 the heading of a column. Rows are
// counted as the table is read: row 0 is the first row of values.
class GridCell final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    GridCell(QTableView* view, int row, int column) : View(view), Row(row), Column(column) {}

    bool isValid() const override
    {
        // A cell can outlive a change of the model or the view itself, so its place is checked
        // against the present model on each call. The null tests come first because the later ones
        // read through View.
        return !View.isNull() && View->model() != nullptr && Column >= 0 &&
               Column < View->model()->columnCount() && Row >= -1 && Row < DataRows();
    }
    // A cell has no QObject of its own, which is why GridTable::indexOfChild looks at the object
    // of the cell's parent.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return View.isNull() ? nullptr : View->window()->windowHandle(); }
    // Asked of Qt on each call and not kept, so that a table interface that has been replaced is
    // not used again.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(View.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid()) {
            return {};
        }
        if (kind == QAccessible::Name) {
            return Row < 0 ? Heading(View, Column) : Index().data(Qt::DisplayRole).toString();
        }
        // A value is said with the address it belongs to.
        if (kind == QAccessible::Description && Row >= 0 && IsValueColumn()) {
            // With "40001" in column 0 under the heading "Address", the value in column 1 is
            // described as "Address 40001". An empty address gives no description instead of a
            // lone heading.
            const QString address = View->model()->index(ModelRow(), Column - 1).data().toString();
            return address.isEmpty() ? QString() : Heading(View, Column - 1) + QLatin1Char(' ') + address;
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid()) {
            return {};
        }
        // Headings in the view's own header have no model cell, so their place comes from the
        // header's section. The section position already allows for scrolling.
        if (Row < 0 && !HeadingsInModel()) {
            const QHeaderView* header = View->horizontalHeader();
            const QRect section(header->sectionViewportPosition(Column), 0, header->sectionSize(Column),
                                header->height());
            return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
        }
        // A heading gets this far only when it is in the model, in row 0. visualRect answers in
        // viewport coordinates, so the corner is mapped from the viewport, not from the view.
        const QRect cell = View->visualRect(Row < 0 ? View->model()->index(0, Column) : Index());
        return QRect(View->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }

    QAccessible::Role role() const override { return Row < 0 ? QAccessible::ColumnHeader : QAccessible::Cell; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        // The view may be gone here, so an invalid cell must leave before anything below reads
        // through it.
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // Scrolled out of sight, or the grid not shown at all.
        const QRect place = Row < 0 && !HeadingsInModel() ? QRect() : View->visualRect(Row < 0 ? View->model()->index(0, Column) : Index());
        // A heading in the view's own header has a null place here, so it is hidden only together
        // with the view. A cell that shows in part still counts as in sight.
        if (!View->isVisible() || (!place.isNull() && !View->viewport()->rect().intersects(place))) {
            state.invisible = true;
            state.offscreen = true;
        }
        if (Row < 0) {
            return state;
        }
        const Qt::ItemFlags flags = Index().flags();
        state.selectable = (flags & Qt::ItemIsSelectable) != 0;
        state.focusable = state.selectable;
        state.selected = isSelected();
        // While an editor inside the view has the keyboard, the view itself has not, and the cell
        // is not reported as focused.
        state.focused = View->hasFocus() && View->currentIndex() == Index();
        state.editable = (flags & Qt::ItemIsEditable) != 0;
        state.readOnly = !state.editable;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast picks the table cell base before the pointer becomes void*; the caller turns it
        // back into that type, and the two bases lie at different addresses.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                       : nullptr;
    }

    bool isSelected() const override
    {
        return Row >= 0 && View->selectionModel() != nullptr && View->selectionModel()->isSelected(Index());
    }
    // These two are defined after GridTable because they call its Cell.
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return Column; }
    int rowIndex() const override { return Row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // Read from the view each time, so cells already made follow a change of the property. A view
    // without it counts as having no headings in the model.
    static bool HeadingsInModelOf(const QTableView* view) { return view->property(HeadingsInFirstRow).toBool(); }
    static int DataRowsOf(const QTableView* view)
    {
        const int rows = view->model() != nullptr ? view->model()->rowCount() : 0;
        // 11 model rows with the headings in the first leave 10 rows of values; an empty model
        // stays at 0 instead of -1.
        return HeadingsInModelOf(view) ? std::max(0, rows - 1) : rows;
    }
    static QString Heading(const QTableView* view, int column)
    {
        // Needs a view with a model; the callers have made sure of that. An empty heading cell in
        // the model falls back to the model's header text.
        if (HeadingsInModelOf(view)) {
            const QString text = view->model()->index(0, column).data(Qt::DisplayRole).toString();
            if (!text.isEmpty()) {
                return text;
            }
        }
        return view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }

private:
    bool HeadingsInModel() const { return HeadingsInModelOf(View.data()); }
    int DataRows() const { return DataRowsOf(View.data()); }
    // With the headings in the model, table row 0 is model row 1 and the heading row -1 is model
    // row 0.
    int ModelRow() const { return Row + (HeadingsInModel() ? 1 : 0); }
    QModelIndex Index() const { return View->model()->index(ModelRow(), Column); }
    // Columns pair up from 0: column 0 is an address and 1 its value, 2 and 3 are the next pair. A
    // value column is odd, so Column - 1 is never below 0.
    bool IsValueColumn() const { return Column % 2 == 1; }

    // Turns null when the view is destroyed, which isValid tests for.
    QPointer<QTableView> View;
    int Row;
    int Column;
};

// The grid itself: a table whose children are the column headings, then
// the cells row by row.
class GridTable final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridTable(QTableView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    // Qt's cache would otherwise keep the registered cells after their table is gone.
    ~GridTable() override { Forget(); }

    // Gives the one interface for a place, made at the first request. Row -1 asks for a heading; a
    // place outside the present model gives null.
    QAccessibleInterface* Cell(int row, int column) const
    {
        if (View()->model() == nullptr || column < 0 || column >= Columns() || row < -1 ||
            row >= GridCell::DataRowsOf(View())) {
            return nullptr;
        }
        const auto key = std::make_pair(row, column);
        const auto known = Cells.find(key);
        if (known != Cells.end()) {
            // When Qt no longer has an interface under the remembered id, a new cell is made below
            // and takes over the map entry.
            if (QAccessibleInterface* cell = QAccessible::accessibleInterface(known->second)) {
                return cell;
            }
        }
        auto* cell = new GridCell(View(), row, column);
        // Registering hands the cell to Qt's cache. The map keeps just the id, so a cell deleted
        // elsewhere is noticed instead of being followed by a dead pointer.
        Cells[key] = QAccessible::registerAccessibleInterface(cell);
        return cell;
    }

    // The place among the children of the cell a model index stands for;
    // -1 for the headings' row.
    int ChildIndex(const QModelIndex& index) const
    {
        // With 4 columns and the headings in the model, model row 3, column 1 is table row 2 and
        // so child 4 + 2 * 4 + 1 = 13.
        const int row = index.row() - (GridCell::HeadingsInModelOf(View()) ? 1 : 0);
        return index.isValid() && row >= 0 ? Columns() + row * Columns() + index.column() : -1;
    }

    // QAccessibleInterface
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface) {
            return static_cast<QAccessibleTableInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    // 4 columns with 10 rows of values make 4 + 10 * 4 = 44 children.
    int childCount() const override { return Columns() + GridCell::DataRowsOf(View()) * Columns(); }
    QAccessibleInterface* child(int index) const override
    {
        const int columns = Columns();
        // A grid without columns has to leave here, before the division below.
        if (index < 0 || columns == 0) {
            return nullptr;
        }
        // Undoes ChildIndex: with 4 columns, child 13 is row (13 - 4) / 4 = 2 and column 9 % 4 =
        // 1. A number past the last cell gives a row that Cell refuses.
        return index < columns ? Cell(-1, index) : Cell((index - columns) / columns, (index - columns) % columns);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* cell = child != nullptr ? const_cast<QAccessibleInterface*>(child)->tableCellInterface()
                                            : nullptr;
        // Cells of another grid have a row and a column as well; the parent's object tells whether
        // the cell is one of this view's.
        if (cell == nullptr || child->parent() == nullptr || child->parent()->object() != View()) {
            return -1;
        }
        // Holds for headings too, because row -1 cancels the leading Columns(): heading 2 of 4
        // gives 4 - 4 + 2 = 2.
        return Columns() + cell->rowIndex() * Columns() + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point comes in screen coordinates, while indexAt wants those of the viewport. A
        // point on a heading row in the model ends as child(-1), which is null.
        const QModelIndex index = View()->indexAt(View()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(ChildIndex(index)) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const int index = ChildIndex(View()->currentIndex());
        return index >= 0 ? child(index) : nullptr;
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Cell would answer row -1 with a heading, but for the table interface the headings are no
    // row.
    QAccessibleInterface* cellAt(int row, int column) const override { return row >= 0 ? Cell(row, column) : nullptr; }
    int columnCount() const override { return Columns(); }
    int rowCount() const override { return GridCell::DataRowsOf(View()); }
    QString columnDescription(int column) const override
    {
        return column >= 0 && column < Columns() ? GridCell::Heading(View(), column) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedCellCount() const override { return int(SelectedIndexes().size()); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : SelectedIndexes()) {
            if (QAccessibleInterface* cell = child(ChildIndex(index))) {
                cells << cell;
            }
        }
        return cells;
    }
    // Selection is told cell by cell; whole rows and columns are neither reported as selected nor
    // selected from here.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // A new layout: cells are made anew when they are asked for.
    void modelChange(QAccessibleTableModelChangeEvent*) override { Forget(); }

private:
    // The cast holds because the constructor takes nothing but a QTableView.
    QTableView* View() const { return static_cast<QTableView*>(widget()); }
    int Columns() const { return View()->model() != nullptr ? View()->model()->columnCount() : 0; }
    QModelIndexList SelectedIndexes() const
    {
        QModelIndexList indexes;
        if (View()->selectionModel() != nullptr) {
            for (const QModelIndex& index : View()->selectionModel()->selectedIndexes()) {
                // Drops selected cells of a heading row in the model, so that the count and the
                // list of selected cells speak of values alone.
                if (ChildIndex(index) >= 0) {
                    indexes << index;
                }
            }
        }
        return indexes;
    }
    void Forget()
    {
        // The map is already empty when the first cell is deleted. Ids that Qt has dropped by
        // itself are skipped.
        for (const auto& [place, id] : std::exchange(Cells, {})) {
            if (QAccessible::accessibleInterface(id) != nullptr) {
                QAccessible::deleteAccessibleInterface(id);
            }
        }
    }

    // Keyed by table row and column, with row -1 for headings; mutable because const queries such
    // as child add to it.
    mutable std::map<std::pair<int, int>, QAccessible::Id> Cells;
};

QList<QAccessibleInterface*> GridCell::columnHeaderCells() const
{
    // The parent is null once the view is gone and may be an interface of another type; either way
    // the cast gives null and the list stays empty.
    auto* grid = dynamic_cast<GridTable*>(parent());
    QAccessibleInterface* heading = grid != nullptr ? grid->Cell(-1, Column) : nullptr;
    return heading != nullptr ? QList<QAccessibleInterface*>{heading} : QList<QAccessibleInterface*>{};
}

QList<QAccessibleInterface*> GridCell::rowHeaderCells() const
{
    auto* grid = dynamic_cast<GridTable*>(parent());
    // The value in row 5, column 3 gets the cell in row 5, column 2 as its row header; address
    // cells and headings get none.
    QAccessibleInterface* address =
        grid != nullptr && Row >= 0 && IsValueColumn() ? grid->Cell(Row, Column - 1) : nullptr;
    return address != nullptr ? QList<QAccessibleInterface*>{address} : QList<QAccessibleInterface*>{};
}

QAccessibleInterface* Grids(const QString&, QObject* object)
{
    auto* view = qobject_cast<QTableView*>(object);
    // Tests that the property is there, not that it is true: a grid with its headings in the
    // view's header carries false. Null leaves the object to Qt's other factories.
    if (view != nullptr && view->property(HeadingsInFirstRow).isValid()) {
        return new GridTable(view);
    }
    return nullptr;
}

// While the view or the editor of one of its cells has the keyboard.
void AnnounceCurrentCell(QAbstractItemView* view, const QModelIndex& current)
{
    const QWidget* focus = QApplication::focusWidget();
    if (!QAccessible::isActive() || !current.isValid() || focus == nullptr ||
        (focus != view && !view->isAncestorOf(focus))) {
        return;
    }
    // A view not set up by ReadGridAsTable gives null here and a heading row in the model gives
    // -1; neither is announced.
    auto* grid = dynamic_cast<GridTable*>(QAccessible::queryAccessibleInterface(view));
    const int child = grid != nullptr ? grid->ChildIndex(current) : -1;
    if (child < 0) {
        return;
    }
    QAccessibleEvent event(view, QAccessible::Focus);
    // The cell is looked up by this number through GridTable::child, so it must come from
    // ChildIndex and not from the model's row.
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}
}  // namespace

void ReadGridAsTable(QTableView* view, const QString& name, GridHeadings headings)
{
    // The static is initialised once, so the factory is installed once however many grids are set
    // up.
    static const bool installed = [] {
        QAccessible::installFactory(Grids);
        return true;
    }();
    (void)installed;
    view->setAccessibleName(name);
    // Must be set before the query below, which may make an interface at once and so have Grids
    // look for the property.
    view->setProperty(HeadingsInFirstRow, headings == GridHeadings::FirstRow);
    // An interface made before (by Qt's own factory) gives way to the grid's.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view);
        made != nullptr && dynamic_cast<GridTable*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

// Qt's table views would report the cursor by their own numbering; the
// cell moved to is reported here instead, and selections not at all (a
// screen reader follows the cursor).
void AccessibleTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    AnnounceCurrentCell(this, current);
    // Goes past QTableView's version, which would send a second report, straight to the base
    // class, which still has to learn of the move.
    QAbstractItemView::currentChanged(current, previous);
}

void AccessibleTableView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
}

void AccessibleTableWidget::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    AnnounceCurrentCell(this, current);
    // Passes over QTableView's version here too, for the same reason.
    QAbstractItemView::currentChanged(current, previous);
}

void AccessibleTableWidget::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
}
