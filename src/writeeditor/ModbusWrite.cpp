#include "writeeditor/ModbusWrite.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include "display/TextChecks.h"
#include "platform/widgets/AccessibleGrid.h"
#include "platform/widgets/AccessibleNames.h"
#include "platform/widgets/AnsiText.h"
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/ComboBoxLook.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/ScreenFit.h"
#include "platform/system/Ticks.h"
#include "transactions/Pdu.h"
#include "ui_ModbusWrite.h"
#include "writeeditor/WriteValues.h"

namespace {
std::uint32_t SetupPauseMs = 100;

constexpr int SingleCoilValueWidth = 60;
constexpr int ValueWidth = 150;
const QColor AddressGround(245, 245, 245);
const QColor AddressInk(105, 105, 105);

const char* const IntegerText = "Please insert correct integer value";
const char* const RangeText = "Start Address + Length > 65\u00A0535";
const char* const MaxRegistersText = "The Max nr of Register > 123";
const char* const MaxCoilsText = "The Max nr of Coils > 1968";
constexpr int MaxRegisters = Pdu::MaxWriteRegisters;
constexpr int MaxCoils = Pdu::MaxWriteCoils;
constexpr long long AddressSpace = 65536;

// Lets the window paint over each cell the grid has drawn, and hands every
// keystroke of the in-place editor to the window, which stores it at once
// and checks it as soon as the keystroke has been handled.
class WriteGridDelegate final : public QStyledItemDelegate {
public:
    WriteGridDelegate(TForm1* form, QObject* parent) : QStyledItemDelegate(parent), Form(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        Form->ModbusWriteDataDrawCell(painter, index.column(), index.row() + 1, option.rect);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        const int column = index.column();
        const int row = index.row() + 1;
        // A screen reader names the field by the address it writes.
        editor->setAccessibleName(QStringLiteral("Value of ") + Form->CellText(0, row));
        TForm1* form = Form;
        QObject::connect(editor, &QLineEdit::textEdited, form,
                         [form, column, row](const QString& text) {
                             form->ModbusWriteDataSetEditText(column, row, text);
                         });
        return editor;
    }

    // Tab and Shift+Tab in the in-place editor keep what was typed and
    // leave the grid for the next or previous control, as they leave any
    // other control; the arrow keys move between cells.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                auto* editor = static_cast<QWidget*>(watched);
                auto* grid = static_cast<QWidget*>(parent());
                emit commitData(editor);
                emit closeEditor(editor, NoHint);
                grid->setFocus(Qt::OtherFocusReason);
                QKeyEvent onward(QEvent::KeyPress, key->key(), key->modifiers());
                QCoreApplication::sendEvent(grid, &onward);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

    // The cell changes under the editor when a refused text is put back to
    // its default; an unchanged text is left alone so that the cursor stays
    // where the user is typing.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* line = static_cast<QLineEdit*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        if (line->text() != text) {
            line->setText(text);
        }
    }

private:
    TForm1* Form;
};

// Every key typed while the grid has the keyboard goes into a value cell,
// and a click on a value cell opens its editor there and then. Qt's own
// way would lose keys: a click on the current cell opens its editor only
// once no double click can follow, and keys typed meanwhile are dropped;
// a key that reaches the grid while the cell's editor is open but without
// the focus only hands the focus over, and is dropped as well.
class KeysIntoValueCells final : public QObject {
public:
    explicit KeysIntoValueCells(QTableWidget* grid)
        : QObject(grid), Grid(grid), Viewport(grid->viewport())
    {
        Grid->installEventFilter(this);
        Viewport->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == Grid && event->type() == QEvent::FocusIn) {
            // Reached by the keyboard with no cell current: the cursor goes
            // to the first value, so that typing goes there.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason &&
                !Grid->currentIndex().isValid()) {
                Grid->setCurrentIndex(FirstValueCell());
            }
            return false;
        }
        if (watched == Grid && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            return IsTyping(*key) && PlaceKey(key);
        }
        // The viewport also reports its own end, after the grid has gone:
        // the grid is looked at for mouse events only.
        if (watched == Viewport && event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const QModelIndex cell = Grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (cell == Grid->currentIndex() && TakesValue(cell) && Grid->indexWidget(cell) == nullptr) {
                Grid->edit(cell);
            }
        }
        return false;
    }

private:
    static bool IsTyping(const QKeyEvent& key)
    {
        const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        return !key.text().isEmpty() && key.text().front().isPrint() && (key.modifiers() & commands) == 0;
    }

    static bool TakesValue(const QModelIndex& cell)
    {
        return cell.isValid() && (cell.flags() & Qt::ItemIsEditable) != 0;
    }

    QModelIndex FirstValueCell() const
    {
        const QModelIndex first = Grid->model()->index(0, 1);
        return TakesValue(first) ? first : QModelIndex();
    }

    // Into the current value cell's editor, opened for it when it is not;
    // with no value cell current, into the first one. A grid with no value
    // cell at all has nowhere to put the key: the user hears so.
    bool PlaceKey(QKeyEvent* key)
    {
        QModelIndex cell = Grid->currentIndex();
        if (!TakesValue(cell)) {
            cell = FirstValueCell();
            if (cell.isValid()) {
                Grid->setCurrentIndex(cell);
            }
        }
        QWidget* editor = cell.isValid() ? Grid->indexWidget(cell) : nullptr;
        if (cell.isValid() && editor == nullptr) {
            Grid->edit(cell);
            editor = Grid->indexWidget(cell);
        }
        if (editor == nullptr) {
            QApplication::beep();
            return true;
        }
        editor->setFocus(Qt::OtherFocusReason);
        QCoreApplication::sendEvent(editor, key);
        return true;
    }

    QTableWidget* Grid;
    QWidget* Viewport;
};
}  // namespace

TForm1::TForm1(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    QTableWidget* grid = ui->ModbusWriteData;
    grid->setItemDelegate(new WriteGridDelegate(this, grid));
    // The header row is the grid's fixed row: in the window's font, deaf to
    // clicks, and its column borders cannot be dragged. (Under a style
    // sheet the header would draw on a viewport in the application's font.)
    QHeaderView* header = grid->horizontalHeader();
    header->setFixedHeight(grid->verticalHeader()->defaultSectionSize());
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setFont(font());
    header->viewport()->setFont(font());
    header->setSectionsClickable(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    grid->setTabKeyNavigation(false);
    new KeysIntoValueCells(grid);
    for (QComboBox* box : {ui->WriteModbusFunction, ui->DataFormat}) {
        ShapeComboBox(box);
    }
    NameWindow(this, WindowRole::Dialog, windowTitle());
    ReadGridAsTable(grid, QStringLiteral("Values"), GridHeadings::Header);
    NameControlsByTheirLabels(this);
    ReturnPressesButtons(this);
    // The controls stand where they are: a smaller window would hide them,
    // but on a screen too small for it, where they scroll.
    (new ScreenFit(this, {}))->SetNeededSize(size());

    // Lists run their handlers only on the user's choice, never when the
    // code fills or selects them; edits run theirs on every changed text.
    connect(ui->WriteModbusFunction, &QComboBox::activated, this,
            [this] { WriteModbusFunctionChange(); });
    connect(ui->DataFormat, &QComboBox::activated, this, [this] { DataFormatChange(); });
    connect(ui->WriteLength, &QLineEdit::textChanged, this, [this] { WriteLengthChange(); });
    connect(ui->WriteStartAddress, &QLineEdit::textChanged, this,
            [this] { WriteStartAddressChange(); });
    connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        ModbusWriteDataItemChanged(item->row() + 1, item->column());
    });
    connect(ui->ModbusWrite, &QPushButton::clicked, this, [this] { ModbusWriteClick(); });

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::SetSetupWriteGridPause(std::uint32_t ms)
{
    SetupPauseMs = ms;
}

void TForm1::FormCreate()
{
    for (const char* name : WriteFunctionNames) {
        ui->WriteModbusFunction->addItem(QString::fromUtf8(name));
    }
    ui->WriteModbusFunction->setCurrentIndex(FunctionIndex16);
    for (const char* name : RegisterFormatNames) {
        ui->DataFormat->addItem(QString::fromUtf8(name));
    }
    ui->DataFormat->setCurrentIndex(1);
    SetupWriteGrid();
}

int TForm1::FunctionIndex() const
{
    return ui->WriteModbusFunction->currentIndex();
}

int TForm1::FormatIndex() const
{
    return ui->DataFormat->currentIndex();
}

int TForm1::RowCount() const
{
    return ui->ModbusWriteData->rowCount() + 1;
}

QString TForm1::CellText(int column, int row) const
{
    const QTableWidget* grid = ui->ModbusWriteData;
    if (row == 0) {
        const QTableWidgetItem* header = grid->horizontalHeaderItem(column);
        return header != nullptr ? header->text() : QString();
    }
    const QTableWidgetItem* item = grid->item(row - 1, column);
    return item != nullptr ? item->text() : QString();
}

bool TForm1::ModbusWriteDataSelectCell(int column, int row) const
{
    return CanSelectWriteCell(FormatIndex(), column, row);
}

void TForm1::ModbusWriteDataDrawCell(QPainter* painter, int column, int row, const QRect& rect)
{
    if (column != 0 || row < 1) {
        return;
    }
    painter->save();
    painter->fillRect(rect, AddressGround);
    painter->setPen(AddressInk);
    painter->drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, CellText(column, row));
    painter->restore();
}

void TForm1::SetValueColumnWidth()
{
    ui->ModbusWriteData->setColumnWidth(
        1, FunctionIndex() == FunctionIndex05 ? SingleCoilValueWidth : ValueWidth);
}

void TForm1::SetupWriteGrid()
{
    QScopedValueRollback<bool> filling(Filling, true);
    // Every value goes back to its default: nothing typed is left to check.
    ChangedRows.clear();
    const int function = FunctionIndex();
    const int format = FormatIndex();
    const auto start =
        static_cast<std::uint16_t>(LenientInteger(ToAnsi(ui->WriteStartAddress->text())));
    SleepMs(SetupPauseMs);
    const QString value = QString::fromStdString(DefaultValueText(function, format));

    if (function > 1) {
        ui->WriteLength->setEnabled(true);
    } else {
        ui->WriteLength->setText(QStringLiteral("1"));
        ui->WriteLength->setEnabled(false);
    }
    const auto length =
        static_cast<std::uint16_t>(LenientInteger(ToAnsi(ui->WriteLength->text())));

    QTableWidget* grid = ui->ModbusWriteData;
    const int currentRow = grid->currentRow() + 1;
    const int currentColumn = grid->currentColumn();
    grid->setRowCount(0);
    grid->setRowCount(length);
    for (int row = 1; row <= length; ++row) {
        auto* address =
            new QTableWidgetItem(QString::fromStdString(ReferenceNumberText(function, start, row)));
        address->setFlags(Qt::NoItemFlags);
        grid->setItem(row - 1, 0, address);

        const bool holdsValue = RowHoldsValue(format, row);
        auto* cell = new QTableWidgetItem(holdsValue ? value : QString());
        cell->setFlags(holdsValue ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                  : Qt::NoItemFlags);
        grid->setItem(row - 1, 1, cell);
    }
    SetValueColumnWidth();
    // The cursor stays where it was when that cell still takes a value.
    // Put back from here, it opens no in-place editor: an editor takes the
    // keyboard focus, and the next keystroke meant for the length or start
    // address would land in the cell.
    if (currentRow >= 1 && currentRow <= length &&
        ModbusWriteDataSelectCell(currentColumn, currentRow)) {
        const QAbstractItemView::EditTriggers triggers = grid->editTriggers();
        grid->setEditTriggers(triggers & ~QAbstractItemView::CurrentChanged);
        grid->setCurrentCell(currentRow - 1, currentColumn);
        grid->setEditTriggers(triggers);
    }
}

std::optional<int> TForm1::StrictValue(const QLineEdit* edit) const
{
    const std::string text = ToAnsi(edit->text());
    int value = 0;
    if (IsDigits(text) && StrictInt32(text, value)) {
        return value;
    }
    // The handler ends here: no reset and no new grid, the edit keeps its
    // text, and the user is told which text is not a number.
    ShowMessageBox("'" + edit->text().toStdString() + "' is not a valid integer value",
                   QGuiApplication::applicationDisplayName().toStdString());
    return std::nullopt;
}

void TForm1::WriteModbusFunctionChange()
{
    const int function = FunctionIndex();
    QComboBox* formats = ui->DataFormat;
    formats->clear();
    if (IsCoilFunction(function)) {
        formats->addItem(QString::fromUtf8(CoilFormatName));
        formats->setCurrentIndex(0);
    } else {
        const int count =
            function == FunctionIndex16 ? RegisterFormatCount : SingleRegisterFormatCount;
        for (int i = 0; i < count; ++i) {
            formats->addItem(QString::fromUtf8(RegisterFormatNames[i]));
        }
        formats->setCurrentIndex(1);
    }
    SetValueColumnWidth();
    if (function == FunctionIndex16) {
        const std::optional<int> length = StrictValue(ui->WriteLength);
        if (!length) {
            return;
        }
        if (*length > MaxRegisters) {
            ui->WriteLength->setText(QString::number(MaxRegisters));
        }
    }
    SetupWriteGrid();
}

void TForm1::DataFormatChange()
{
    SetupWriteGrid();
}

// Every text the code sets below runs the edit's own handler again at
// once, so a reset is checked like a typed text.
std::optional<std::pair<int, int>> TForm1::CheckedLengthAndStart(QLineEdit* changed)
{
    if (changed->text().isEmpty()) {
        return std::nullopt;
    }
    if (!IsDigits(ToAnsi(changed->text()))) {
        ShowMessageBox(IntegerText);
        changed->setText(QStringLiteral("1"));
        SetupWriteGrid();
        return std::nullopt;
    }
    const auto checked = StrictLengthAndStart();
    if (!checked) {
        return std::nullopt;
    }
    const auto [length, start] = *checked;
    if (static_cast<long long>(length) + start >= AddressSpace) {
        ShowMessageBox(RangeText);
        ui->WriteLength->setText(QStringLiteral("16"));
        ui->WriteStartAddress->setText(QStringLiteral("1"));
        SetupWriteGrid();
        return std::nullopt;
    }
    return checked;
}

std::optional<std::pair<int, int>> TForm1::StrictLengthAndStart() const
{
    const std::optional<int> length = StrictValue(ui->WriteLength);
    if (!length) {
        return std::nullopt;
    }
    const std::optional<int> start = StrictValue(ui->WriteStartAddress);
    if (!start) {
        return std::nullopt;
    }
    return std::make_pair(*length, *start);
}

const char* TForm1::LengthLimitText(int length) const
{
    const int function = FunctionIndex();
    if (length > MaxRegisters && function == FunctionIndex16) {
        return MaxRegistersText;
    }
    if (length > MaxCoils && function == FunctionIndex15) {
        return MaxCoilsText;
    }
    return nullptr;
}

void TForm1::WriteLengthChange()
{
    const auto checked = CheckedLengthAndStart(ui->WriteLength);
    if (!checked) {
        return;
    }
    if (const char* limit = LengthLimitText(checked->first)) {
        ShowMessageBox(limit);
        ui->WriteLength->setText(QString::number(
            FunctionIndex() == FunctionIndex16 ? MaxRegisters : MaxCoils));
    }
    SetupWriteGrid();
}

void TForm1::WriteStartAddressChange()
{
    if (CheckedLengthAndStart(ui->WriteStartAddress)) {
        SetupWriteGrid();
    }
}

void TForm1::ModbusWriteDataSetEditText(int column, int row, const QString& text)
{
    QTableWidgetItem* item = ui->ModbusWriteData->item(row - 1, column);
    if (item != nullptr) {
        item->setText(text);
    }
}

// A changed value is checked once control is back in the event loop, not
// at once: a refused text brings up a modal box, which takes the focus,
// and the in-place editor that stored the text, still inside its own key
// or focus handling, would be closed and freed under it. Keystrokes that
// come before the check are checked together, as one text.
void TForm1::ModbusWriteDataItemChanged(int row, int column)
{
    if (column != 1 || Filling) {
        return;
    }
    // The first change since the last check asks for the check.
    const bool checkAsked = !ChangedRows.empty();
    ChangedRows.insert(row);
    if (!checkAsked) {
        QMetaObject::invokeMethod(this, [this] { CheckChangedCells(); }, Qt::QueuedConnection);
    }
}

bool TForm1::CheckChangedCells()
{
    const std::set<int> rows = std::exchange(ChangedRows, {});
    bool accepted = true;
    for (int row : rows) {
        accepted = CheckValueCell(row) && accepted;
    }
    return accepted;
}

bool TForm1::CheckValueCell(int row)
{
    const int function = FunctionIndex();
    const int format = FormatIndex();
    QTableWidgetItem* item = ui->ModbusWriteData->item(row - 1, 1);
    if (item == nullptr || !RowHoldsValue(format, row) ||
        CheckValueText(function, format, ToAnsi(item->text()))) {
        return true;
    }
    // The default goes in first, so the user goes on typing from it once
    // the message is dismissed. It is not checked again: with no format
    // selected nothing passes, not even the default.
    {
        QScopedValueRollback<bool> filling(Filling, true);
        item->setText(QString::fromStdString(DefaultValueText(function, format)));
    }
    QTableWidget* grid = ui->ModbusWriteData;
    const QModelIndex cell = grid->model()->index(row - 1, 1);
    const bool editing = grid->indexWidget(cell) != nullptr;
    ShowMessageBox(ValueErrorText(function, format));
    // The editor is on the cell again, holding the default, all of it
    // selected and with the keyboard: what the user types next replaces it.
    // The box may have taken it away with the focus, or (when it was gone
    // before the window system moved the focus) left it open with the
    // caret behind the default, where the next key would make a text that
    // is refused once more.
    if (editing && grid->isVisible() && grid->currentIndex() == cell) {
        if (grid->indexWidget(cell) == nullptr) {
            grid->edit(cell);
        }
        if (auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell))) {
            editor->selectAll();
            editor->setFocus(Qt::OtherFocusReason);
        }
    }
    return false;
}

// The fields' own checks leave some texts in place: a number too large to
// read, a length whose check stopped because the start could not be read.
// None of them may reach a request, where it would be read leniently
// (twenty nines as 65535). Empty fields are left to the request's own
// refusal.
bool TForm1::FieldsCanBeSent() const
{
    if (ui->WriteStartAddress->text().isEmpty() || ui->WriteLength->text().isEmpty()) {
        return true;
    }
    const auto checked = StrictLengthAndStart();
    if (!checked) {
        return false;
    }
    const auto [length, start] = *checked;
    if (static_cast<long long>(length) + start >= AddressSpace) {
        ShowMessageBox(RangeText);
        return false;
    }
    if (const char* limit = LengthLimitText(length)) {
        ShowMessageBox(limit);
        return false;
    }
    return true;
}

void TForm1::ModbusWriteClick()
{
    // A text still waiting for its check is checked now. A refused one
    // has its default back and its message shown: nothing goes out that
    // the user has not seen accepted, so this press sends nothing.
    if (!CheckChangedCells() || !FieldsCanBeSent()) {
        return;
    }
    WriteEditorState state;
    state.FunctionIndex = FunctionIndex();
    state.FormatIndex = FormatIndex();
    state.StartAddressText = ToAnsi(ui->WriteStartAddress->text());
    state.LengthText = ToAnsi(ui->WriteLength->text());
    for (int row = 1; row < RowCount(); ++row) {
        state.ValueCells.push_back(ToAnsi(CellText(1, row)));
    }
    WriteRequest request;
    const std::string refusal = BuildWriteRequest(state, request);
    if (!refusal.empty()) {
        ShowMessageBox(refusal);
        return;
    }
    Queue.Append(request);
}
