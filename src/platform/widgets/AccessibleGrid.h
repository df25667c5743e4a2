#pragma once
// Grids as a screen reader reads them: a table with a name of its own, its
// column headings as column headers (never as a first row of data), its
// rows counted from the first row of values, and each cell of a value
// column tied to the cell on its left, the address it belongs to, which is
// read as its row header. Nothing on the screen changes.
#include <QTableView>
#include <QTableWidget>

class QAbstractItemView;

// How a grid shows its column headings.
enum class GridHeadings {
    FirstRow,  // in the model's first row, drawn as a row of the grid
    Header,    // in the view's own header
};

// Names the grid and reads it as above; its columns pair up as an address
// column followed by a value column.
void ReadGridAsTable(QTableView* view, const QString& name, GridHeadings headings);

// The grids' views: they tell assistive technology which cell the cursor
// is on by that cell's place in the table read as above (Qt's table views
// number the cells with their header row and column counted in).
class AccessibleTableView : public QTableView {
public:
    using QTableView::QTableView;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
};

class AccessibleTableWidget : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
};
