#include "mainwindow/QuorvaneMainWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScreen>

#include "display/TextChecks.h"
#include "display/Updatehmi.h"
#include "platform/widgets/AccessibleGrid.h"
#include "platform/widgets/AccessibleNames.h"
#include "platform/widgets/AnsiText.h"
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/ComboBoxLook.h"
#include "mainwindow/DataViewGrid.h"
#include "mainwindow/ProjectInfo.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/ScreenFit.h"
#include "platform/serial/SerialPorts.h"
#include "pollers/Pollers.h"
#include "transactions/ResultCode.h"
#include "ui_QuorvaneMainWindow.h"

namespace {
constexpr int ClientWidth = 1297;
constexpr int ClientHeight = 758;
constexpr int CaptionGap = 146;
const char* const ProgramName = "Quorvane";
// Room the window keeps right of and below its controls, and the rows of
// the grid it keeps in view above the log.
constexpr int EdgeRoom = 10;
constexpr int LeastGridRows = 4;

constexpr int GridRowHeight = 18;
constexpr int AddressColumnWidth = 60;
constexpr int NarrowestValueColumn = 30;

// The highest start + length: the last register a Modbus address reaches.
constexpr long long HighestAddress = 65535;
constexpr int HighestPort = 65535;

const char* const IntegerMessage = "Please insert correct integer value";
const char* const SlaveRangeMessage = "Please insert correct Slave Address (1-247)";
const char* const TcpPortMessage = "Please insert correct TCP Port Nr";
// A no-break space groups the thousands.
const char* const RangeSumMessage = "Start Address + Length > 65\u00A0535";

const QStringList RegisterFormats = {
    "Signed Integer", "Unsigned Integer", "HEX", "ASCII", "Binary", "Float", "Float Swapped",
};
constexpr int UnsignedFormat = 1;
const QStringList BitFormats = {"Binary"};
const QStringList BaudRates = {
    "300", "600", "1200", "2400", "4800", "9600", "14400",
    "19200", "38400", "57600", "115200", "128000", "256000",
};
constexpr int DefaultBaudRate = 5;  // 9600
const QStringList Parities = {"None Parity", "Odd Parity", "Even Parity"};
const QStringList StopBitTexts = {"1", "1.5", "2"};
constexpr int ComPortCount = 255;

const QColor AddressGround(0xF5, 0xF5, 0xF5);
const QColor AddressText(0x69, 0x69, 0x69);
// The system's application-workspace grey.
const QColor WorkspaceColour(0xAB, 0xAB, 0xAB);
// Text of a disabled label or check box: greyed, and still readable on the
// workspace grey (a contrast of 4 : 1).
const QColor DisabledLabelText(0x48, 0x48, 0x48);

// Function index to the first reference number of its table.
int ReferenceBase(int functionIndex)
{
    switch (functionIndex) {
    case 0: return 500000;  // coils; shown with a leading "0"
    case 1: return 100000;
    case 2: return 400000;
    case 3: return 300000;
    default: return 0;
    }
}

bool IsBitFunction(int functionIndex)
{
    return functionIndex == 0 || functionIndex == 1;
}

// Value column width that suits a format: bits and binary words are long,
// floats middling, the rest short.
int FormatColumnWidth(int functionIndex, int formatIndex)
{
    if (IsBitFunction(functionIndex)) {
        return 160;
    }
    switch (formatIndex) {
    case 4: return 160;
    case 5:
    case 6: return 120;
    default: return 60;
    }
}

// Serial devices present now, after the COMn names.
QStringList SerialDevicePaths()
{
    QStringList paths;
    for (const std::string& path : SerialDevicesPresent()) {
        paths << QString::fromStdString(path);
    }
    return paths;
}

void ReportBadInteger(const QString& value)
{
    ShowMessageBox("'" + value.toStdString() + "' is not a valid integer value",
                   QGuiApplication::applicationDisplayName().toStdString());
}

std::string FieldText(const QLineEdit* field)
{
    return ToAnsi(field->text());
}

int SelectedIndex(const QComboBox* box)
{
    return box->currentIndex();
}
}  // namespace

TMainForm::TMainForm(QWidget* parent) : QWidget(parent), Form(std::make_unique<Ui::TMainForm>())
{
    Form->setupUi(this);
    Fit = new ScreenFit(this, [this] { FormResize(); });
    setWindowTitle(QString::fromLatin1(ProgramName) + QString(CaptionGap, QLatin1Char(' ')) +
                   QString::fromLatin1(ProjectWebAddress));
    // A screen reader says the program's name, not the caption's padding.
    NameWindow(this, WindowRole::Frame, QString::fromLatin1(ProgramName));
    resize(ClientWidth, ClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    QPalette workspace = palette();
    workspace.setColor(QPalette::Window, WorkspaceColour);
    setPalette(workspace);
    setAutoFillBackground(true);

    // Labels and check boxes get a disabled text colour of their own: under
    // the visual style they would not take the window's, but a light grey
    // close to the workspace grey.
    for (QWidget* control : findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(control) || qobject_cast<QCheckBox*>(control)) {
            QPalette colours = control->palette();
            colours.setColor(QPalette::Disabled, QPalette::WindowText, DisabledLabelText);
            control->setPalette(colours);
        }
    }
    // Labels size themselves to their text, keeping their top-left corner.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label != Form->LastReadError && label != Form->LastWriteError) {
            label->adjustSize();
        }
    }
    // The status labels take the room up to the reset buttons.
    for (QLabel* label : {Form->LastReadError, Form->LastWriteError}) {
        label->resize(Form->ResetRC->x() - label->x() - 4, label->height());
        ScreenRefresh::ShowStatus(label, "None", false);
    }
    for (QComboBox* box : findChildren<QComboBox*>()) {
        // Typed text is matched by SyncIndexToText, not completed.
        box->setCompleter(nullptr);
        ShapeComboBox(box);
    }

    QTableView* view = Form->DataView;
    Grid = new DataViewModel(this);
    // Connect is disabled from the start of a poller to its end.
    Screen = new ScreenRefresh(
        this, Form->CommsStatus, {Form->ReadCounter, Form->ReadErrors, Form->LastReadError},
        {Form->WriteCounter, Form->WriteErrors, Form->LastWriteError},
        [this] { return !Form->Connect->isEnabledTo(this); }, [this] { Grid->FlushChanges(); });
    view->setModel(Grid);
    view->setItemDelegate(new DataViewDelegate(
        [this](QPainter* painter, int column, int row, const QRect& rect) {
            DataViewDrawCell(painter, column, row, rect);
        },
        view));
    new ColumnBorderDrag(view);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setMinimumSectionSize(0);
    view->verticalHeader()->setMinimumSectionSize(0);
    view->verticalHeader()->setDefaultSectionSize(GridRowHeight);
    view->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    view->setShowGrid(true);
    view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A text too long for its cell is cut at the cell's edge.
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideNone);
    // Tab and Shift+Tab go on to the next or previous control; the arrow
    // keys move between cells.
    view->setTabKeyNavigation(false);
    ReadGridAsTable(view, QStringLiteral("Data"), GridHeadings::FirstRow);
    NameControlsByTheirLabels(this);
    ReturnPressesButtons(this);

    ConnectSignals();
    FormCreate();
    KeepRoomForControls();
}

// The window is never made so small that it hides a control of the left
// column or the counter strip, nor less than a few rows of the grid above
// the log. On a screen too small for that, the window fits the screen and
// the controls scroll in it (ScreenFit).
void TMainForm::KeepRoomForControls()
{
    QRect controls;
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control != Form->DataView && control != Form->CommsStatus) {
            controls |= control->geometry();
        }
    }
    const int gridAndLog = Form->DataView->y() + (LeastGridRows + 1) * GridRowHeight + 20 +
                           Form->CommsStatus->height() + EdgeRoom;
    Fit->SetNeededSize(QSize(controls.right() + 1 + EdgeRoom, std::max(controls.bottom() + 1 + EdgeRoom, gridAndLog)));
}

TMainForm::~TMainForm()
{
    for (UpdateHMI* state : {&SerialDisplayState(), &TcpDisplayState()}) {
        if (state->Target == this) {
            state->Target = nullptr;
        }
    }
}

void TMainForm::ConnectSignals()
{
    // An edit's handler runs whenever its text becomes different, from the
    // user or from code: the validation cascades rely on that.
    const std::pair<QLineEdit*, void (TMainForm::*)()> edits[] = {
        {Form->MbusSlaveAddress, &TMainForm::MbusSlaveAddressChange},
        {Form->MbusStartAddress, &TMainForm::MbusStartAddressChange},
        {Form->MbusLength, &TMainForm::MbusLengthChange},
        {Form->Timeout, &TMainForm::TimeoutChange},
        {Form->Delay, &TMainForm::DelayChange},
        {Form->TCPPort, &TMainForm::TCPPortChange},
    };
    for (const auto& [edit, handler] : edits) {
        connect(edit, &QLineEdit::textChanged, this, handler);
    }

    // A combo box's handler runs only for the user's choice or typing, never
    // when code fills or selects.
    for (QComboBox* box : findChildren<QComboBox*>()) {
        connect(box->lineEdit(), &QLineEdit::textEdited, this, [box] { SyncIndexToText(box); });
    }
    const std::pair<QComboBox*, void (TMainForm::*)()> combos[] = {
        {Form->MbusFunction, &TMainForm::MbusFunctionChange},
        {Form->DataFormat, &TMainForm::DataFormatChange},
    };
    for (const auto& [box, handler] : combos) {
        connect(box, &QComboBox::activated, this, handler);
        connect(box->lineEdit(), &QLineEdit::textEdited, this, handler);
    }

    // A check box's handler runs when its state changes, also from code.
    connect(Form->ModbusRTU, &QCheckBox::toggled, this, &TMainForm::ModbusRTUClick);
    connect(Form->ModbusTCP, &QCheckBox::toggled, this, &TMainForm::ModbusTCPClick);

    connect(Form->Connect, &QPushButton::clicked, this, &TMainForm::ConnectClick);
    connect(Form->Disconnect, &QPushButton::clicked, this, &TMainForm::DisconnectClick);
    connect(Form->WriteData, &QPushButton::clicked, this, &TMainForm::WriteDataClick);
    connect(Form->ResetRC, &QPushButton::clicked, this, &TMainForm::ResetRCClick);
    connect(Form->ResetWC, &QPushButton::clicked, this, &TMainForm::ResetWCClick);
    connect(Form->Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
    connect(Form->DataView->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { KeepColumnWidth(column, width); });
}

// Typing into a combo box leaves the item whose text it matches selected,
// or none; the typed text stays as it is.
void TMainForm::SyncIndexToText(QComboBox* box)
{
    QLineEdit* edit = box->lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const int match = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (match == box->currentIndex()) {
        return;
    }
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(match);
    if (edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(cursor);
    }
}

void TMainForm::FormCreate()
{
    QTableView* view = Form->DataView;
    LogView* log = Form->CommsStatus;
    view->resize(ClientWidth - view->x() - 10, view->height());
    log->move(log->x(), view->y() + view->height() + 20);
    log->resize(ClientWidth - log->x() - 10, ClientHeight - log->y() - 10);

    Form->COMNr->clear();
    for (int number = 1; number <= ComPortCount; ++number) {
        Form->COMNr->addItem(QStringLiteral("COM%1").arg(number));
    }
    Form->COMNr->addItems(SerialDevicePaths());
    Form->COMNr->setCurrentIndex(-1);
    Form->COMNr->setEditText(QStringLiteral("COM1"));

    Form->BaudRate->clear();
    Form->BaudRate->addItems(BaudRates);
    Form->BaudRate->setCurrentIndex(DefaultBaudRate);
    Form->Parity->clear();
    Form->Parity->addItems(Parities);
    Form->Parity->setCurrentIndex(0);
    Form->StopBits->clear();
    Form->StopBits->addItems(StopBitTexts);
    Form->StopBits->setCurrentIndex(0);
    FillRegisterFormats();

    SetupDataView();

    ResetReadCounters = false;
    ResetWriteCounters = false;

    SerialDisplayState().Target = this;
    TcpDisplayState().Target = this;
}

void TMainForm::FillRegisterFormats()
{
    Form->DataFormat->clear();
    Form->DataFormat->addItems(RegisterFormats);
    Form->DataFormat->setCurrentIndex(UnsignedFormat);
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TMainForm::FormResize()
{
    QTableView* view = Form->DataView;
    LogView* log = Form->CommsStatus;
    // Below these sizes the grid keeps its last width or height.
    constexpr int NarrowestGrid = 210;
    constexpr int LowestGridAndLog = 230;
    // The window's rectangle, or, while the controls scroll in a window
    // smaller than they need, the room they have.
    const QRect area = Fit ? Fit->ContentArea() : rect();
    const int right = area.right() + 1, bottom = area.bottom() + 1;
    if (right - view->x() >= NarrowestGrid) {
        view->resize(right - view->x() - 10, view->height());
    }
    if (bottom - log->height() - view->y() >= LowestGridAndLog) {
        view->resize(view->width(), bottom - log->height() - view->y() - 30);
    }
    log->move(log->x(), view->y() + view->height() + 20);
    log->resize(right - log->x() - 10, log->height());
}

void TMainForm::ModbusRTUClick()
{
    const bool serial = Form->ModbusRTU->isChecked();
    Form->RTUConfig->setVisible(serial);
    Form->TCPConfig->setVisible(!serial);
    Form->ModbusTCP->setChecked(!serial);
}

void TMainForm::ModbusTCPClick()
{
    const bool tcp = Form->ModbusTCP->isChecked();
    Form->RTUConfig->setVisible(!tcp);
    Form->TCPConfig->setVisible(tcp);
    Form->ModbusRTU->setChecked(!tcp);
}

void TMainForm::SetupDataView()
{
    const int base = ReferenceBase(SelectedIndex(Form->MbusFunction));
    int length = 0;
    int start = 0;
    if (!StrictInt32(FieldText(Form->MbusLength), length)) {
        Grid->Clear();
        ReportBadInteger(Form->MbusLength->text());
        return;
    }
    if (!StrictInt32(FieldText(Form->MbusStartAddress), start)) {
        Grid->Clear();
        ReportBadInteger(Form->MbusStartAddress->text());
        return;
    }

    Grid->Layout(base, static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(length));
    // Widths are set quietly: a notice per column would have the view queue
    // thousands of column repaints for the largest range, and the width
    // keeper snap each address column back in between.
    QHeaderView* header = Form->DataView->horizontalHeader();
    {
        const QSignalBlocker quiet(header);
        header->setUpdatesEnabled(false);
        header->setDefaultSectionSize(std::max(NarrowestValueColumn, ColumnWidth));
        for (int column = 0; column < Grid->columnCount(); column += 2) {
            header->resizeSection(column, AddressColumnWidth);
        }
        header->setUpdatesEnabled(true);
    }
    Form->DataView->doItemsLayout();
}

void TMainForm::DataViewDrawCell(QPainter* painter, int column, int row, const QRect& rect)
{
    if (column % 2 == 0 && row >= 1) {
        painter->save();
        painter->fillRect(rect, AddressGround);
        painter->setPen(AddressText);
        painter->drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          Grid->CellText(column, row));
        painter->restore();
    }
}

// Address columns stand at 60 px, value columns never below 30 px, however
// they were dragged.
void TMainForm::KeepColumnWidth(int column, int width)
{
    QHeaderView* header = Form->DataView->horizontalHeader();
    if (column % 2 == 0) {
        if (width != AddressColumnWidth) {
            header->resizeSection(column, AddressColumnWidth);
        }
    } else if (width < NarrowestValueColumn) {
        header->resizeSection(column, NarrowestValueColumn);
    }
}

void TMainForm::DataViewSetEditText()
{
    // The grid is for looking only.
}

bool TMainForm::CheckDigits(QLineEdit* field, const char* fallback)
{
    const std::string text = FieldText(field);
    if (text.empty()) {
        return false;
    }
    if (!IsDigits(text)) {
        ShowMessageBox(IntegerMessage);
        field->setText(QString::fromLatin1(fallback));
        return false;
    }
    return true;
}

bool TMainForm::FieldValue(QLineEdit* field, int& value)
{
    if (StrictInt32(FieldText(field), value)) {
        return true;
    }
    ReportBadInteger(field->text());
    return false;
}

void TMainForm::MbusSlaveAddressChange()
{
    if (!CheckDigits(Form->MbusSlaveAddress, "1")) {
        return;
    }
    int address = 0;
    if (!FieldValue(Form->MbusSlaveAddress, address)) {
        return;
    }
    if (address < 1 || address > 247) {
        ShowMessageBox(SlaveRangeMessage);
        Form->MbusSlaveAddress->setText(QStringLiteral("1"));
    }
}

// Start and length together must stay within the address space; when they
// do not, both go back to a small range. False when a conversion failed and
// the handler is to stop.
bool TMainForm::CheckRangeSum()
{
    int length = 0;
    int start = 0;
    if (!FieldValue(Form->MbusLength, length) || !FieldValue(Form->MbusStartAddress, start)) {
        return false;
    }
    if (static_cast<long long>(start) + length > HighestAddress) {
        ShowMessageBox(RangeSumMessage);
        // Each reset runs that field's own check before this one goes on.
        Form->MbusLength->setText(QStringLiteral("16"));
        Form->MbusStartAddress->setText(QStringLiteral("1"));
    }
    return true;
}

void TMainForm::MbusStartAddressChange()
{
    if (Form->MbusStartAddress->text().isEmpty()) {
        return;
    }
    if (CheckDigits(Form->MbusStartAddress, "1") && !CheckRangeSum()) {
        return;
    }
    SetupDataView();
}

void TMainForm::MbusLengthChange()
{
    if (Form->MbusLength->text().isEmpty()) {
        return;
    }
    if (CheckDigits(Form->MbusLength, "16") && !CheckRangeSum()) {
        return;
    }
    SetupDataView();
}

void TMainForm::TimeoutChange()
{
    CheckDigits(Form->Timeout, "1000");
}

void TMainForm::DelayChange()
{
    CheckDigits(Form->Delay, "1000");
}

void TMainForm::TCPPortChange()
{
    CheckDigits(Form->TCPPort, "502");
}

void TMainForm::MbusFunctionChange()
{
    if (IsBitFunction(SelectedIndex(Form->MbusFunction))) {
        Form->DataFormat->clear();
        Form->DataFormat->addItems(BitFormats);
        Form->DataFormat->setCurrentIndex(0);
    } else {
        FillRegisterFormats();
    }
    SetupDataView();
}

void TMainForm::DataFormatChange()
{
    ColumnWidth = FormatColumnWidth(SelectedIndex(Form->MbusFunction), SelectedIndex(Form->DataFormat));
    SetupDataView();
}

void TMainForm::SetSettingsEnabled(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{
             Form->MbusSlaveAddress, Form->MbusFunction, Form->MbusStartAddress, Form->MbusLength,
             Form->Timeout, Form->Delay, Form->ModbusRTU, Form->ModbusTCP, Form->TCPConfig,
             Form->RTUConfig, Form->DataFormat}) {
        control->setEnabled(enabled);
    }
}

void TMainForm::ConnectClick()
{
    const std::pair<const QLineEdit*, const char*> required[] = {
        {Form->MbusStartAddress, "Please insert correct Start Address"},
        {Form->MbusSlaveAddress, "Please insert correct Slave Address"},
        {Form->MbusLength, "Please insert correct Length"},
        {Form->Timeout, "Please insert correct Timeout"},
        {Form->Delay, "Please insert correct Delay"},
        {Form->TCPPort, TcpPortMessage},
    };
    for (const auto& [field, message] : required) {
        if (field->text().isEmpty()) {
            ShowMessageBox(message);
            return;
        }
    }

    if (Form->ModbusRTU->isChecked()) {
        StartSerialPoller(PollerContext{this, &CurrentWriteQueue(), &SerialDisplayState()});
    } else {
        if (!IsValidIpAddress(FieldText(Form->TCPAddress))) {
            ShowMessageBox("Please insert correct IP Address");
            return;
        }
        // The port goes to the resolver as text, which would take 70000
        // for 4464: a number outside 1..65535 is no port.
        int port = 0;
        if (!StrictInt32(FieldText(Form->TCPPort), port) || port < 1 || port > HighestPort) {
            ShowMessageBox(TcpPortMessage);
            return;
        }
        StartTcpPoller(PollerContext{this, &CurrentWriteQueue(), &TcpDisplayState()});
    }

    Form->Connect->setEnabled(false);
    Form->Disconnect->setEnabled(true);
    Form->WriteData->setEnabled(true);
    Form->Disconnect->setFocus(Qt::OtherFocusReason);
    SetSettingsEnabled(false);
    StopRequested = false;
}

void TMainForm::DisconnectClick()
{
    Form->Disconnect->setEnabled(false);
    StopRequested = true;
}

void TMainForm::RestoreControls()
{
    // The keyboard focus on a button of the run (Disconnect passes it on to
    // "Write Data To Slave" when it is pressed) goes back to Connect.
    const QWidget* focus = focusWidget();
    const bool onRunButton = focus == Form->Disconnect || focus == Form->WriteData;
    Form->Connect->setEnabled(true);
    if (onRunButton) Form->Connect->setFocus(Qt::OtherFocusReason);
    Form->Disconnect->setEnabled(false);
    Form->WriteData->setEnabled(false);
    SetSettingsEnabled(true);
}

void TMainForm::SetWriteEditor(std::function<void()> openEditor, WriteQueue* queue)
{
    OpenWriteEditor = std::move(openEditor);
    EditorQueue = queue;
}

WriteQueue& TMainForm::CurrentWriteQueue()
{
    return EditorQueue != nullptr ? *EditorQueue : OwnQueue;
}

void TMainForm::WriteDataClick()
{
    if (OpenWriteEditor) {
        OpenWriteEditor();
    }
}

void TMainForm::ResetRCClick()
{
    ResetReadCounters = true;
    Screen->ResetRead();
}

void TMainForm::ResetWCClick()
{
    ResetWriteCounters = true;
    Screen->ResetWrite();
}

// Only the user's own change of the log ("Clear log") gives it the keyboard
// focus: polls shown into it leave the focus where it is, since taking it
// away from a button or check box held down, by mouse or space bar, cancels
// that press. The log keeps its newest line in view by itself.
void TMainForm::Button1Click()
{
    Screen->ClearLog();
    Form->CommsStatus->setFocus();
}

void TMainForm::RefreshDisplay()
{
    Screen->Refresh();
}

// DisplayTarget

std::string TMainForm::LengthText()
{
    return FieldText(Form->MbusLength);
}

bool TMainForm::AllFloatsChecked()
{
    return Form->AllFloats->isChecked();
}

int TMainForm::FunctionIndex()
{
    return SelectedIndex(Form->MbusFunction);
}

int TMainForm::FormatIndex()
{
    return SelectedIndex(Form->DataFormat);
}

bool TMainForm::LoggingChecked()
{
    return Form->Logging->isChecked();
}

bool TMainForm::TakeResetReadCounters()
{
    return std::exchange(ResetReadCounters, false);
}

bool TMainForm::TakeResetWriteCounters()
{
    return std::exchange(ResetWriteCounters, false);
}

void TMainForm::SetValueCell(int column, int row, const std::string& text)
{
    // Most polls bring the values the grid shows already: only a changed
    // cell costs a new text and a repaint.
    if (EqualsAnsi(Grid->ValueText(column, row), text)) return;
    Grid->SetValue(column, row, FromAnsi(text));
    Screen->CellsChanged();
}

void TMainForm::ShowReadStatus(const std::string& count, const std::string& errors,
                               const std::string& status, bool error)
{
    Screen->ShowRead(count, errors, status, error);
}

void TMainForm::ShowWriteStatus(const std::string& count, const std::string& errors,
                                const std::string& status, bool error)
{
    Screen->ShowWrite(count, errors, status, error);
}

void TMainForm::AppendLog(const std::string& txLine, const std::string& rxLine, bool rxError)
{
    Screen->AppendLog(FromAnsi(txLine), FromAnsi(rxLine), rxError);
}

// PollerSettings

std::string TMainForm::ComPortText()
{
    return ToAnsi(Form->COMNr->currentText());
}

int TMainForm::BaudRateIndex()
{
    return SelectedIndex(Form->BaudRate);
}

int TMainForm::ParityIndex()
{
    return SelectedIndex(Form->Parity);
}

int TMainForm::StopBitsIndex()
{
    return SelectedIndex(Form->StopBits);
}

int TMainForm::FlowControlIndex()
{
    return SelectedIndex(Form->HWControl);
}

std::string TMainForm::TimeoutText()
{
    return FieldText(Form->Timeout);
}

std::string TMainForm::TcpAddressText()
{
    return FieldText(Form->TCPAddress);
}

std::string TMainForm::TcpPortText()
{
    return FieldText(Form->TCPPort);
}

std::string TMainForm::SlaveAddressText()
{
    return FieldText(Form->MbusSlaveAddress);
}

int TMainForm::ReadFunctionIndex()
{
    return SelectedIndex(Form->MbusFunction);
}

std::string TMainForm::ReadLengthText()
{
    return FieldText(Form->MbusLength);
}

std::string TMainForm::ReadStartText()
{
    return FieldText(Form->MbusStartAddress);
}

std::string TMainForm::DelayText()
{
    return FieldText(Form->Delay);
}
