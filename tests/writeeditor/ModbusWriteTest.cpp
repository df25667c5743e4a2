// The write editor window driven as the user drives it: lists chosen,
// edits typed, keys into the in-place editor, clicks on cells and on
// "Send Data".
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "support/MessageBoxRecorder.h"
#include "writeeditor/ModbusWrite.h"
#include "writeeditor/WriteValues.h"

namespace {
// Both constants are positions in the window's lists, not protocol numbers: entry 3 of the
// function list is Function 16, and entry 1 of the format list is the unsigned integer format.
constexpr int F16 = 3;
constexpr int Unsigned = 1;

// The thousands gap is a no-break space (U+00A0), and the texts are compared exactly, so an
// ordinary space here would fail the range rows. The escape takes four hex digits, which leaves
// "535" as plain text.
const QString RangeMessage = QStringLiteral("Start Address + Length > 65\u00A0535");
const QString IntegerMessage = QStringLiteral("Please insert correct integer value");

// Turns recorded std::string texts, read as UTF-8, into a QStringList, so that one QCOMPARE checks
// their number, order and wording together.
QStringList ToQt(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const std::string& text : texts) {
        list << QString::fromStdString(text);
    }
    return list;
}

// Reads the entries in list order, so a comparison also fails when the right entries stand in the
// wrong order.
QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

// The length is passed explicitly because the request fields contain zero bytes, at which a C
// string would end. The caller must keep count within the array it passes; the bytes are copied
// out.
QByteArray Bytes(const std::uint8_t* data, int count)
{
    return QByteArray(reinterpret_cast<const char*>(data), count);
}

// A preset step: "L" sets the length, "S" the start address, "F" chooses
// a function, "D" a format; e.g. "F2", "L300", "D5".
using Steps = QStringList;
}  // namespace

// Each test slot runs against its own form and message recorder, made in init() and dropped in
// cleanup(). Controls are found by object name and driven through signals, key and mouse events.
// Results are read back from the grid, the recorded messages and the form's Queue. A slot ending
// in _data fills the table for the slot of the same name, which then runs once per row.
class ModbusWriteTest : public QObject {
    Q_OBJECT

private:
    // Made after the recorder and destroyed before it, so a message raised while the form is built
    // or torn down still meets the recorder.
    std::unique_ptr<TForm1> Form;
    // One test releases this early to install a handler of its own, so it may already be null when
    // cleanup() runs.
    std::unique_ptr<MessageBoxRecorder> Boxes;

    // These accessors search by type and object name on every call and return null if either
    // differs. Their callers use the result unchecked, so renaming a control in the form means
    // renaming it here as well.
    QComboBox* Functions() { return Form->findChild<QComboBox*>("WriteModbusFunction"); }
    QComboBox* Formats() { return Form->findChild<QComboBox*>("DataFormat"); }
    QLineEdit* Length() { return Form->findChild<QLineEdit*>("WriteLength"); }
    QLineEdit* Start() { return Form->findChild<QLineEdit*>("WriteStartAddress"); }
    QTableWidget* Grid() { return Form->findChild<QTableWidget*>("ModbusWriteData"); }
    QPushButton* SendButton() { return Form->findChild<QPushButton*>("ModbusWrite"); }

    // The user's choice in a list: the only way its handler runs.
    static void Choose(QComboBox* combo, int index)
    {
        // Qt emits activated() for a user's choice but not for setCurrentIndex(), hence the
        // explicit emit. The index is set first so that the handler finds the new entry current.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // Runs the steps in order, and the order matters: "L300" is accepted after "F2" but exceeds
    // the register limit under Function 16. What follows the letter is the value, so "L" alone
    // empties the length and "S-3" types "-3".
    void Apply(const Steps& steps)
    {
        for (const QString& step : steps) {
            const QString value = step.mid(1);
            switch (step.at(0).toLatin1()) {
            case 'F': Choose(Functions(), value.toInt()); break;
            case 'D': Choose(Formats(), value.toInt()); break;
            // setText() works on a disabled edit too, and it signals a change only if the text
            // differs. A step that repeats the present text therefore triggers no check.
            case 'L': Length()->setText(value); break;
            case 'S': Start()->setText(value); break;
            // QFAIL returns from Apply() alone: the test is marked as failed, but the calling slot
            // carries on with its next statement.
            default: QFAIL(qPrintable("unknown step " + step));
            }
        }
    }

    // The form's coordinates are column first, then row, with row 0 as the header. Values
    // therefore run from row 1 to RowCount() - 1, and a grid of length 0 gives an empty list.
    QStringList ValueColumn()
    {
        QStringList values;
        for (int row = 1; row < Form->RowCount(); ++row) {
            values << Form->CellText(1, row);
        }
        return values;
    }

    // Opens the in-place editor on a value cell as a click would.
    QLineEdit* EditCell(int row)
    {
        QTableWidget* grid = Grid();
        // The form counts the header as row 0 while the table's model does not, so form row 1 is
        // model row 0. Here the model takes the row first and the column second.
        const QModelIndex index = grid->model()->index(row - 1, 1);
        // From no current cell, so that the click moves the cursor there.
        grid->setCurrentIndex(QModelIndex());
        // visualRect() and the click both use viewport coordinates. The cell has to be scrolled
        // into view, or the click would miss it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        // indexWidget() returns the open editor of the cell. The result is null if the click
        // opened none, so callers verify it before typing.
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(index));
        return editor;
    }

    // A real click on the button, so the request passes through the same handler and checks as the
    // user's. It does not run the event loop afterwards, which lets a test look at the state
    // before any pending check.
    void Send() { QTest::mouseClick(SendButton(), Qt::LeftButton); }

private slots:
    void initTestCase()
    {
        // failedConversions() expects this name as the title of the conversion messages.
        QApplication::setApplicationName("Windows Quorvane");
        // A static setting, made once before the first form exists and valid for every form the
        // tests create.
        TForm1::SetSetupWriteGridPause(0);
    }

    void init()
    {
        // The counter is global and outlives the form. Starting at 0 makes the first request of
        // every test carry number 1, whatever tests ran before.
        WriteTransactionCounter = 0;
        // Set up before the form, so that a message raised during construction would be recorded;
        // initialState() checks that there is none.
        Boxes = std::make_unique<MessageBoxRecorder>();
        Form = std::make_unique<TForm1>();
        Form->show();
        // Clicks, grabs and cell positions need a window that is really on screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    }

    void cleanup()
    {
        // The form goes first, while the recorder is still in place. QtTest calls this after a
        // failed test as well.
        Form.reset();
        Boxes.reset();
    }

    void initialState()
    {
        QCOMPARE(Form->windowTitle(), QStringLiteral("Modbus Write"));
        QCOMPARE(Form->size(), QSize(400, 619));
        QCOMPARE(Form->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(Form->font().pointSize(), 8);
        // The names are compared twice: with the shared table, to show the list is filled from it,
        // and below with literal texts, so that a changed table entry is noticed too.
        QCOMPARE(Items(Functions()), ToQt({WriteFunctionNames[0], WriteFunctionNames[1],
                                           WriteFunctionNames[2], WriteFunctionNames[3]}));
        QCOMPARE(Items(Functions()), QStringList({"Function 05: Force Single Coil",
                                                  "Function 06: Preset Single Register",
                                                  "Function 15: Force Multiple Coils",
                                                  "Function 16: Force Multiple Registers"}));
        QCOMPARE(Functions()->currentIndex(), F16);
        QCOMPARE(Items(Formats()),
                 QStringList({"Signed Integer (16 bit)", "Unsigned Integer(16 bit)",
                              "HEX (16 bit)", "ASCII (2 chars)", "Binary (16 bit)",
                              "Float (32 bit)", "Float Swapped (32 bit)"}));
        QCOMPARE(Formats()->currentIndex(), Unsigned);
        QCOMPARE(Length()->text(), QStringLiteral("16"));
        QVERIFY(Length()->isEnabled());
        QCOMPARE(Start()->text(), QStringLiteral("1"));
        QCOMPARE(Form->findChild<QLabel*>("Label1")->text(), QStringLiteral("Length:"));
        QCOMPARE(Form->findChild<QLabel*>("Label2")->text(), QStringLiteral("Start Address:"));
        QCOMPARE(SendButton()->text(), QStringLiteral("Send Data"));

        // One header row plus the 16 rows of the default length.
        QCOMPARE(Form->RowCount(), 17);
        QCOMPARE(Form->CellText(0, 0), QStringLiteral("Address"));
        QCOMPARE(Form->CellText(1, 0), QStringLiteral("Value"));
        QCOMPARE(Form->CellText(0, 1), QStringLiteral("400001"));
        // Register addresses are shown as 400000 plus the start address plus the row's offset:
        // with start 1 the rows run from 400001 to 400016.
        QCOMPARE(Form->CellText(0, 16), QStringLiteral("400016"));
        QCOMPARE(ValueColumn(), QStringList(16, "0"));
        QCOMPARE(Grid()->columnWidth(1), 150);
        QCOMPARE(Grid()->verticalHeader()->defaultSectionSize(), 20);
        QVERIFY(Boxes->Empty());
        QVERIFY(Form->Queue.Empty());
    }

    // Checks the fixed places of the six controls and then the order in which Tab reaches them.
    void controlsAndTabOrder()
    {
        const struct {
            const char* Name;
            QRect Geometry;
        } controls[] = {
            {"WriteModbusFunction", {41, 8, 245, 21}}, {"DataFormat", {41, 35, 245, 21}},
            {"WriteLength", {125, 62, 69, 21}},        {"WriteStartAddress", {125, 89, 69, 21}},
            {"ModbusWriteData", {25, 128, 343, 441}},  {"ModbusWrite", {112, 584, 153, 25}},
        };
        for (const auto& control : controls) {
            auto* widget = Form->findChild<QWidget*>(control.Name);
            QVERIFY2(widget != nullptr, control.Name);
            QCOMPARE(widget->geometry(), control.Geometry);
        }

        const QStringList expected = {"ModbusWriteData", "ModbusWrite",       "WriteLength",
                                      "WriteModbusFunction", "WriteStartAddress", "DataFormat"};
        QStringList order;
        QWidget* widget = Grid();
        // The focus chain is a ring, so the walk starts at the grid and ends on coming back to it.
        // It also passes widgets such as the form itself and the inner parts of controls;
        // filtering by name leaves the six of interest, each noted at its first appearance.
        do {
            if (expected.contains(widget->objectName()) && !order.contains(widget->objectName())) {
                order << widget->objectName();
            }
            widget = widget->nextInFocusChain();
        } while (widget != Grid());
        QCOMPARE(order, expected);
    }

    // Made as small as 400 x 300, the window keeps the room its controls
    // need: every one of them lies inside it.
    void neverHidesItsControls()
    {
        Form->resize(400, 300);
        // Gives the window system time to answer the resize before the size is read.
        QTest::qWait(20);
        QCOMPARE(Form->size(), QSize(400, 619));
        // Direct children only, because their geometry is in the form's coordinates; deeper
        // widgets are placed relative to their own parents and could not be compared with
        // Form->rect().
        for (QWidget* control : Form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect place = control->geometry();
            QVERIFY2(Form->rect().contains(place), qPrintable(control->objectName()));
        }
        // The button is the lowest of the named controls: it starts at 584 and is 25 high, so it
        // ends at 609 of the 619 available.
        QVERIFY(Form->rect().contains(SendButton()->geometry()));
    }

    // Each row gives the steps and the whole state expected after them. The "rows" column includes
    // the header, so it is the length plus one.
    void functionChanges_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QString>("length");
        QTest::addColumn<bool>("lengthEnabled");
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("valueWidth");
        QTest::addColumn<QString>("firstAddress");
        QTest::addColumn<int>("rows");

        // The formats that fit one 16-bit register. Function 06 writes a single register and
        // offers just these five; Function 16 adds the two float formats, which need two registers
        // for a value.
        const QStringList registerFormats = {"Signed Integer (16 bit)",
                                             "Unsigned Integer(16 bit)", "HEX (16 bit)",
                                             "ASCII (2 chars)", "Binary (16 bit)"};
        // A single coil fixes the length at 1, locks the field, narrows the value column to 60 and
        // starts the addresses from 000000 instead of 400000.
        QTest::newRow("05 single coil")
            << Steps{"F0"} << "1" << false << QStringList{"Binary"} << 0 << 60 << "000001" << 2;
        QTest::newRow("06 cuts length 50 to 1")
            << Steps{"L50", "F1"} << "1" << false << registerFormats << 1 << 150 << "400001" << 2;
        QTest::newRow("15 after 05 keeps 1, editable")
            << Steps{"F0", "F2"} << "1" << true << QStringList{"Binary"} << 0 << 150 << "000001"
            << 2;
        // 300 is a valid number of coils but more than the 123 registers allowed, so the change to
        // Function 16 cuts it to 123 and gives 124 rows.
        QTest::newRow("16 after length 300 under 15")
            << Steps{"F2", "L300", "F3"} << "123" << true
            << (registerFormats + QStringList{"Float (32 bit)", "Float Swapped (32 bit)"}) << 1
            << 150 << "400001" << 124;
        QTest::newRow("15 with start 0")
            << Steps{"S0", "F2"} << "16" << true << QStringList{"Binary"} << 0 << 150 << "000000"
            << 17;
    }

    void functionChanges()
    {
        QFETCH(Steps, steps);
        Apply(steps);
        // QTEST compares with the column of that name in the current data row, so these names must
        // match those added in functionChanges_data().
        QTEST(Length()->text(), "length");
        QTEST(Length()->isEnabled(), "lengthEnabled");
        QTEST(Items(Formats()), "formats");
        QTEST(Formats()->currentIndex(), "format");
        QTEST(Grid()->columnWidth(1), "valueWidth");
        QTEST(Form->CellText(0, 1), "firstAddress");
        QTEST(Form->RowCount(), "rows");
        QCOMPARE(Form->CellText(1, 1), QStringLiteral("0"));
        // Changing the function adjusts the length silently, whereas typing a length past the
        // limit brings up a message.
        QVERIFY(Boxes->Empty());
    }

    // The presets build the starting state and their messages are dropped; the texts in "messages"
    // must come from the typed steps alone. "rows" counts the header, and an empty "firstAddress"
    // means there is no row 1.
    void lengthAndStartChecks_data()
    {
        QTest::addColumn<Steps>("presets");
        QTest::addColumn<Steps>("typed");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("firstAddress");

        // The most one write may carry.
        QTest::newRow("register limit")
            << Steps{} << Steps{"L124"} << QStringList{"The Max nr of Register > 123"} << "123"
            << "1" << 124 << "400001";
        // The largest accepted length, paired with the row above, which goes one past it. 123
        // registers of two bytes make 246 bytes of values.
        QTest::newRow("123 registers accepted")
            << Steps{} << Steps{"L123"} << QStringList{} << "123" << "1" << 124 << "400001";
        // Coils are packed eight to a byte, so 1968 of them fill the same 246 bytes as 123
        // registers.
        QTest::newRow("coil limit")
            << Steps{"F2"} << Steps{"L1969"} << QStringList{"The Max nr of Coils > 1968"}
            << "1968" << "1" << 1969 << "000001";
        QTest::newRow("1968 coils accepted")
            << Steps{"F2"} << Steps{"L1968"} << QStringList{} << "1968" << "1" << 1969 << "000001";
        // A coil count above 255 no longer fits one byte, yet it must pass unchanged.
        QTest::newRow("300 coils accepted")
            << Steps{"F2"} << Steps{"L300"} << QStringList{} << "300" << "1" << 301 << "000001";
        // 65520 + 16 = 65536, one past the range. Resetting the length to 16 changes nothing, so
        // no second check follows. In the next row 65525 + 5 = 65530 passes, 65525 + 20 = 65545
        // does not, and the reset length still gives 65525 + 16 = 65541, hence the second message.
        QTest::newRow("start past the range, length already 16")
            << Steps{} << Steps{"S65520"} << QStringList{RangeMessage} << "16" << "1" << 17
            << "400001";
        // The reset length is checked against the old start and refused
        // once more before the start goes back to 1.
        QTest::newRow("length past the range shows it twice")
            << Steps{"L5", "S65525"} << Steps{"L20"} << QStringList{RangeMessage, RangeMessage}
            << "16" << "1" << 17 << "400001";
        // Text that is not a number leaves the length at 1, unlike a range failure, which leaves
        // it at 16.
        QTest::newRow("length not digits")
            << Steps{} << Steps{"L1a"} << QStringList{IntegerMessage} << "1" << "1" << 2
            << "400001";
        QTest::newRow("start not digits")
            << Steps{} << Steps{"S-3"} << QStringList{IntegerMessage} << "16" << "1" << 17
            << "400001";
        // Start 0 is accepted and shown as the bare base, 400000 for registers and 000000 for
        // coils.
        QTest::newRow("start 0") << Steps{} << Steps{"S0"} << QStringList{} << "16" << "0" << 17
                                 << "400000";
        QTest::newRow("start 0 coils")
            << Steps{"F0"} << Steps{"S0"} << QStringList{} << "1" << "0" << 2 << "000000";
        // With no value rows, CellText() gives an empty string for the first address instead of
        // failing.
        QTest::newRow("length 0 leaves the header")
            << Steps{} << Steps{"L0"} << QStringList{} << "0" << "1" << 1 << "";
        // Emptying the field is a normal stage of retyping it: no message comes up and the grid
        // keeps the four rows of the earlier length.
        QTest::newRow("empty length left alone")
            << Steps{"L4"} << Steps{"L"} << QStringList{} << "" << "1" << 5 << "400001";
        // 65535 + 1 = 65536 is refused. Here the reset does change the length, from 1 to 16, and
        // 65535 + 16 = 65551 is refused again before the start returns to 1.
        QTest::newRow("start 65535 with length 1")
            << Steps{"L1"} << Steps{"S65535"} << QStringList{RangeMessage, RangeMessage} << "16"
            << "1" << 17 << "400001";
        // 65534 + 1 = 65535 just reaches the limit, which is still allowed; the address shown is
        // 400000 + 65534 = 465534.
        QTest::newRow("last address of the range")
            << Steps{"L1"} << Steps{"S65534"} << QStringList{} << "1" << "65534" << 2 << "465534";
    }

    void lengthAndStartChecks()
    {
        QFETCH(Steps, presets);
        QFETCH(Steps, typed);
        QFETCH(QStringList, messages);
        Apply(presets);
        // Drops whatever the presets raised, so that the comparison below sees the typed steps'
        // messages alone.
        Boxes->Clear();
        Apply(typed);

        QCOMPARE(ToQt(Boxes->Texts()), messages);
        // Failed field checks carry this title; failed conversions use the application's name
        // instead, as failedConversions() shows.
        for (const RecordedBox& box : Boxes->Boxes()) {
            QCOMPARE(QString::fromStdString(box.Title), QStringLiteral("Error !"));
        }
        QTEST(Length()->text(), "length");
        QTEST(Start()->text(), "start");
        QTEST(Form->RowCount(), "rows");
        QTEST(Form->CellText(0, 1), "firstAddress");
    }

    // Each keystroke in Start Address or Length lays the grid out anew; the
    // grid may keep its current cell, but the keyboard stays in the field.
    // Keys go where the focus is, as a keyboard's do.
    void typingInAFieldKeepsTheFocus_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("function");
        QTest::addColumn<bool>("cellSelected");
        // Under 05 and 06 the length is 1 and cannot be typed into.
        const struct {
            const char* Field;
            QList<int> Functions;
        } fields[] = {{"WriteStartAddress", {0, 1, 2, 3}}, {"WriteLength", {2, 3}}};
        // Indexed by position in the function list, so index 2 is Function 15. The names serve
        // only to label the rows.
        const char* const functionNames[] = {"05", "06", "15", "16"};
        for (const auto& field : fields) {
            for (int function : field.Functions) {
                // Both starting states are tried because an open cell editor is a likely place for
                // the focus to return to when the grid is rebuilt.
                for (bool selected : {true, false}) {
                    QTest::addRow("%s, %s, %s", field.Field, functionNames[function],
                                  selected ? "value cell selected" : "no cell selected")
                        << field.Field << function << selected;
                }
            }
        }
    }

    void typingInAFieldKeepsTheFocus()
    {
        QFETCH(QString, field);
        QFETCH(int, function);
        QFETCH(bool, cellSelected);
        // Chosen before the click, since the function decides whether the length field is enabled
        // and can take the focus.
        Choose(Functions(), function);
        Form->activateWindow();
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // test waits for that first.
        QVERIFY(QTest::qWaitForWindowActive(Form.get()));
        QTableWidget* grid = Grid();
        if (cellSelected) {
            QVERIFY(EditCell(1) != nullptr);
        } else {
            grid->setCurrentIndex(QModelIndex());
        }
        auto* edit = Form->findChild<QLineEdit*>(field);
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), edit);
        // Selected so that the first digit replaces the old text and the result is exactly "12".
        edit->selectAll();
        for (char key : {'1', '2'}) {
            // The focus is looked up anew for each key. Had the grid taken it after the "1", the
            // "2" would land elsewhere and the field would still read "1".
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus != nullptr);
            QTest::keyClick(focus, key);
            // Lets work queued by the keystroke run before the next one, as it would between a
            // person's keys.
            QCoreApplication::processEvents();
        }

        QCOMPARE(edit->text(), QStringLiteral("12"));
        QCOMPARE(QApplication::focusWidget(), edit);
        // Compares with as many defaults as there are value rows, 12 of them when the length was
        // typed. A digit that strayed into a cell would show up here.
        QCOMPARE(ValueColumn(), QStringList(Form->RowCount() - 1, "0"));
        QVERIFY(grid->indexWidget(grid->currentIndex()) == nullptr);
        QVERIFY(Boxes->Empty());
    }

    // A digit string that does not fit a 32-bit integer, or an empty other
    // edit, ends the handler: one message naming the text, no reset, the
    // grid as it was.
    void failedConversions_data()
    {
        QTest::addColumn<Steps>("presets");
        QTest::addColumn<Steps>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("rows");

        // The text is all digits, so it passes as a number by its form and fails in the
        // conversion, the largest 32-bit value being 2147483647. The five rows left are those of
        // length 4.
        QTest::newRow("huge length") << Steps{"L4"} << Steps{"L99999999999"}
                                     << "'99999999999' is not a valid integer value"
                                     << "99999999999" << "1" << 5;
        // One more than the largest signed 32-bit integer.
        QTest::newRow("huge start") << Steps{"L4"} << Steps{"S2147483648"}
                                    << "'2147483648' is not a valid integer value" << "4"
                                    << "2147483648" << 5;
        // Emptying the start raises nothing by itself. The failure comes when the length changes
        // and both fields have to be read; the typed 6 stays in the field while the grid keeps the
        // rows for 4.
        QTest::newRow("length typed while start empty")
            << Steps{"L4", "S"} << Steps{"L6"} << "'' is not a valid integer value" << "6" << ""
            << 5;
        QTest::newRow("16 chosen while length empty")
            << Steps{"F2", "L4", "L"} << Steps{"F3"} << "'' is not a valid integer value" << ""
            << "1" << 5;
    }

    void failedConversions()
    {
        QFETCH(Steps, presets);
        QFETCH(Steps, typed);
        QFETCH(QString, message);
        Apply(presets);
        Boxes->Clear();
        Apply(typed);

        const std::vector<RecordedBox> boxes = Boxes->Boxes();
        // Checked before the element is used: on a mismatch QCOMPARE leaves the test, so boxes[0]
        // is not read from an empty list.
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(boxes[0].Text), message);
        QCOMPARE(QString::fromStdString(boxes[0].Title), QStringLiteral("Windows Quorvane"));
        QTEST(Length()->text(), "length");
        QTEST(Start()->text(), "start");
        QTEST(Form->RowCount(), "rows");
    }

    void floatRowsRefuseSelection()
    {
        Apply({"L4", "D5"});
        // Four registers hold two 32-bit floats. The value stands in the first row of each pair,
        // and the second row stays empty.
        QCOMPARE(ValueColumn(), QStringList({"0.0", "", "0.0", ""}));
        QTableWidget* grid = Grid();

        const struct {
            int Column, Row;
            bool Selectable;
        } cells[] = {{1, 1, true}, {1, 2, false}, {1, 3, true}, {1, 4, false}, {0, 1, false}, {0, 2, false}};
        for (const auto& cell : cells) {
            const QString where = QString("column %1 row %2").arg(cell.Column).arg(cell.Row);
            // The rule is first asked of the form directly, then tried with a real click below, so
            // the answer and the grid's behaviour must agree.
            QCOMPARE(Form->ModbusWriteDataSelectCell(cell.Column, cell.Row), cell.Selectable);
            // setCurrentCell() takes the row first, so this is the first value cell, not an
            // address cell. After a refused click the cursor must not be on the clicked cell.
            grid->setCurrentCell(0, 1);
            const QModelIndex index = grid->model()->index(cell.Row - 1, cell.Column);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(index).center());
            QVERIFY2((grid->currentIndex() == index) == cell.Selectable, qPrintable(where));
            QVERIFY2(grid->selectionModel()->isSelected(index) == cell.Selectable,
                     qPrintable(where));
        }

        // Moving down with the keyboard steps over the empty float rows.
        QLineEdit* editor = EditCell(1);
        QVERIFY(editor != nullptr);
        QTest::keyClick(editor, Qt::Key_Down);
        // currentRow() leaves the header out, so one is added to get the form's row: the cursor
        // went from row 1 to row 3, past the empty row 2.
        QCOMPARE(grid->currentRow() + 1, 3);
        QVERIFY(Boxes->Empty());
    }

    void addressCellsArePaintedGrey()
    {
        QTableWidget* grid = Grid();
        // The viewport is grabbed rather than the whole table, so the cell rectangle can index the
        // image directly; this assumes one image pixel per coordinate unit.
        const QImage image = grid->viewport()->grab().toImage();
        const QRect address = grid->visualRect(grid->model()->index(0, 0));
        // A corner of the cell, away from the text.
        QCOMPARE(QColor(image.pixel(address.right() - 2, address.bottom() - 2)),
                 QColor(245, 245, 245));
        // Smoothed text blends towards the background at its edges, so the test asks for just one
        // pixel of the full ink colour and stops at the first it finds.
        bool darkInk = false;
        for (int x = address.left(); x <= address.right() && !darkInk; ++x) {
            for (int y = address.top(); y <= address.bottom() && !darkInk; ++y) {
                darkInk = QColor(image.pixel(x, y)) == QColor(105, 105, 105);
            }
        }
        QVERIFY(darkInk);
    }

    // "keys" is typed one character at a time, with "\b" standing for Backspace. A "selectAt" of 0
    // or more selects the single character at that position, so the next key overwrites it.
    void typingIntoValueCells_data()
    {
        QTest::addColumn<Steps>("presets");
        QTest::addColumn<int>("selectAt");  // -1: all, -2: none, cursor at the end
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QStringList>("messages");

        // The leading space belongs to the message and is compared with it.
        const QString unsignedMessage =
            " Please insert correct unsigned integer value (0..65535)";
        const QString hexMessage =
            " Please insert correct hex value in format 0xYYYY where Y = [0..9] or [A..F]";
        const QString floatMessage = " Please insert correct float 32 bit value";

        QTest::newRow("unsigned accepted") << Steps{} << -1 << "1234" << "1234" << QStringList{};
        // 7, 70, 700 and 7000 are all in range; the last digit makes 70000, above 65535, so there
        // is one message and the cell returns to 0.
        QTest::newRow("unsigned too large")
            << Steps{} << -1 << "70000" << "0" << QStringList{unsignedMessage};
        // A lone minus must be let through without a message, or no negative number could be
        // typed.
        QTest::newRow("signed minus then digits")
            << Steps{"D0"} << -1 << "-5" << "-5" << QStringList{};
        // Position 2 is the first digit after "0x", so "0x0000" becomes "0xF000" and keeps its
        // four digits.
        QTest::newRow("hex digit overwritten") << Steps{"D2"} << 2 << "F" << "0xF000"
                                               << QStringList{};
        // Backspace at the end leaves "0x000", one digit short of the required four, so the
        // default comes back.
        QTest::newRow("hex digit deleted")
            << Steps{"D2"} << -2 << "\b" << "0x0000" << QStringList{hexMessage};
        QTest::newRow("hex cleared")
            << Steps{"D2"} << -1 << "\b" << "0x0000" << QStringList{hexMessage};
        QTest::newRow("ascii shortened")
            << Steps{"D3"} << -2 << "\b" << "ab"
            << QStringList{" Please insert correct 2 ASCII values like ab"};
        QTest::newRow("coil 2") << Steps{"F2"} << -1 << "2" << "0"
                                << QStringList{" Please insert correct bin value 0 or 1)"};
        QTest::newRow("single coil 1") << Steps{"F0"} << -1 << "1" << "1" << QStringList{};
        QTest::newRow("float typed") << Steps{"L4", "D5"} << -1 << "1.5" << "1.5" << QStringList{};
        // Each keystroke lands on the default put back by the one before.
        QTest::newRow("float infinity")
            << Steps{"L4", "D6"} << -1 << "inf" << "0.0"
            << QStringList{floatMessage, floatMessage, floatMessage};
    }

    void typingIntoValueCells()
    {
        QFETCH(Steps, presets);
        QFETCH(int, selectAt);
        QFETCH(QString, keys);
        Apply(presets);
        Boxes->Clear();

        QLineEdit* editor = EditCell(1);
        QVERIFY(editor != nullptr);
        // Drops the selection and puts the cursor at the end, the starting point for a "selectAt"
        // of -2; the other values then select from here.
        editor->end(false);
        if (selectAt == -1) {
            editor->selectAll();
        } else if (selectAt >= 0) {
            editor->setSelection(selectAt, 1);
        }
        // The event loop runs between a person's keystrokes.
        for (QChar key : keys) {
            if (key == '\b') {
                QTest::keyClick(editor, Qt::Key_Backspace);
            } else {
                QTest::keyClicks(editor, QString(key));
            }
            QCoreApplication::processEvents();
        }
        // The cell and the open editor are both compared with the same column, since a default put
        // back in one but not the other would mislead the user.
        QTEST(Form->CellText(1, 1), "cell");
        QTEST(editor->text(), "cell");
        QTEST(ToQt(Boxes->Texts()), "messages");
    }

    // The user keeps typing from the default: it is in the cell and in the
    // editor before the message comes up.
    void refusedTextIsReplacedBeforeItsMessage()
    {
        QLineEdit* editor = EditCell(2);
        QVERIFY(editor != nullptr);
        QStringList seen;
        // The recorder is released first so that the test's own handler takes its place and can
        // look at the form at the very moment the message comes up.
        Boxes.reset();
        const MessageBoxHandler previous =
            SetMessageBoxHandler([&](const std::string&, const std::string&) {
                seen << Form->CellText(1, 2) << editor->text();
            });
        editor->selectAll();
        QTest::keyClicks(editor, "x");
        // The check of the typed "x" runs here and calls the handler above.
        QCoreApplication::processEvents();
        // The handler refers to local variables, so it has to be removed before the comparison,
        // which may leave the function early.
        SetMessageBoxHandler(previous);
        QCOMPARE(seen, QStringList({"0", "0"}));
    }

    // The check runs from the event loop once the change is done, never
    // inside the handling of the keystroke or call that made it; what
    // changed meanwhile is checked as it then stands.
    void checkRunsFromTheEventLoop()
    {
        const QStringList unsignedMessage = {
            " Please insert correct unsigned integer value (0..65535)"};
        Form->ModbusWriteDataSetEditText(1, 3, "-7");
        // Directly after the call the refused text is still there and no message has come; both
        // change only when the events are processed.
        QCOMPARE(Form->CellText(1, 3), QStringLiteral("-7"));
        QVERIFY(Boxes->Empty());
        QCoreApplication::processEvents();
        QCOMPARE(Form->CellText(1, 3), QStringLiteral("0"));
        QCOMPARE(ToQt(Boxes->Texts()), unsignedMessage);

        // Keystrokes that come before the check: one text, one box.
        Boxes->Clear();
        QLineEdit* editor = EditCell(1);
        QVERIFY(editor != nullptr);
        editor->selectAll();
        // The three keys arrive with no event processing between them, so a single check sees
        // "abc". In typingIntoValueCells() the loop runs after every key, which is why "inf"
        // brings three messages there.
        QTest::keyClicks(editor, "abc");
        QCoreApplication::processEvents();
        QCOMPARE(Form->CellText(1, 1), QStringLiteral("0"));
        QCOMPARE(editor->text(), QStringLiteral("0"));
        QCOMPARE(ToQt(Boxes->Texts()), unsignedMessage);

        // A new layout puts every default back before the check runs:
        // nothing typed is left to check, not even with no format
        // selected, under which no text passes.
        Boxes->Clear();
        Form->ModbusWriteDataSetEditText(1, 2, "x");
        // Set without activated(), so the format handler does not run and the layout is started by
        // hand on the next line.
        Formats()->setCurrentIndex(-1);
        Form->SetupWriteGrid();
        QCoreApplication::processEvents();
        QVERIFY(Boxes->Empty());
        QCOMPARE(ValueColumn(), QStringList(16, "0"));

        // "Send Data" clicked before the check has run: the refused text
        // is checked first, its default put back and its message shown
        // once, and nothing is queued. The next click sends the default,
        // now on the screen.
        Apply({"D1"});
        Form->ModbusWriteDataSetEditText(1, 1, "70000");
        Send();
        QCOMPARE(ToQt(Boxes->Texts()), unsignedMessage);
        QCOMPARE(Form->CellText(1, 1), QStringLiteral("0"));
        QVERIFY(Form->Queue.Empty());
        // The check queued by the edit would come due now. It must find the default already in
        // place and stay silent, so the list below still holds one message.
        QCoreApplication::processEvents();
        QCOMPARE(ToQt(Boxes->Texts()), unsignedMessage);
        Send();
        std::optional<WriteRequest> request = Form->Queue.TakeFront();
        QVERIFY(request.has_value());
        // The length is given because the literal contains zero bytes; without it the array would
        // be empty.
        QCOMPARE(Bytes(request->ValueBytes, 2), QByteArray("\x00\x00", 2));
        QCOMPARE(ToQt(Boxes->Texts()), unsignedMessage);
    }

    // A new format lays the grid out again with that format's default in all 16 rows; the 77 is
    // not converted to hex.
    void changesDiscardTypedValues()
    {
        Form->ModbusWriteDataSetEditText(1, 1, "77");
        QCOMPARE(Form->CellText(1, 1), QStringLiteral("77"));
        Apply({"D2"});
        QCOMPARE(ValueColumn(), QStringList(16, "0x0000"));
    }

    void sendDataQueuesTheGrid()
    {
        Send();
        std::optional<WriteRequest> first = Form->Queue.TakeFront();
        QVERIFY(first.has_value());
        // Two-byte header fields are sent high byte first, so request number 1 is 00 01.
        QCOMPARE(Bytes(first->TransactionId, 2), QByteArray("\x00\x01", 2));
        QCOMPARE(Bytes(first->ProtocolId, 2), QByteArray("\x00\x00", 2));
        // 0x27 is 39, the bytes that follow this field: unit, function, two for the start, two for
        // the count and one for the byte count make 7, and 16 registers add 32.
        QCOMPARE(Bytes(first->FollowingLength, 2), QByteArray("\x00\x27", 2));
        QCOMPARE(first->FunctionCode, std::uint8_t(16));
        QCOMPARE(first->StartAddress, std::uint16_t(1));
        // For registers this field holds their number, 16, not the 32 bytes they take; the coil
        // count stays 0.
        QCOMPARE(first->RegisterOrByteCount, std::uint8_t(16));
        QCOMPARE(first->CoilCount, std::uint16_t(0));
        QCOMPARE(Bytes(first->ValueBytes, 32), QByteArray(32, '\0'));

        // The window keeps its values: a second click sends them again.
        Form->ModbusWriteDataSetEditText(1, 2, "258");
        Send();
        Send();
        std::optional<WriteRequest> second = Form->Queue.TakeFront();
        std::optional<WriteRequest> third = Form->Queue.TakeFront();
        // Both requests must exist before they are dereferenced below.
        QVERIFY(second && third);
        QCOMPARE(Bytes(second->TransactionId, 2), QByteArray("\x00\x02", 2));
        QCOMPARE(Bytes(third->TransactionId, 2), QByteArray("\x00\x03", 2));
        // Row 1 is still 0 and fills the first two bytes; 258 is 0x0102 and follows as 01 02.
        QCOMPARE(Bytes(second->ValueBytes, 4), QByteArray("\x00\x00\x01\x02", 4));
        // Compares the buffer well past the 32 bytes in use, so leftovers differing between two
        // identical sends would be noticed.
        QCOMPARE(Bytes(third->ValueBytes, 512), Bytes(second->ValueBytes, 512));
        QVERIFY(Boxes->Empty());
    }

    void sendDataSingleCoilAndHex_data()
    {
        QTest::addColumn<Steps>("presets");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("start");
        QTest::addColumn<QByteArray>("following");
        QTest::addColumn<QByteArray>("values");

        // Modbus writes a single coil as FF 00 for on and 00 00 for off. The 6 bytes that follow
        // are unit, function, two for the address and two for the value.
        QTest::newRow("05 on at 100")
            << Steps{"F0", "S100"} << "1" << 5 << 100 << QByteArray("\x00\x06", 2)
            << QByteArray("\xFF\x00", 2);
        QTest::newRow("05 off") << Steps{"F0"} << "0" << 5 << 1 << QByteArray("\x00\x06", 2)
                                << QByteArray("\x00\x00", 2);
        QTest::newRow("06 hex") << Steps{"F1", "D2"} << "0x1234" << 6 << 1
                                << QByteArray("\x00\x06", 2) << QByteArray("\x12\x34", 2);
        // -2.0 is C0000000 as a 32-bit float, and this format sends the half with C000 first. The
        // length is 7 + 4 = 11, or 0x0B.
        QTest::newRow("16 swapped float")
            << Steps{"L2", "D6"} << "-2" << 16 << 1 << QByteArray("\x00\x0B", 2)
            << QByteArray("\xC0\x00\x00\x00", 4);
    }

    void sendDataSingleCoilAndHex()
    {
        QFETCH(Steps, presets);
        QFETCH(QString, value);
        QFETCH(QByteArray, values);
        Apply(presets);
        // Send() follows with no event processing between, so the value is sent straight after
        // being set, before the event loop could check it.
        Form->ModbusWriteDataSetEditText(1, 1, value);
        Send();
        std::optional<WriteRequest> request = Form->Queue.TakeFront();
        QVERIFY(request.has_value());
        QTEST(int(request->FunctionCode), "code");
        QTEST(int(request->StartAddress), "start");
        QTEST(Bytes(request->FollowingLength, 2), "following");
        // Only as many bytes as the row lists are compared, two for a coil or register and four
        // for a float.
        QCOMPARE(Bytes(request->ValueBytes, values.size()), values);
        QVERIFY(Boxes->Empty());
    }

    // "formatIndex" is -2 to leave the format alone and -1 to deselect it. "nextId" is the number
    // the following good request must carry, which shows whether the refused one used up a number.
    void sendDataRefusals_data()
    {
        QTest::addColumn<Steps>("presets");
        QTest::addColumn<int>("formatIndex");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("nextId");

        QTest::newRow("start empty") << Steps{"S"} << -2 << "Please insert correct Start Address"
                                     << 1;
        QTest::newRow("length empty") << Steps{"L"} << -2 << "Please insert correct Length" << 1;
        // Three registers cannot be split into floats of two registers each. This refusal comes
        // after the number was taken, so the next request gets 2.
        QTest::newRow("odd float length uses up a number")
            << Steps{"L3", "D5"} << -2 << "For Float Formats the Registers Length must be Even"
            << 2;
        QTest::newRow("no format selected") << Steps{} << -1 << "Please select a data format"
                                            << 1;
        // Texts the fields' own checks leave in place never reach a
        // request, where they would be read leniently: refused with the
        // field's message, before a request number is taken.
        const QString twentyNines(20, '9');
        QTest::newRow("start too large to read")
            << Steps{"S" + twentyNines} << -2
            << "'" + twentyNines + "' is not a valid integer value" << 1;
        const QString nines(300, '9');
        QTest::newRow("length too large to read")
            << Steps{"L" + nines} << -2 << "'" + nines + "' is not a valid integer value" << 1;
        // The start could not be read when the length was typed, so the
        // length's limit was never checked; nor is it when the start is
        // put right.
        QTest::newRow("length past the limit, unchecked")
            << Steps{"S" + twentyNines, "L500", "S1"} << -2 << "The Max nr of Register > 123"
            << 1;
        // The same path for coils: 2000 exceeds 1968, but the unreadable start ended the handler
        // before the limit was compared.
        QTest::newRow("coils past the limit, unchecked")
            << Steps{"F2", "S" + twentyNines, "L2000", "S1"} << -2
            << "The Max nr of Coils > 1968" << 1;
    }

    void sendDataRefusals()
    {
        QFETCH(Steps, presets);
        QFETCH(int, formatIndex);
        QFETCH(QString, message);
        QFETCH(int, nextId);
        Apply(presets);
        // Deselected after the presets and without activated(), so no handler reacts and the send
        // itself has to notice it.
        if (formatIndex != -2) {
            Formats()->setCurrentIndex(formatIndex);
        }
        // Needed because some presets, such as the unreadable start, have already raised messages
        // of their own.
        Boxes->Clear();
        Send();
        QCOMPARE(ToQt(Boxes->Texts()), QStringList{message});
        QVERIFY(Form->Queue.Empty());

        // Put right, the next send goes through with the next free number.
        Apply({"L4", "S1", "D1"});
        Send();
        std::optional<WriteRequest> request = Form->Queue.TakeFront();
        QVERIFY(request.has_value());
        // The expected number is below 256, so it is built as a zero high byte followed by one low
        // byte.
        QCOMPARE(Bytes(request->TransactionId, 2),
                 QByteArray("\x00", 1) + QByteArray(1, char(nextId)));
    }
};

// Supplies main(), creates the QApplication the widgets need and runs the slots. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ModbusWriteTest)
#include "ModbusWriteTest.moc"
