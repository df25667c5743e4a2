#pragma once
// The pieces behind the DataView grid: a model that computes the address
// column from the layout instead of storing it (the largest range has 5244
// columns), a delegate that hands every painted cell to the window, and the
// column sizing by dragging the borders of the header row.
#include <QAbstractTableModel>
#include <QRect>
#include <QStyledItemDelegate>
#include <cstdint>
#include <functional>
#include <vector>

class QTableView;

// Row 0 holds the "Address"/"Value" headers; item i of the range lives in
// row 1 + i % 25 of the column pair i / 25.
class DataViewModel : public QAbstractTableModel {
public:
    static constexpr int RowCount = 26;
    static constexpr int ItemRows = 25;

    using QAbstractTableModel::QAbstractTableModel;

    // Lays the grid out for length items from start on, labelled with
    // reference numbers from base on. Value cells are emptied.
    void Layout(int base, std::uint16_t start, std::uint16_t length);
    // Two columns and no text at all: the state after a failed layout.
    void Clear();

    // Sets a value cell; cells outside the grid are ignored. Views learn of
    // the change at the next FlushChanges.
    void SetValue(int column, int row, const QString& text);
    void FlushChanges();
    QString CellText(int column, int row) const;
    // The text of a value cell; anything else reads as empty.
    const QString& ValueText(int column, int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The column headings assistive technology reads: "Address" and
    // "Value" by turns, as row 0 shows them. The view's own header row
    // stays hidden.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int ValueSlot(int column, int row) const;

    int Base = 0;
    std::uint16_t Start = 0;
    std::uint16_t Length = 0;
    int Columns = 2;
    bool Labelled = false;
    // One slot per value cell, allocated at the first write: most layouts
    // are never polled into.
    std::vector<QString> Values;
    // The cells changed since the last FlushChanges and all between them
    // (x: columns, y: rows; empty: none). Views redraw only these.
    QRect Dirty;
};

// Text of the address cell of item i: base + start + i, where a leading "5"
// (the coil base 500000) reads "0".
QString ReferenceText(int base, std::uint16_t start, int item);

// Paints a cell the usual way, then gives the window its say. A cell's
// text stands on one line, as typed: a line break or a tab in it (a value
// in the ASCII format may hold one) is drawn as a blank.
class DataViewDelegate : public QStyledItemDelegate {
public:
    using DrawCell = std::function<void(QPainter*, int column, int row, const QRect&)>;
    DataViewDelegate(DrawCell drawCell, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;

private:
    DrawCell AfterPaint;
};

// The grid's own headers are hidden (row 0 plays that part), so column
// borders in row 0 are dragged here.
class ColumnBorderDrag : public QObject {
public:
    explicit ColumnBorderDrag(QTableView* view);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int BorderAt(const QPoint& pos) const;

    QTableView* View;
    QWidget* Viewport;
    int Dragged = -1;
};
