// What a screen reader reads of the windows the program makes, through the
// same accessibility interface the desktop's assistive technology uses:
// every control's role and name, edit boxes and lists named by the label
// beside them, the counters read-only, the grid's column headings, and the
// main window named by the program's name alone.
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QTableView>
#include <memory>

#include "shell/RunFixture.h"
#include "support/MessageBoxRecorder.h"

Q_DECLARE_METATYPE(QAccessible::Role)

namespace {
enum class Window { Main, Editor, Notice };
}  // namespace
Q_DECLARE_METATYPE(Window)

class AccessibilityTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MessageBoxRecorder> Boxes;
    std::unique_ptr<QuorvaneWindows> Windows;

    QWidget& WindowOf(Window which)
    {
        switch (which) {
        case Window::Main: return Windows->MainForm();
        case Window::Editor: return Windows->Form1();
        case Window::Notice: return *Windows->Form2();
        }
        return Windows->MainForm();
    }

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
    void gridColumnsAreHeaded();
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
    row(main, "", A::Client, "Quorvane");
    row(main, "MbusSlaveAddress", A::EditableText, "Slave Address");
    row(main, "MbusFunction", A::ComboBox, "Function");
    row(main, "DataFormat", A::ComboBox, "Data Format");
    row(main, "AllFloats", A::CheckBox, "Show all registers for float formats");
    row(main, "MbusStartAddress", A::EditableText, "Start address");
    row(main, "MbusLength", A::EditableText, "Length");
    row(main, "Timeout", A::EditableText, "Timeout");
    row(main, "Delay", A::EditableText, "Delay between polls");
    row(main, "ModbusRTU", A::CheckBox, "ModbusRTU");
    row(main, "ModbusTCP", A::CheckBox, "ModbusTCP");
    row(main, "RTUConfig", A::Grouping, "Modbus RTU Configuration");
    row(main, "COMNr", A::ComboBox, "Serial Port Nr");
    row(main, "BaudRate", A::ComboBox, "Baud Rate");
    row(main, "Parity", A::ComboBox, "Parity");
    row(main, "StopBits", A::ComboBox, "Stop Bits");
    row(main, "HWControl", A::ComboBox, "Hardware Flow Control");
    row(main, "TCPConfig", A::Grouping, "Modbus TCP Configuration");
    row(main, "TCPAddress", A::EditableText, "TCP Address");
    row(main, "TCPPort", A::EditableText, "Port Nr");
    row(main, "Connect", A::Button, "Connect");
    row(main, "Disconnect", A::Button, "Disconnect");
    row(main, "WriteData", A::Button, "Write Data To Slave");
    row(main, "Logging", A::CheckBox, "Enable Logging");
    row(main, "Button1", A::Button, "Clear log");
    row(main, "ReadCounter", A::EditableText, "Read Counter", true);
    row(main, "WriteCounter", A::EditableText, "Write Counter", true);
    row(main, "ReadErrors", A::EditableText, "Read Errors", true);
    row(main, "WriteErrors", A::EditableText, "Write Errors", true);
    row(main, "ResetRC", A::Button, "Reset Read Counters");
    row(main, "ResetWC", A::Button, "Reset Write Counters");
    row(main, "LastReadError", A::StaticText, "None", true);
    row(main, "DataView", A::Table, "");
    const Window editor = Window::Editor;
    row(editor, "", A::Dialog, "Modbus Write");
    row(editor, "WriteModbusFunction", A::ComboBox, "Function");
    row(editor, "DataFormat", A::ComboBox, "Data Format");
    row(editor, "WriteLength", A::EditableText, "Length");
    row(editor, "WriteStartAddress", A::EditableText, "Start Address");
    row(editor, "ModbusWriteData", A::Table, "");
    row(editor, "ModbusWrite", A::Button, "Send Data");
    row(Window::Notice, "Memo1", A::EditableText, "Start notice", true);
    row(Window::Notice, "Button1", A::Button, "I understand and agree");
    row(Window::Notice, "Button2", A::Button, "Exit application");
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

// The data grid's columns are headed "Address" and "Value" by turns, as
// its first row shows them; so are the write grid's two.
void AccessibilityTest::gridColumnsAreHeaded()
{
    for (QWidget* window : std::initializer_list<QWidget*>{&Windows->MainForm(), &Windows->Form1()}) {
        auto* grid = window->findChild<QTableView*>();
        QAccessibleTableInterface* table = Interface(grid)->tableInterface();
        QVERIFY(table != nullptr);
        QStringList headings;
        for (int column = 0; column < table->columnCount(); ++column) {
            headings << table->columnDescription(column);
        }
        QStringList expected;
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            expected << (column % 2 == 0 ? "Address" : "Value");
        }
        QCOMPARE(headings, expected);
    }
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
