// What a screen reader reads of the windows the program makes, through the
// same accessibility interface the desktop's assistive technology uses:
// edit boxes and lists named by the label beside them, the counters
// read-only, each window in the role and with the name that say what it
// is, only the windows on the screen, and the grids as tables: named, their
// headings as column headers, their rows counted from the first value, and
// each value tied to its address.
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QTableView>
#include <memory>

#include "shell/RunFixture.h"
#include "support/MessageBoxRecorder.h"

Q_DECLARE_METATYPE(QAccessible::Role)

Q_DECLARE_METATYPE(Window)

class AccessibilityTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MessageBoxRecorder> Boxes;
    std::unique_ptr<QuorvaneWindows> Windows;

    QWidget& WindowOf(Window which) { return ::WindowOf(*Windows, which); }

    static QAccessibleInterface* Interface(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }

private slots:
    void initTestCase()
    {
        SetApplicationTitle();
        TForm1::SetSetupWriteGridPause(0);
        Boxes = std::make_unique<MessageBoxRecorder>();
        StopRequested = false;
        Windows = std::make_unique<QuorvaneWindows>();
    }

    void cleanupTestCase()
    {
        Windows.reset();
        QVERIFY(Boxes->Empty());
        Boxes.reset();
    }

    void controlsAreNamed_data();
    void controlsAreNamed();
    void everyFieldHasANameOfItsOwn_data();
    void everyFieldHasANameOfItsOwn();
    void gridsReadAsTables_data();
    void gridsReadAsTables();
    void windowsOnTheScreen();
};

void AccessibilityTest::controlsAreNamed_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("control");  // "": the window itself
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readOnly");
    const auto row = [](Window window, const char* control, QAccessible::Role role, const char* name,
                        bool readOnly = false) {
        QTest::addRow("%s", *control != '\0' ? control : name)
            << window << QString::fromLatin1(control) << role << QString::fromUtf8(name) << readOnly;
    };
    using A = QAccessible;
    const Window main = Window::Main;
    // What the program itself names; what Qt takes from a control's own
    // text (buttons, check boxes, panels, labels) is not looked at here.
    row(main, "", A::Window, "Quorvane");
    row(main, "MbusSlaveAddress", A::EditableText, "Slave Address");
    row(main, "MbusFunction", A::ComboBox, "Function");
    row(main, "DataFormat", A::ComboBox, "Data Format");
    row(main, "MbusStartAddress", A::EditableText, "Start address");
    row(main, "MbusLength", A::EditableText, "Length");
    row(main, "Timeout", A::EditableText, "Timeout");
    row(main, "Delay", A::EditableText, "Delay between polls");
    row(main, "COMNr", A::ComboBox, "Serial Port Nr");
    row(main, "BaudRate", A::ComboBox, "Baud Rate");
    row(main, "Parity", A::ComboBox, "Parity");
    row(main, "StopBits", A::ComboBox, "Stop Bits");
    row(main, "HWControl", A::ComboBox, "Hardware Flow Control");
    row(main, "TCPAddress", A::EditableText, "TCP Address");
    row(main, "TCPPort", A::EditableText, "Port Nr");
    row(main, "ReadCounter", A::EditableText, "Read Counter", true);
    row(main, "WriteCounter", A::EditableText, "Write Counter", true);
    row(main, "ReadErrors", A::EditableText, "Read Errors", true);
    row(main, "WriteErrors", A::EditableText, "Write Errors", true);
    row(main, "DataView", A::Table, "Data");
    const Window editor = Window::Editor;
    row(editor, "", A::Dialog, "Modbus Write");
    row(editor, "WriteModbusFunction", A::ComboBox, "Function");
    row(editor, "DataFormat", A::ComboBox, "Data Format");
    row(editor, "WriteLength", A::EditableText, "Length");
    row(editor, "WriteStartAddress", A::EditableText, "Start Address");
    row(editor, "ModbusWriteData", A::Table, "Values");
    row(Window::Notice, "", A::Dialog, "Quorvane start notice");
    row(Window::Notice, "Memo1", A::EditableText, "Start notice", true);
}

// Each control as assistive technology reads it: role, name, and whether
// the user may change it. A list's value is the item it shows.
void AccessibilityTest::controlsAreNamed()
{
    QFETCH(Window, window);
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(bool, readOnly);
    QWidget& shell = WindowOf(window);
    QWidget* widget = control.isEmpty() ? &shell : shell.findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QAccessibleInterface* read = Interface(widget);
    QVERIFY(read != nullptr && read->isValid());
    QCOMPARE(read->role(), role);
    QCOMPARE(read->text(QAccessible::Name), name);
    QCOMPARE(bool(read->state().readOnly), readOnly);
    if (auto* box = qobject_cast<QComboBox*>(widget)) {
        QCOMPARE(read->text(QAccessible::Value), box->currentText());
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QCOMPARE(read->text(QAccessible::Value), edit->text());
    }
}

void AccessibilityTest::everyFieldHasANameOfItsOwn_data()
{
    QTest::addColumn<Window>("window");
    QTest::newRow("main window") << Window::Main;
    QTest::newRow("write editor") << Window::Editor;
}

// No edit box or list of a window goes without a name, and no two share
// one (the fields of a panel are not named by the panel).
void AccessibilityTest::everyFieldHasANameOfItsOwn()
{
    QFETCH(Window, window);
    QStringList names;
    for (QWidget* widget : WindowOf(window).findChildren<QWidget*>()) {
        const bool field = qobject_cast<QComboBox*>(widget) != nullptr ||
                           (qobject_cast<QLineEdit*>(widget) != nullptr &&
                            qobject_cast<QComboBox*>(widget->parentWidget()) == nullptr &&
                            qobject_cast<QAbstractItemView*>(widget->parentWidget()->parentWidget()) == nullptr);
        if (field) {
            names << Interface(widget)->text(QAccessible::Name);
        }
    }
    QVERIFY2(!names.contains(QString()), qPrintable(names.join(", ")));
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
    QVERIFY(names.size() >= (window == Window::Main ? 17 : 4));
}

void AccessibilityTest::gridsReadAsTables_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("lastAddress");  // of the first pair
    QTest::addColumn<QString>("value");        // in the first value cell
    // The main window's headings are drawn as the grid's first row, the
    // editor's in the grid's own header; both read the same.
    QTest::newRow("main window, 100 registers") << Window::Main << 25 << 8 << "400025" << "1234";
    QTest::newRow("write editor, 16 registers") << Window::Editor << 16 << 2 << "400016" << "0";
}

// A grid read as a table: its headings are column headers, not a row; row
// 0 is the first row of values; a value cell has its address as its row
// header and in its description; the cursor's cell is the one announced.
void AccessibilityTest::gridsReadAsTables()
{
    QFETCH(Window, window);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, value);
    auto* grid = WindowOf(window).findChild<QTableView*>();
    if (window == Window::Main) {
        Windows->MainForm().SetValueCell(1, 1, value.toStdString());
        Windows->MainForm().RefreshDisplay();
    }
    QAccessibleInterface* read = Interface(grid);
    QAccessibleTableInterface* table = read->tableInterface();
    QVERIFY(table != nullptr);
    QCOMPARE(table->rowCount(), rows);
    QCOMPARE(table->columnCount(), columns);
    QCOMPARE(read->childCount(), columns + rows * columns);
    for (int column = 0; column < columns; ++column) {
        const QString heading = column % 2 == 0 ? "Address" : "Value";
        QCOMPARE(table->columnDescription(column), heading);
        QAccessibleInterface* header = read->child(column);
        QVERIFY(header != nullptr);
        QCOMPARE(header->role(), QAccessible::ColumnHeader);
        QCOMPARE(header->text(QAccessible::Name), heading);
    }

    QAccessibleInterface* address = table->cellAt(0, 0);
    QAccessibleInterface* cell = table->cellAt(0, 1);
    QVERIFY(address != nullptr && cell != nullptr);
    QCOMPARE(address->text(QAccessible::Name), QStringLiteral("400001"));
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->text(QAccessible::Name), value);
    QCOMPARE(cell->text(QAccessible::Description), QStringLiteral("Address 400001"));
    QAccessibleTableCellInterface* place = cell->tableCellInterface();
    QVERIFY(place != nullptr);
    QCOMPARE(place->rowIndex(), 0);
    QCOMPARE(place->columnIndex(), 1);
    QCOMPARE(place->rowHeaderCells(), QList<QAccessibleInterface*>{address});
    QCOMPARE(place->columnHeaderCells(), QList<QAccessibleInterface*>{read->child(1)});
    QTEST(table->cellAt(rows - 1, 0)->text(QAccessible::Name), "lastAddress");
    QCOMPARE(read->child(read->indexOfChild(cell)), cell);
    QVERIFY(table->cellAt(rows, 0) == nullptr);

    // The cell the cursor moves to is the table's focused child, and the
    // one announced when it moves (by the same numbering).
    const int headingRows = window == Window::Main ? 1 : 0;
    if (window == Window::Editor) {
        WindowOf(window).show();
        QVERIFY(QTest::qWaitForWindowExposed(&WindowOf(window)));
    }
    grid->setCurrentIndex(grid->model()->index(std::min(3, rows - 1) + headingRows, 1));
    QCOMPARE(read->focusChild(), table->cellAt(std::min(3, rows - 1), 1));
    // The write editor's field on a value cell is named by its address.
    if (window == Window::Editor) {
        auto* field = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
        const QString name = field != nullptr ? Interface(field)->text(QAccessible::Name) : "(no field)";
        WindowOf(window).hide();
        QCOMPARE(name, "Value of " + table->cellAt(3, 0)->text(QAccessible::Name));
    }
}

// Only the windows on the screen are the program's: the notice until it
// is agreed to, the write editor while it is open.
void AccessibilityTest::windowsOnTheScreen()
{
    const auto windows = [] {
        QStringList names;
        QAccessibleInterface* program = QAccessible::queryAccessibleInterface(qApp);
        for (int i = 0; i < program->childCount(); ++i) {
            QAccessibleInterface* window = program->child(i);
            names << window->text(QAccessible::Name) + (window->role() == QAccessible::Dialog ? " (dialog)" : "");
        }
        names.sort();
        return names;
    };
    QCOMPARE(windows(), QStringList({"Quorvane", "Quorvane start notice (dialog)"}));
    QTest::mouseClick(Control<QPushButton>(*Windows->Form2(), "Button1"), Qt::LeftButton);
    QTRY_COMPARE(windows(), QStringList{"Quorvane"});
    TForm1& editor = Windows->Form1();
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(windows(), QStringList({"Modbus Write (dialog)", "Quorvane"}));
    editor.reject();
    QCOMPARE(windows(), QStringList{"Quorvane"});
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
