#pragma once
// The write editor: the user picks a write function and a data format, a
// length and a start address, types one value per register or coil, and
// "Send Data" queues the write for the running poller.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "pollers/WriteQueue.h"

class QLineEdit;
class QPainter;
class QRect;
namespace Ui {
class TForm1;
}

class TForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The writes waiting for a poller; lives as long as the window.
    WriteQueue Queue;

    // Reads the four settings controls and lays the grid out anew, every
    // value cell back at its default text.
    void SetupWriteGrid();

    // Grid rows counted as the user sees them: row 0 is the header row
    // ("Address", "Value"), row r >= 1 stands for item r - 1 of the range.
    int RowCount() const;
    QString CellText(int column, int row) const;
    // Whether the user may select the cell: value cells that hold a value.
    bool ModbusWriteDataSelectCell(int column, int row) const;

    // Paints over a cell the grid has drawn: the address cells get their
    // grey ground and dark grey text.
    void ModbusWriteDataDrawCell(QPainter* painter, int column, int row, const QRect& rect);

    // The in-place editor stores its text in the cell after each keystroke;
    // the value check runs on it from the event loop, once the keystroke
    // has been handled.
    void ModbusWriteDataSetEditText(int column, int row, const QString& text);

    // The pause SetupWriteGrid takes before it rebuilds the grid; tests that
    // rebuild it hundreds of times shorten it.
    static void SetSetupWriteGridPause(std::uint32_t ms);

    void FormCreate();
    void WriteModbusFunctionChange();
    void DataFormatChange();
    void WriteLengthChange();
    void WriteStartAddressChange();
    void ModbusWriteClick();

private:
    int FunctionIndex() const;
    int FormatIndex() const;
    // Strict reading of an edit: IsDigits, then a 32-bit signed number. A
    // failed conversion is reported under the application's title and
    // gives nothing.
    std::optional<int> StrictValue(const QLineEdit* edit) const;
    // What both edits' handlers check first: nothing for an empty text, a
    // reset to "1" for one that is not digits, the range of the two
    // together. Gives length and start when the handler goes on.
    std::optional<std::pair<int, int>> CheckedLengthAndStart(QLineEdit* changed);
    void SetValueColumnWidth();
    void ModbusWriteDataItemChanged(int row, int column);
    // Checks the value cells changed since their last check; false when
    // one was refused (its default put back and its message shown).
    bool CheckChangedCells();
    bool CheckValueCell(int row);
    // Length and start address, both strictly read, or nothing once the
    // message of the one that could not be read is shown.
    std::optional<std::pair<int, int>> StrictLengthAndStart() const;
    // The message for a length longer than one write of the current
    // function may carry, or none.
    const char* LengthLimitText(int length) const;
    // What the two fields' own checks would refuse, "Send Data" refuses
    // with the same message; true when both may go into a request.
    bool FieldsCanBeSent() const;

    std::unique_ptr<Ui::TForm1> ui;
    bool Filling = false;
    // Value cells changed since their last check; the check waits in the
    // event loop while there are any.
    std::set<int> ChangedRows;
};
