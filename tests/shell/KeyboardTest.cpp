// The program driven by the keyboard alone, as the program makes its
// windows: from the start notice through a poll of a real slave over TCP
// and a write sent from the write editor, back to idle, with Tab,
// Shift+Tab, Return, Enter, the space bar, the arrow keys and typing; and
// Tab out of each grid.
#include <QPlainTextEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <memory>

#include "shell/RunFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestSlave.h"

using Write = TestSlave::RecordedWrite;

namespace {
QString Name(const QWidget* widget)
{
    return widget == nullptr ? QStringLiteral("nothing") : widget->objectName();
}

// Tab (or Shift+Tab) until the target has the keyboard focus; false when
// it is not reached within a round of the window's controls.
bool TabTo(QWidget* target, bool forward = true)
{
    for (int presses = 0; presses < 60; ++presses) {
        if (QApplication::focusWidget() == target) {
            return true;
        }
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) {
            return false;
        }
        QTest::keyClick(focus, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    }
    return QApplication::focusWidget() == target;
}

// Keys pressed where the keyboard focus is.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Each key goes where the focus is when it is typed.
void Type(const QString& text)
{
    for (QChar key : text) {
        QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
    }
}
}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MessageBoxRecorder> Boxes;
    std::unique_ptr<TestSlave> Slave;
    std::unique_ptr<QuorvaneWindows> Windows;

private slots:
    void initTestCase()
    {
        PrepareRunTest();
        Slave = std::make_unique<TestSlave>();
        QVERIFY2(Slave->Ready(), Slave->Error().c_str());
    }

    void init()
    {
        Boxes = std::make_unique<MessageBoxRecorder>();
        StopRequested = false;
        Windows = std::make_unique<QuorvaneWindows>();
    }

    void cleanup()
    {
        {
            PollerStop stop;
        }
        Windows.reset();
        QVERIFY2(Boxes->Empty(), Boxes->Texts().empty() ? "" : Boxes->Texts().front().c_str());
        Boxes.reset();
    }

    void cleanupTestCase()
    {
        qApp->setStyleSheet(QString());
        Slave.reset();
    }

    void noticeToPollingAndBack();
    void tabLeavesTheGrids_data();
    void tabLeavesTheGrids();
};

// A whole run without the mouse. The window manager's part, making the
// main window active again once the notice or the editor has gone, is done
// by the test.
void KeyboardTest::noticeToPollingAndBack()
{
    TForm2* notice = Windows->Form2();
    notice->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(notice));
    auto* agree = Control<QPushButton>(*notice, "Button1");
    QVERIFY(TabTo(Control<QPushButton>(*notice, "Button2")));
    QVERIFY(TabTo(agree, false));
    Press(Qt::Key_Return);
    TMainForm& main = Windows->MainForm();
    QVERIFY(main.isEnabled());
    QTRY_VERIFY(Windows->Form2() == nullptr);
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));

    // TCP by the space bar on its check box; the port typed; the delay,
    // which comes before them, reached backwards with Shift+Tab.
    auto* tcp = Control<QCheckBox>(main, "ModbusTCP");
    QVERIFY2(TabTo(tcp), qPrintable(Name(QApplication::focusWidget())));
    Press(Qt::Key_Space);
    QVERIFY(tcp->isChecked());
    QVERIFY(TabTo(Control<QLineEdit>(main, "TCPPort")));
    Type(QString::fromStdString(Slave->PortText()));
    QCOMPARE(Control<QLineEdit>(main, "TCPPort")->text(), QString::fromStdString(Slave->PortText()));
    QVERIFY(TabTo(Control<QLineEdit>(main, "Delay"), false));
    Type("100");
    QCOMPARE(Control<QLineEdit>(main, "Delay")->text(), QStringLiteral("100"));

    // Connect by Return: polling, with the focus on Disconnect.
    auto* connect = Control<QPushButton>(main, "Connect");
    auto* disconnect = Control<QPushButton>(main, "Disconnect");
    QVERIFY(TabTo(connect));
    Press(Qt::Key_Return);
    QVERIFY(disconnect->isEnabled());
    QCOMPARE(Name(QApplication::focusWidget()), QStringLiteral("Disconnect"));
    QTRY_VERIFY_WITH_TIMEOUT(Control<QLineEdit>(main, "ReadCounter")->text().toInt() >= 2, 10000);

    // "Write Data To Slave" by Return opens the editor, modally: there the
    // length and start are typed, two values typed into the grid (Down to
    // the second), Tab leaves the grid for "Send Data", Enter sends, and
    // Escape closes the editor.
    TForm1& editor = Windows->Form1();
    QString inEditor = "the write editor did not come up";
    QTimer::singleShot(0, &editor, [&] {
        if (!QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &editor; }, 10000) ||
            !QTest::qWaitForWindowActive(&editor)) {
            editor.reject();
            return;
        }
        auto* grid = Control<QTableWidget>(editor, "ModbusWriteData");
        auto* send = Control<QPushButton>(editor, "ModbusWrite");
        const bool reached = TabTo(Control<QLineEdit>(editor, "WriteLength"));
        Type("2");
        const bool startReached = TabTo(Control<QLineEdit>(editor, "WriteStartAddress"));
        Type("5");
        const bool gridReached = TabTo(grid) || grid->isAncestorOf(QApplication::focusWidget());
        Type("4321");
        Press(Qt::Key_Down);
        Type("17");
        Press(Qt::Key_Tab);
        const bool onSend = QApplication::focusWidget() == send;
        // Typing replaced the default "0" of each cell.
        const QString typed = grid->item(0, 1)->text() + " " + grid->item(1, 1)->text();
        Press(Qt::Key_Enter, Qt::KeypadModifier);
        inEditor = QString("length reached %1, start %2, grid %3; cells \"%4\"; Tab from the grid to %5")
                       .arg(reached)
                       .arg(startReached)
                       .arg(gridReached)
                       .arg(typed, onSend ? "Send Data" : Name(QApplication::focusWidget()));
        if (reached && startReached && gridReached && onSend && typed == "4321 17") inEditor.clear();
        Press(Qt::Key_Escape);
    });
    QVERIFY(TabTo(Control<QPushButton>(main, "WriteData")));
    Press(Qt::Key_Return);
    QVERIFY2(inEditor.isEmpty(), qPrintable(inEditor));
    QVERIFY(!editor.isVisible());
    const Write sent{1, 16, 4, {4321, 17}};
    QTRY_VERIFY_WITH_TIMEOUT(!Slave->Writes().empty(), 10000);
    const std::vector<std::string> lines = Slave->WriteLines();
    QVERIFY2(Slave->Writes().size() == 1 && Slave->Writes().back() == sent, lines.back().c_str());

    // Disconnect by Return, held a moment as a hand holds it: it acts once,
    // when the key comes up, and once idle the focus is on Connect.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QCOMPARE(Name(QApplication::focusWidget()), QStringLiteral("WriteData"));
    QVERIFY(TabTo(disconnect, false));
    QTest::keyPress(disconnect, Qt::Key_Return);
    QVERIFY(disconnect->isDown());
    QVERIFY(!StopRequested);
    QTest::qWait(100);
    QTest::keyRelease(disconnect, Qt::Key_Return);
    QVERIFY(StopRequested);
    QTRY_VERIFY_WITH_TIMEOUT(connect->isEnabled(), 10000);
    QCOMPARE(Name(QApplication::focusWidget()), QStringLiteral("Connect"));
}

void KeyboardTest::tabLeavesTheGrids_data()
{
    QTest::addColumn<bool>("editor");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("previous");
    QTest::newRow("data grid") << false << "CommsStatus" << "ResetWC";
    QTest::newRow("write grid") << true << "ModbusWrite" << "DataFormat";
}

// From a cell of the grid Tab goes to the next control and Shift+Tab to the
// previous one; the arrow keys move between cells. In the write grid the
// in-place editor is open on the cell, with a value typed into it.
void KeyboardTest::tabLeavesTheGrids()
{
    QFETCH(bool, editor);
    QFETCH(QString, next);
    QFETCH(QString, previous);
    QVERIFY(AgreeToTheNotice(*Windows));
    QWidget* window = &Windows->MainForm();
    if (editor) {
        window = &Windows->Form1();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    auto* grid = window->findChild<QTableView*>(editor ? "ModbusWriteData" : "DataView");
    QVERIFY(grid != nullptr);
    const int column = editor ? 1 : 0;
    for (bool forward : {true, false}) {
        grid->setFocus(Qt::MouseFocusReason);
        grid->setCurrentIndex(grid->model()->index(editor ? 0 : 1, column));
        Press(Qt::Key_Down);
        QCOMPARE(grid->currentIndex().row(), editor ? 1 : 2);
        if (editor) {
            Type("9");
            QVERIFY(grid->isAncestorOf(QApplication::focusWidget()));
        } else {
            Press(Qt::Key_Right);
            QCOMPARE(grid->currentIndex().column(), column + 1);
        }
        if (forward) {
            Press(Qt::Key_Tab);
        } else {
            Press(Qt::Key_Backtab, Qt::ShiftModifier);
        }
        QCOMPARE(Name(QApplication::focusWidget()), forward ? next : previous);
    }
    if (editor) {
        // What was typed stays in the cell it was typed into.
        QCOMPARE(grid->model()->index(1, 1).data().toString(), QStringLiteral("9"));
        window->hide();
    }
}

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
