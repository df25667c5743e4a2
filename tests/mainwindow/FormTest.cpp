// The main window as it comes up, its grid layouts, column widths, address
// cell painting, resizing and the least size, the panel switch and the
// event rules that the settings checks rely on.
#include <QImage>
#include <QSignalSpy>
#include <cstdio>

#include "mainwindow/ProjectInfo.h"
#include "mainwindow/MainWindowFixture.h"
#include "platform/serial/SerialPorts.h"

// Checks a main window from the outside, through its named controls, its grid cells and the report
// boxes it raises. Tests come in pairs: a _data method fills a table of rows, and its partner
// fetches one row at a time, acts on the window and compares what it reads back. Helpers inherited
// from MainWindowFixture find controls, pick list items the way a user does and set the address
// range. The tests about mouse, painting and size show the window first, since they need real
// geometry and events; the others read the widgets directly. Much of the suite sets a change made
// by the user against the same change made from code, because the two may run different handlers.
class FormTest : public QObject, public MainWindowFixture {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and, for one with a data table, before each
    // row. The tests count on the starting state being back each time: rows with function -1, for
    // example, expect the list to stand at Function 03. The _data methods run before init(), so
    // they must hold plain values and not touch Window.
    void init() { MakeWindow(); }
    void cleanup() { DropWindow(); }

    void controlStartsAsDesigned_data();
    void controlStartsAsDesigned();
    void labelsStandAtTheirPlaces();
    void windowCaptionSizeAndFlags();
    void listsAreFilledInIndexOrder_data();
    void listsAreFilledInIndexOrder();
    void comPortListHasNoSelection();

    void gridLayout_data();
    void gridLayout();
    void columnWidthsFollowTheFormat_data();
    void columnWidthsFollowTheFormat();
    void draggedColumnsSnapBack_data();
    void draggedColumnsSnapBack();
    void headerRowBorderDragsAColumn();
    void addressCellsArePaintedGrey();

    void resizeKeepsGridAndLogInPlace_data();
    void resizeKeepsGridAndLogInPlace();
    void neverHidesItsControls();

    void panelSwitch_data();
    void panelSwitch();

    void editHandlerRunsOnlyForADifferentText();
    void comboBoxFromCodeRunsNoHandler();
    void comboBoxUserChoiceRunsItsHandler();
    void comboBoxTypingRunsItsHandlerAndMatchesItems_data();
    void comboBoxTypingRunsItsHandlerAndMatchesItems();

private:
    QString ControlText(const char* name) const;
    void ShowWindow();
};

// Tries one widget kind after another until a cast succeeds, so check boxes are read through their
// QAbstractButton base. A control of another kind, such as the table view, gives a null string,
// which compares equal to the empty text its row expects.
QString FormTest::ControlText(const char* name) const
{
    QObject* control = Control<QWidget>(name);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
    if (auto* box = qobject_cast<QComboBox*>(control)) return box->currentText();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
    if (auto* panel = qobject_cast<QGroupBox*>(control)) return panel->title();
    if (auto* log = qobject_cast<LogView*>(control)) return log->Text();
    return {};
}

// Waits until the window system has really exposed the window. Mouse positions, painting and
// layout sizes read earlier than that could still be those of a window not yet laid out.
void FormTest::ShowWindow()
{
    Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
}

void FormTest::controlStartsAsDesigned_data()
{
    QTest::addColumn<QRect>("place");  // a zero size: only the top-left corner is fixed
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("checked");  // -1: not a check box
    QTest::addColumn<int>("pointSize");

    // The row name doubles as the control's object name, which is how the test finds the widget.
    // The defaults stand for the commonest control: enabled, not hidden, not a check box, 8 point.
    auto row = [](const char* name, QRect place, const char* text, bool enabled = true,
                  bool hidden = false, int checked = -1, int pointSize = 8) {
        QTest::newRow(name) << place << QString::fromUtf8(text) << enabled << hidden << checked << pointSize;
    };
    row("MbusSlaveAddress", {124, 15, 57, 24}, "1", true, false, -1, 10);
    row("MbusFunction", {10, 65, 273, 21}, "Function 03 : Holding Registers");
    row("DataFormat", {8, 108, 275, 21}, "Unsigned Integer");
    row("AllFloats", {17, 130, 217, 17}, "Show all registers for float formats", true, false, 0);
    row("MbusStartAddress", {94, 165, 57, 24}, "1", true, false, -1, 10);
    row("MbusLength", {234, 165, 49, 24}, "100", true, false, -1, 10);
    row("Timeout", {93, 198, 58, 24}, "1000", true, false, -1, 10);
    row("Delay", {135, 231, 50, 24}, "1000", true, false, -1, 10);
    row("ModbusRTU", {50, 279, 97, 17}, "ModbusRTU", true, false, 1);
    row("ModbusTCP", {163, 279, 97, 17}, "ModbusTCP", true, false, 0);
    // The two link panels share the same top-left corner, so just one may be shown at a time. At
    // the start it is this one, in step with ModbusRTU being checked.
    row("RTUConfig", {26, 302, 251, 194}, "Modbus RTU Configuration");
    row("COMNr", {44, 40, 145, 21}, "COM1");
    row("BaudRate", {44, 77, 145, 21}, "9600");
    row("Parity", {44, 117, 145, 21}, "None Parity");
    row("StopBits", {16, 157, 49, 21}, "1");
    row("HWControl", {100, 157, 123, 21}, "None");
    row("TCPConfig", {26, 302, 251, 192}, "Modbus TCP Configuration", true, true);
    row("TCPAddress", {46, 52, 137, 21}, "127.0.0.1");
    row("TCPPort", {46, 106, 137, 21}, "502");
    row("Connect", {26, 518, 97, 31}, "Connect");
    row("Disconnect", {180, 518, 97, 31}, "Disconnect", false);
    row("WriteData", {72, 555, 153, 25}, "Write Data To Slave", false);
    row("Logging", {208, 622, 110, 17}, "Enable Logging", true, false, 1);
    row("Button1", {208, 645, 110, 25}, "Clear log");
    row("ReadCounter", {421, 4, 71, 24}, "0", true, false, -1, 10);
    row("WriteCounter", {421, 26, 71, 24}, "0", true, false, -1, 10);
    row("ReadErrors", {589, 4, 71, 24}, "0", true, false, -1, 10);
    row("WriteErrors", {589, 26, 71, 24}, "0", true, false, -1, 10);
    row("LastReadError", {759, 8, 0, 0}, "None");
    row("LastWriteError", {759, 31, 0, 0}, "None");
    row("ResetRC", {1088, 2, 137, 25}, "Reset Read Counters");
    row("ResetWC", {1088, 28, 137, 25}, "Reset Write Counters");
    // FormCreate fits the grid and the log to the client area.
    row("DataView", {334, 58, 953, 526}, "");
    row("CommsStatus", {332, 604, 955, 144}, "");
}

void FormTest::controlStartsAsDesigned()
{
    QFETCH(QRect, place);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(bool, hidden);
    QFETCH(int, checked);
    QFETCH(int, pointSize);
    // The tag of the running row is the name to look up, so a misspelt row name finds no such
    // control rather than checking another one.
    const QByteArray name = QTest::currentDataTag();
    QWidget* control = Control<QWidget>(name.constData());

    // QSize counts as empty as soon as its width or height is 0 or less, so the two 0 x 0 rows
    // compare only the corner. Places are relative to the control's parent, so for a field in a
    // panel they count from the panel's corner.
    if (place.size().isEmpty()) {
        QCOMPARE(control->pos(), place.topLeft());
    } else {
        QCOMPARE(control->geometry(), place);
    }
    QCOMPARE(ControlText(name.constData()), text);
    QCOMPARE(control->isEnabled(), enabled);
    // isHidden() reads the control's own flag, while isVisible() would also be false for a control
    // whose parent is not shown. A field in the hidden TCP panel therefore still expects false
    // here.
    QCOMPARE(control->isHidden(), hidden);
    // The -1 must be ruled out before the cast, since the cast gives null for anything that is not
    // a check box.
    if (checked >= 0) {
        QCOMPARE(qobject_cast<QCheckBox*>(control)->isChecked(), checked == 1);
    }
    QCOMPARE(control->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(control->font().pointSize(), pointSize);
    QVERIFY(control->font().bold());
}

void FormTest::labelsStandAtTheirPlaces()
{
    struct Expected {
        const char* Parent;
        const char* Text;
        QPoint Place;
    };
    // Texts are compared exactly, so the trailing space in "Timeout " counts. "ms" stands twice in
    // the main form, which is why a label is identified by text and place together.
    const Expected labels[] = {
        {"MainForm", "Slave Address", {40, 20}},      {"MainForm", "Function:", {12, 49}},
        {"MainForm", "Data Format:", {11, 91}},       {"MainForm", "Start address", {10, 170}},
        {"MainForm", "Length", {188, 170}},           {"MainForm", "Timeout ", {10, 203}},
        {"MainForm", "ms", {156, 203}},               {"MainForm", "Delay between polls", {8, 236}},
        {"MainForm", "ms", {191, 236}},               {"MainForm", "Read Counter", {336, 9}},
        {"MainForm", "Write Counter", {336, 31}},     {"MainForm", "Read Errors", {504, 8}},
        {"MainForm", "Write Errors", {504, 31}},      {"MainForm", "Read Error:", {680, 8}},
        {"MainForm", "Write Error:", {680, 31}},      {"RTUConfig", "Serial Port Nr:", {16, 24}},
        {"RTUConfig", "Baud Rate:", {14, 61}},        {"RTUConfig", "Parity:", {16, 100}},
        {"RTUConfig", "Stop Bits:", {15, 140}},       {"RTUConfig", "Hardware Flow Control:", {95, 141}},
        {"TCPConfig", "TCP Address:", {19, 33}},      {"TCPConfig", "Port Nr:", {19, 87}},
    };
    for (const Expected& expected : labels) {
        const QString where = QString("%1 at %2,%3 in %4")
                                  .arg(expected.Text)
                                  .arg(expected.Place.x())
                                  .arg(expected.Place.y())
                                  .arg(expected.Parent);
        // The form itself is the window and is taken directly; the panels are looked up by name.
        QWidget* parent = QByteArray(expected.Parent) == "MainForm" ? Window.get()
                                                                    : Control<QWidget>(expected.Parent);
        bool found = false;
        // Only direct children are searched. A recursive search from the main form would also
        // return the labels inside the panels, whose positions are measured from another corner.
        for (QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (label->text() == QString::fromLatin1(expected.Text) && label->pos() == expected.Place) {
                found = true;
                QVERIFY2(label->font().bold() && label->font().pointSize() == 8, qPrintable(where));
                QVERIFY2(label->width() > 0, qPrintable(where));
            }
        }
        QVERIFY2(found, qPrintable(where));
    }
}

// The width of 120 belongs to a window in which no format has been picked yet. Picking one changes
// it, even when it is the format already selected, as columnWidthsFollowTheFormat() shows.
void FormTest::windowCaptionSizeAndFlags()
{
    QCOMPARE(Window->windowTitle(),
             "Quorvane" + QString(146, ' ') + QString::fromLatin1(ProjectWebAddress));
    QCOMPARE(Window->size(), QSize(1297, 758));
    QCOMPARE(Window->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(Window->font().pointSize(), 8);
    QVERIFY(!Window->TakeResetReadCounters());
    QVERIFY(!Window->TakeResetWriteCounters());
    QCOMPARE(Window->DefaultColumnWidth(), 120);
    const QColor green(0, 128, 0);
    QCOMPARE(Control<QLabel>("LastReadError")->palette().color(QPalette::WindowText), green);
    QCOMPARE(Control<QLabel>("LastWriteError")->palette().color(QPalette::WindowText), green);
    QCOMPARE(Log()->Text(), QString());
    // The log is for reading: typing into it changes nothing.
    QTest::keyClicks(Log(), "abc");
    QTest::keyClick(Log(), Qt::Key_Return);
    QCOMPARE(Log()->Text(), QString());
}

void FormTest::listsAreFilledInIndexOrder_data()
{
    // Order matters as much as content, because other tests and the window's own FunctionIndex()
    // work by position: index 2 is Function 03, and format index 4 is Binary.
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("selected");
    QTest::newRow("MbusFunction") << QStringList{"Function 01 : Coils", "Function 02 : Inputs",
                                                  "Function 03 : Holding Registers",
                                                  "Function 04 : Input Registers"}
                                  << 2;
    QTest::newRow("DataFormat") << QStringList{"Signed Integer", "Unsigned Integer", "HEX", "ASCII",
                                                "Binary", "Float", "Float Swapped"}
                                << 1;
    QTest::newRow("BaudRate") << QStringList{"300", "600", "1200", "2400", "4800", "9600", "14400",
                                              "19200", "38400", "57600", "115200", "128000", "256000"}
                              << 5;
    QTest::newRow("Parity") << QStringList{"None Parity", "Odd Parity", "Even Parity"} << 0;
    QTest::newRow("StopBits") << QStringList{"1", "1.5", "2"} << 0;
    QTest::newRow("HWControl") << QStringList{"None", "RTS/CTS", "DSR/DTR"} << 0;
}

void FormTest::listsAreFilledInIndexOrder()
{
    QFETCH(QStringList, items);
    QFETCH(int, selected);
    QComboBox* box = Combo(QTest::currentDataTag());
    QStringList actual;
    for (int i = 0; i < box->count(); ++i) {
        actual << box->itemText(i);
    }
    QCOMPARE(actual, items);
    QCOMPARE(box->currentIndex(), selected);
    QVERIFY(box->isEditable());
}

// The edit field reads COM1 although no item is selected. Code that needs the port must therefore
// go by the text, as ComPortText() does, and not by the index, which is -1 here.
void FormTest::comPortListHasNoSelection()
{
    QComboBox* box = Combo("COMNr");
    QVERIFY(box->count() >= 255);
    for (int i = 0; i < 255; ++i) {
        QCOMPARE(box->itemText(i), QString("COM%1").arg(i + 1));
    }
    // Then the serial devices this machine has.
    QStringList present;
    // The devices are listed again here and compared with those the window found when it filled
    // its list, in the same order. The set of devices must stay the same between the two moments.
    for (const std::string& device : SerialDevicesPresent()) present << QString::fromStdString(device);
    QStringList after;
    for (int i = 255; i < box->count(); ++i) after << box->itemText(i);
    QCOMPARE(after, present);
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(box->currentText(), QStringLiteral("COM1"));
    QCOMPARE(Window->ComPortText(), std::string("COM1"));
}

// A column pair holds 25 items below its header row. Column c, row r shows the start address plus
// (c / 2) * 25 + r - 1, behind a digit for the function: 0 coils, 1 inputs, 4 holding registers, 3
// input registers. With start 1, column 6, row 25 gives 1 + 75 + 24 = 100, shown as 400100. A part
// left empty after the second colon means the cell must be blank.
void FormTest::gridLayout_data()
{
    QTest::addColumn<int>("function");  // -1: leave as is
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("length");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("cells");  // "column:row:text"

    QTest::newRow("defaults: four pairs 400001..400100")
        << -1 << "1" << "100" << 8
        << QStringList{"0:0:Address", "1:0:Value", "0:1:400001", "0:25:400025", "2:1:400026",
                       "6:0:Address", "7:0:Value", "6:25:400100", "1:1:", "7:25:"};
    QTest::newRow("length 25: one full pair")
        << -1 << "1" << "25" << 2 << QStringList{"0:1:400001", "0:25:400025", "1:0:Value"};
    QTest::newRow("length 26: second pair holds one item")
        << -1 << "1" << "26" << 4
        << QStringList{"0:25:400025", "2:0:Address", "3:0:Value", "2:1:400026", "2:2:", "2:25:"};
    // With nothing to show, one pair remains, so the grid does not drop below two columns.
    QTest::newRow("length 0: headers only")
        << -1 << "1" << "0" << 2 << QStringList{"0:0:Address", "1:0:Value", "0:1:", "1:1:"};
    QTest::newRow("coils from 0 read 000000")
        << 0 << "0" << "3" << 2 << QStringList{"0:1:000000", "0:2:000001", "0:3:000002", "0:4:"};
    QTest::newRow("coils near the top: 065530..065534")
        << 0 << "65530" << "5" << 2 << QStringList{"0:1:065530", "0:5:065534", "0:6:"};
    QTest::newRow("inputs") << 1 << "1" << "2" << 2 << QStringList{"0:1:100001", "0:2:100002"};
    QTest::newRow("input registers") << 3 << "1" << "2" << 2 << QStringList{"0:1:300001"};
    // 535 items need 22 pairs, since 21 pairs hold only 525, and that makes 44 columns. The last
    // pair starts at 65000 + 525 = 65525, and its tenth row is 65534.
    QTest::newRow("holding registers near the top")
        << 2 << "65000" << "535" << 44 << QStringList{"0:1:465000", "42:10:465534", "42:11:"};
    // 65535 / 25 is 2621.4, so 2622 pairs and 5244 columns. The 2621 full pairs cover 65525 items,
    // which leaves ten for the last pair, 465525 to 465534, and a blank row 11.
    QTest::newRow("largest range: 2622 pairs")
        << -1 << "0" << "65535" << 5244
        << QStringList{"0:1:400000", "5242:0:Address", "5243:0:Value", "5242:1:465525",
                       "5242:10:465534", "5242:11:"};
}

void FormTest::gridLayout()
{
    QFETCH(int, function);
    QFETCH(QString, start);
    QFETCH(QString, length);
    QFETCH(int, columns);
    QFETCH(QStringList, cells);

    // The function is chosen before the range, so the cells read below reflect both.
    if (function >= 0) {
        Choose(Combo("MbusFunction"), function);
    }
    SetRange(start, length);
    // The range must be accepted without a report. Otherwise the cells would be compared after a
    // refused input, and the joined box texts tell which one it was.
    QVERIFY2(Boxes->Empty(), qPrintable(BoxLines(*Boxes).join('\n')));
    QCOMPARE(GridColumns(), columns);
    // One header row plus 25 item rows, whatever the length.
    QCOMPARE(Grid()->model()->rowCount(), 26);
    for (const QString& cell : cells) {
        // split() keeps empty parts, so "2:2:" still yields three and parts[2] is an empty string.
        // Cell() takes the column first, unlike the model's index(), which takes the row first.
        const QStringList parts = cell.split(':');
        QVERIFY2(Cell(parts[0].toInt(), parts[1].toInt()) == parts[2],
                 qPrintable(cell + " but reads " + Cell(parts[0].toInt(), parts[1].toInt())));
    }
    // Every pair carries its headers.
    for (int column = 0; column < columns; column += 2) {
        QCOMPARE(Cell(column, 0), QStringLiteral("Address"));
        QCOMPARE(Cell(column + 1, 0), QStringLiteral("Value"));
    }
}

void FormTest::columnWidthsFollowTheFormat_data()
{
    QTest::addColumn<int>("function");  // -1: leave as is
    QTest::addColumn<int>("format");    // picked by the user after the function
    QTest::addColumn<int>("valueWidth");
    QTest::newRow("Signed Integer") << -1 << 0 << 60;
    QTest::newRow("Unsigned Integer") << -1 << 1 << 60;
    QTest::newRow("HEX") << -1 << 2 << 60;
    QTest::newRow("ASCII") << -1 << 3 << 60;
    QTest::newRow("Binary") << -1 << 4 << 160;
    QTest::newRow("Float") << -1 << 5 << 120;
    QTest::newRow("Float Swapped") << -1 << 6 << 120;
    // Once coils are chosen, Binary is the only format left in the list, so its index is 0 here
    // and not 4.
    QTest::newRow("coils, Binary") << 0 << 0 << 160;
    QTest::newRow("input registers, Float") << 3 << 5 << 120;
}

void FormTest::columnWidthsFollowTheFormat()
{
    QFETCH(int, function);
    QFETCH(int, format);
    QFETCH(int, valueWidth);
    if (function >= 0) {
        Choose(Combo("MbusFunction"), function);
    }
    // The Unsigned Integer row picks the item that is already selected, and the width must still
    // go from 120 to 60. The handler has to run on each choice by the user, not only on a change
    // of index.
    Choose(Combo("DataFormat"), format);
    QCOMPARE(Window->DefaultColumnWidth(), valueWidth);
    const QHeaderView* header = Grid()->horizontalHeader();
    for (int column = 0; column < GridColumns(); ++column) {
        QCOMPARE(header->sectionSize(column), column % 2 == 0 ? 60 : valueWidth);
    }
    // A later function change keeps the width the format set.
    Choose(Combo("MbusFunction"), function == 0 ? 2 : 0);
    QCOMPARE(header->sectionSize(1), valueWidth);
}

// Even columns hold addresses and return to 60 from either side. Odd columns hold values and keep
// the dragged width down to a floor of 30, so 200 stays 200 while 12 and 0 both become 30.
void FormTest::draggedColumnsSnapBack_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("dragged");
    QTest::addColumn<int>("kept");
    QTest::newRow("address wider") << 2 << 100 << 60;
    QTest::newRow("address narrower") << 0 << 10 << 60;
    QTest::newRow("value wider") << 1 << 200 << 200;
    QTest::newRow("value to 30") << 3 << 30 << 30;
    QTest::newRow("value below 30") << 5 << 12 << 30;
    QTest::newRow("value to nothing") << 7 << 0 << 30;
}

void FormTest::draggedColumnsSnapBack()
{
    QFETCH(int, column);
    QFETCH(int, dragged);
    QFETCH(int, kept);
    QHeaderView* header = Grid()->horizontalHeader();
    // Resizing the section from code stands in for the drag. The width is read straight
    // afterwards, so the correction has to happen while the resize is being signalled and not in a
    // later event.
    header->resizeSection(column, dragged);
    QCOMPARE(header->sectionSize(column), kept);
}

// The Address and Value captions are cells in row 0 of the model, so the drag has to be handled in
// the grid's viewport rather than by a QHeaderView.
void FormTest::headerRowBorderDragsAColumn()
{
    ShowWindow();
    QTableView* grid = Grid();
    QWidget* viewport = grid->viewport();
    const QRect value = grid->visualRect(grid->model()->index(0, 1));
    // right() of a QRect is the last pixel still inside it, so the press lands within the Value
    // cell at its edge.
    const QPoint border(value.right(), value.center().y());
    QTest::mousePress(viewport, Qt::LeftButton, {}, border);
    QTest::mouseMove(viewport, border + QPoint(40, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, border + QPoint(40, 0));
    // The column starts at 120 and the mouse moves 40 to the right, so about 160 is expected. The
    // two pixels of slack cover where exactly on the border the grip was taken.
    QVERIFY(qAbs(grid->horizontalHeader()->sectionSize(1) - (120 + 40)) <= 2);

    // A drag in an item row selects instead of sizing.
    const QRect item = grid->visualRect(grid->model()->index(3, 1));
    const QPoint inside(item.right(), item.center().y());
    QTest::mousePress(viewport, Qt::LeftButton, {}, inside);
    QTest::mouseMove(viewport, inside + QPoint(30, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, inside + QPoint(30, 0));
    QVERIFY(qAbs(grid->horizontalHeader()->sectionSize(1) - (120 + 40)) <= 2);
}

void FormTest::addressCellsArePaintedGrey()
{
    ShowWindow();
    QTableView* grid = Grid();
    const QImage image = grid->viewport()->grab().toImage();
    const QRect address = grid->visualRect(grid->model()->index(1, 0));
    const QRect value = grid->visualRect(grid->model()->index(1, 1));
    // visualRect() counts logical pixels, while the grabbed image has device pixels. On a screen
    // with a ratio of 2, the point (10, 20) is found at (20, 40) in the image.
    const qreal scale = image.devicePixelRatio();
    auto pixel = [&](QPoint p) { return image.pixelColor((QPointF(p) * scale).toPoint()).rgb(); };

    // The empty right-hand end of the cell shows the ground, not the base.
    QCOMPARE(pixel(address.bottomRight() - QPoint(2, 2)), QColor(0xF5, 0xF5, 0xF5).rgb());
    QVERIFY(pixel(value.bottomRight() - QPoint(2, 2)) != QColor(0xF5, 0xF5, 0xF5).rgb());

    // The text is drawn in dim grey: its darkest pixels are that grey.
    int darkest = 255;
    for (int y = address.top(); y < address.bottom(); ++y) {
        for (int x = address.left(); x < address.right(); ++x) {
            darkest = std::min(darkest, qGray(pixel({x, y})));
        }
    }
    QVERIFY2(qAbs(darkest - qGray(QColor(0x69, 0x69, 0x69).rgb())) <= 8, qPrintable(QString::number(darkest)));
}

void FormTest::resizeKeepsGridAndLogInPlace_data()
{
    QTest::addColumn<QList<QSize>>("sizes");  // applied in turn
    QTest::addColumn<QSize>("size");          // the window's size then
    QTest::addColumn<QRect>("grid");
    QTest::addColumn<QRect>("log");
    // The grid is the window less 344 in width and 232 in height; the log is 342 narrower than the
    // window, starts 154 above its bottom edge and keeps its height of 144. For 1500 x 900 that
    // gives a grid of 1156 x 668 and a log 1158 wide at 746.
    QTest::newRow("designed size") << QList<QSize>{{1297, 758}} << QSize(1297, 758) << QRect(334, 58, 953, 526)
                                   << QRect(332, 604, 955, 144);
    QTest::newRow("larger") << QList<QSize>{{1500, 900}} << QSize(1500, 900) << QRect(334, 58, 1156, 668)
                            << QRect(332, 746, 1158, 144);
    // On a screen with room the window keeps the size its controls need.
    QTest::newRow("smaller keeps the controls' room")
        << QList<QSize>{{1297, 758}, {1000, 400}} << QSize(1235, 680) << QRect(334, 58, 891, 448)
        << QRect(332, 526, 893, 144);
}

void FormTest::resizeKeepsGridAndLogInPlace()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(QSize, size);
    QFETCH(QRect, grid);
    QFETCH(QRect, log);
    ShowWindow();
    for (const QSize& next : sizes) {
        Window->resize(next);
        // A window system may apply a resize later, so the size is polled. A request below the
        // minimum is raised in each direction on its own: 1000 x 400 against a minimum of 1235 x
        // 680 ends as 1235 x 680.
        QTRY_COMPARE(Window->size(), next.expandedTo(Window->minimumSize()));
    }
    QCOMPARE(Window->size(), size);
    QCOMPARE(Grid()->geometry(), grid);
    QCOMPARE(Log()->geometry(), log);
}

// Made as small as 400 x 300, the window keeps the room its controls need:
// every button, check box, edit box, list, label and panel lies inside it,
// with either link's panel shown, and the grid keeps a few rows above the
// log, which stays whole.
void FormTest::neverHidesItsControls()
{
    ShowWindow();
    Window->resize(400, 300);
    // Waits for the resize to take effect; reading the size at once could still give the starting
    // one.
    QTRY_VERIFY(Window->size() != QSize(1297, 758));
    const QSize size = Window->size();
    std::printf("made 400 x 300, the window is %d x %d\n", size.width(), size.height());
    QCOMPARE(size, Window->minimumSize());
    QVERIFY2(size.width() < 1297 && size.height() < 758, qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));
    for (const char* link : {"ModbusRTU", "ModbusTCP"}) {
        Check(link)->setChecked(true);
        QStringList outside;
        int controls = 0;
        for (QWidget* control : Window->findChildren<QWidget*>()) {
            // The line edit inside an editable combo box is left out, since the box itself is
            // already checked.
            const bool kind = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                              qobject_cast<QLabel*>(control) || qobject_cast<QGroupBox*>(control) ||
                              (qobject_cast<QLineEdit*>(control) && !qobject_cast<QComboBox*>(control->parent()));
            // isVisibleTo() skips what lies in the panel that is switched off, so each pass of the
            // outer loop checks the shared controls plus one panel.
            if (!kind || !control->isVisibleTo(Window.get())) continue;
            ++controls;
            // A control in a panel has coordinates relative to that panel, so its corner is mapped
            // to the window before the two rectangles are compared.
            const QRect place(control->mapTo(Window.get(), QPoint(0, 0)), control->size());
            if (!Window->rect().contains(place)) {
                outside << QString("%1 at %2, %3, %4 x %5")
                               .arg(control->objectName())
                               .arg(place.x())
                               .arg(place.y())
                               .arg(place.width())
                               .arg(place.height());
            }
        }
        QVERIFY2(outside.isEmpty(), qPrintable(QString("%1 x %2: ").arg(size.width()).arg(size.height()) + outside.join("; ")));
        // Without a lower bound, a search that matched nothing would leave the list of misplaced
        // controls empty and pass.
        QVERIFY(controls >= 40);
    }
    QVERIFY(Window->rect().contains(Log()->geometry()));
    QVERIFY(Window->rect().contains(Grid()->geometry()));
    QVERIFY(Grid()->height() >= 5 * Grid()->verticalHeader()->defaultSectionSize());
}

void FormTest::panelSwitch_data()
{
    QTest::addColumn<QStringList>("actions");  // "click X" by the user, "set X on/off" from code
    QTest::addColumn<bool>("serial");          // ModbusRTU checked, its panel shown
    QTest::newRow("clicking the checked RTU box selects TCP") << QStringList{"click ModbusRTU"} << false;
    QTest::newRow("clicking TCP selects TCP") << QStringList{"click ModbusTCP"} << false;
    QTest::newRow("clicking TCP twice goes back") << QStringList{"click ModbusTCP", "click ModbusTCP"} << true;
    QTest::newRow("TCP then RTU") << QStringList{"click ModbusTCP", "click ModbusRTU"} << true;
    QTest::newRow("code checks TCP") << QStringList{"set ModbusTCP on"} << false;
    QTest::newRow("code unchecks RTU") << QStringList{"set ModbusRTU off"} << false;
    QTest::newRow("code sets the same state") << QStringList{"set ModbusRTU on"} << true;
}

// The two boxes act as one switch: when one changes, the other must take the opposite state and
// the panels follow. A click toggles its box, so clicking the checked RTU box turns it off and TCP
// on, and a second click on TCP brings RTU back. Only the state after the last action is compared.
void FormTest::panelSwitch()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, serial);
    for (const QString& action : actions) {
        const QStringList words = action.split(' ');
        QCheckBox* box = Check(qPrintable(words[1]));
        if (words[0] == "click") {
            box->click();
        } else {
            // Unlike the choice lists, a check box reacts to a change made from code as well.
            // Setting the state it already has emits no toggled signal, so nothing switches.
            box->setChecked(words[2] == "on");
        }
    }
    QCOMPARE(Check("ModbusRTU")->isChecked(), serial);
    QCOMPARE(Check("ModbusTCP")->isChecked(), !serial);
    QCOMPARE(Control<QWidget>("RTUConfig")->isHidden(), !serial);
    QCOMPARE(Control<QWidget>("TCPConfig")->isHidden(), serial);
}

// An edit box runs its handler for text set from code too, as long as the text differs from what
// is there.
void FormTest::editHandlerRunsOnlyForADifferentText()
{
    // A value too large to convert stays in the field with its report, so
    // the handler's every run is seen.
    QLineEdit* slave = Edit("MbusSlaveAddress");
    slave->setText("99999999999");
    QCOMPARE(Boxes->Texts(), std::vector<std::string>{"'99999999999' is not a valid integer value"});
    // The same text again is no change, so the count of reports stays at one.
    slave->setText("99999999999");
    QCOMPARE(Boxes->Texts().size(), std::size_t(1));
    // Zero converts but lies outside 1 to 247, so the report is a different one and the field is
    // put back to 1 instead of keeping the input.
    slave->setText("0");
    QCOMPARE(Boxes->Texts().back(), std::string("Please insert correct Slave Address (1-247)"));
    QCOMPARE(slave->text(), QStringLiteral("1"));
}

// A user's choice of coils would shrink the format list to one item and turn the first address
// into 000001; set from code, both stay as they were. Code that changes a list and wants the
// effect has to bring it about itself.
void FormTest::comboBoxFromCodeRunsNoHandler()
{
    QComboBox* function = Combo("MbusFunction");
    QComboBox* format = Combo("DataFormat");
    function->setCurrentIndex(0);
    QCOMPARE(format->count(), 7);
    QCOMPARE(Cell(0, 1), QStringLiteral("400001"));
    format->setCurrentIndex(4);
    QCOMPARE(Window->DefaultColumnWidth(), 120);
    format->clear();
    // Adding an item to an emptied combo box makes it the current one, which signals an index
    // change. The width staying at 120, not Binary's 160, shows that this signal does not reach
    // the handler.
    format->addItem("Binary");
    function->setEditText("Function 02 : Inputs");
    QCOMPARE(Window->DefaultColumnWidth(), 120);
    QCOMPARE(format->count(), 1);
    QVERIFY(Boxes->Empty());
}

void FormTest::comboBoxUserChoiceRunsItsHandler()
{
    Choose(Combo("DataFormat"), 4);
    QCOMPARE(Window->DefaultColumnWidth(), 160);

    // Choosing coils leaves Binary as the only format and already selected. Going back to holding
    // registers below refills all seven and selects Unsigned Integer, not the Binary picked
    // before.
    Choose(Combo("MbusFunction"), 0);
    QComboBox* format = Combo("DataFormat");
    QCOMPARE(format->count(), 1);
    QCOMPARE(format->itemText(0), QStringLiteral("Binary"));
    QCOMPARE(format->currentIndex(), 0);
    QCOMPARE(Cell(0, 1), QStringLiteral("000001"));
    QCOMPARE(Window->DefaultColumnWidth(), 160);

    Choose(Combo("MbusFunction"), 2);
    QCOMPARE(format->count(), 7);
    QCOMPARE(format->currentText(), QStringLiteral("Unsigned Integer"));
    QCOMPARE(Cell(0, 1), QStringLiteral("400001"));
}

void FormTest::comboBoxTypingRunsItsHandlerAndMatchesItems_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("formats");
    QTest::addColumn<QString>("firstAddress");
    // Text that matches no item gives index -1. The address is then the bare number, 1, without
    // function digit or leading zeros, and the full list of seven formats stays available.
    QTest::newRow("no item: base 0") << "x" << -1 << 7 << "1";
    // Typing an item's whole text has to work like choosing it: index 1, the format list cut to
    // one, and addresses from 100001.
    QTest::newRow("an item's text selects it") << "Function 02 : Inputs" << 1 << 1 << "100001";
}

void FormTest::comboBoxTypingRunsItsHandlerAndMatchesItems()
{
    QFETCH(QString, typed);
    QFETCH(int, index);
    QFETCH(int, formats);
    QFETCH(QString, firstAddress);
    QComboBox* function = Combo("MbusFunction");
    // The field starts with the selected item's text and key clicks insert into it, so it is
    // emptied first.
    function->lineEdit()->clear();
    QTest::keyClicks(function->lineEdit(), typed);
    QCOMPARE(function->currentText(), typed);
    QCOMPARE(function->currentIndex(), index);
    QCOMPARE(Window->FunctionIndex(), index);
    QCOMPARE(Combo("DataFormat")->count(), formats);
    QCOMPARE(Cell(0, 1), firstAddress);
    // Typed text may select an item but must not be added to the list as a new one.
    QCOMPARE(function->count(), 4);
}

// Supplies main() with the application object that widgets need and runs the private slots as
// tests. The moc output is included below because the Q_OBJECT class is defined in a source file,
// not in a header.
QTEST_MAIN(FormTest)
#include "FormTest.moc"
