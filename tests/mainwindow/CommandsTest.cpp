// Connect and its refusals, the window states around a poller, the reset
// buttons, the log (colours, limit, clearing) and what the display and the
// pollers read from and write into the window.
#include <QAccessible>
#include <QClipboard>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>

#include "display/Updatehmi.h"
#include "support/LogReading.h"
#include "mainwindow/MainWindowFixture.h"
#include "platform/threads/QtGuiDispatcher.h"
#include "platform/threads/WorkerThread.h"
#include "support/SlaveLink.h"
#include "support/TestSlave.h"

namespace {
const QStringList SettingsGroup = {"MbusSlaveAddress", "MbusFunction", "MbusStartAddress",
                                   "MbusLength", "Timeout", "Delay", "ModbusRTU", "ModbusTCP",
                                   "TCPConfig", "RTUConfig", "DataFormat"};
const QStringList NeverDisabled = {"AllFloats", "Logging", "Button1", "ResetRC", "ResetWC",
                                   "DataView", "CommsStatus"};
}  // namespace

class CommandsTest : public QObject, public MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { InstallQtGuiDispatcher(); }
    void init() { MakeWindow(); }
    void cleanup();

    void connectRefuses_data();
    void connectRefuses();
    void connectDisconnectAndRestore_data();
    void connectDisconnectAndRestore();
    void pollsARealSlave_data();
    void pollsARealSlave();

    void resetButtons_data();
    void resetButtons();
    void resetFlagsReachTheDisplay();
    void countersHeldBackWhilePollingShowTheLatest();

    void logLinesAreColoured_data();
    void logLinesAreColoured();
    void logFollowsItsEndAndLeavesTheFocus();
    void clearLogStartsAfresh();
    void logKeepsTheNewestEntriesAtItsLimit();
    void copyFromTheLogWhilePolling();
    void logIsNamedForScreenReaders();

    void valueCellsDecodeTheCodePage_data();
    void valueCellsDecodeTheCodePage();
    void valueCellsOutsideTheGridAreIgnored();
    void valueCellsComingAgainAreNotRedrawn_data() { valueCellsDecodeTheCodePage_data(); }
    void valueCellsComingAgainAreNotRedrawn();
    void valueCellsRedrawWhatChanged();
    void settingsAsThePollerReadsThem();
    void writeDataOpensTheEditorAndItsQueue();

private:
    void ExpectIdle();
    void ExpectSettingsEnabled(bool enabled);
    void WaitForPollers();
};

void CommandsTest::cleanup()
{
    if (Window) {
        StopRequested = true;
        WaitForPollers();
    }
    DropWindow();
    StopRequested = false;
}

// Pollers end through the GUI thread, so the event loop runs meanwhile.
void CommandsTest::WaitForPollers()
{
    QTRY_VERIFY_WITH_TIMEOUT(WorkerThread::RunningCount() == 0, 20000);
}

void CommandsTest::ExpectSettingsEnabled(bool enabled)
{
    for (const QString& name : SettingsGroup) {
        QVERIFY2(Control<QWidget>(qPrintable(name))->isEnabled() == enabled, qPrintable(name));
    }
    for (const QString& name : NeverDisabled) {
        QVERIFY2(Control<QWidget>(qPrintable(name))->isEnabled(), qPrintable(name));
    }
}

void CommandsTest::ExpectIdle()
{
    QVERIFY(Button("Connect")->isEnabled());
    QVERIFY(!Button("Disconnect")->isEnabled());
    QVERIFY(!Button("WriteData")->isEnabled());
    ExpectSettingsEnabled(true);
}

void CommandsTest::connectRefuses_data()
{
    QTest::addColumn<QStringList>("emptied");
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    QTest::newRow("start") << QStringList{"MbusStartAddress"} << false << "127.0.0.1"
                           << "Please insert correct Start Address";
    QTest::newRow("start and length: start first")
        << QStringList{"MbusLength", "MbusStartAddress"} << false << "127.0.0.1"
        << "Please insert correct Start Address";
    QTest::newRow("slave") << QStringList{"MbusSlaveAddress", "Timeout"} << false << "127.0.0.1"
                           << "Please insert correct Slave Address";
    QTest::newRow("length") << QStringList{"MbusLength", "Delay"} << false << "127.0.0.1"
                            << "Please insert correct Length";
    QTest::newRow("timeout") << QStringList{"Timeout", "TCPPort"} << false << "127.0.0.1"
                             << "Please insert correct Timeout";
    QTest::newRow("delay") << QStringList{"Delay"} << true << "127.0.0.1" << "Please insert correct Delay";
    QTest::newRow("TCP port, also for RTU") << QStringList{"TCPPort"} << false << "127.0.0.1"
                                            << "Please insert correct TCP Port Nr";
    QTest::newRow("fields come before the address")
        << QStringList{"TCPPort"} << true << "192.168.1.300" << "Please insert correct TCP Port Nr";
    QTest::newRow("address part above 255") << QStringList{} << true << "192.168.1.300"
                                            << "Please insert correct IP Address";
    QTest::newRow("address empty") << QStringList{} << true << "" << "Please insert correct IP Address";
    QTest::newRow("address a name") << QStringList{} << true << "localhost" << "Please insert correct IP Address";
}

void CommandsTest::connectRefuses()
{
    QFETCH(QStringList, emptied);
    QFETCH(bool, tcp);
    QFETCH(QString, address);
    QFETCH(QString, message);
    Check(tcp ? "ModbusTCP" : "ModbusRTU")->setChecked(true);
    Edit("TCPAddress")->setText(address);
    for (const QString& name : emptied) {
        Edit(qPrintable(name))->clear();
    }
    StopRequested = true;

    Button("Connect")->click();

    QCOMPARE(BoxLines(*Boxes), QStringList{BoxLine("Error !", message.toStdString())});
    QCOMPARE(WorkerThread::RunningCount(), 0);
    QVERIFY(StopRequested);
    ExpectIdle();
}

void CommandsTest::connectDisconnectAndRestore_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::newRow("TCP") << true;
    QTest::newRow("RTU") << false;
}

void CommandsTest::connectDisconnectAndRestore()
{
    QFETCH(bool, tcp);
    // A slave that answers, so that a TCP poller keeps polling; an RTU
    // poller on a port that does not open ends by itself.
    TestSlave slave;
    QVERIFY2(slave.Ready(), slave.Error().c_str());
    Check(tcp ? "ModbusTCP" : "ModbusRTU")->setChecked(true);
    Edit("TCPPort")->setText(QString::fromStdString(slave.PortText()));
    Combo("COMNr")->setEditText("/nonexistent/quorvane-port");

    // The poller hands anything to the window only once the event loop
    // runs, so right after the click the window is in its polling state.
    Button("Connect")->click();
    QVERIFY(!Button("Connect")->isEnabled());
    QVERIFY(Button("Disconnect")->isEnabled());
    QVERIFY(Button("WriteData")->isEnabled());
    ExpectSettingsEnabled(false);
    if (tcp) {
        QVERIFY(!StopRequested);
        Button("Disconnect")->click();
        QVERIFY(!Button("Disconnect")->isEnabled());
        QVERIFY(Button("WriteData")->isEnabled());
        QVERIFY(StopRequested);
    }
    // The poller gives the controls back as its last step: a TCP poller
    // after Disconnect, the serial one at once since its port fails.
    QTRY_VERIFY_WITH_TIMEOUT(Button("Connect")->isEnabled(), 10000);
    WaitForPollers();
    QVERIFY(!StopRequested);
    ExpectIdle();
    if (!tcp) {
        QVERIFY(Boxes->WaitFor(1));
        QCOMPARE(Boxes->Boxes().front().Title, std::string("Error !"));
    }
}

void CommandsTest::pollsARealSlave_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QStringList>("cells");  // "column:row:text"
    // The slave's map: holding register i reads 1000 + i, input register i
    // reads i, coil i is set when i is even.
    QTest::newRow("TCP, holding registers over two pairs")
        << true << 2 << "30" << QStringList{"1:1:1000", "1:25:1024", "3:5:1029", "2:5:400030"};
    QTest::newRow("RTU, input registers") << false << 3 << "10" << QStringList{"1:1:0", "1:10:9", "0:10:300010"};
    QTest::newRow("RTU, coils") << false << 0 << "5" << QStringList{"1:1:1", "1:2:0", "1:5:1", "0:1:000001"};
}

void CommandsTest::pollsARealSlave()
{
    QFETCH(bool, tcp);
    QFETCH(int, function);
    QFETCH(QString, length);
    QFETCH(QStringList, cells);
    SlaveLink link(!tcp);  // at 9600 baud, the window's default rate
    QVERIFY2(link.Ready(), link.Error().c_str());
    Check(tcp ? "ModbusTCP" : "ModbusRTU")->setChecked(true);
    Edit("TCPPort")->setText(QString::fromStdString(link.Slave().PortText()));
    if (!tcp) {
        Combo("COMNr")->setEditText(QString::fromStdString(link.MasterDevice()));
    }
    Choose(Combo("MbusFunction"), function);
    Edit("Delay")->setText("20");
    Edit("MbusLength")->setText(length);
    Button("Connect")->click();
    QCOMPARE(WorkerThread::RunningCount(), 1);

    for (const QString& cell : cells) {
        const QStringList parts = cell.split(':');
        QTRY_COMPARE_WITH_TIMEOUT(Cell(parts[0].toInt(), parts[1].toInt()), parts[2], 10000);
    }
    QCOMPARE(Control<QLabel>("LastReadError")->text(), QStringLiteral("None"));
    QVERIFY(Edit("ReadCounter")->text().toInt() >= 1);
    QVERIFY(Log()->Text().startsWith("TX: [0x"));

    Button("Disconnect")->click();
    QTRY_VERIFY_WITH_TIMEOUT(Button("Connect")->isEnabled(), 10000);
    WaitForPollers();
    QVERIFY(!StopRequested);
    ExpectIdle();
    QVERIFY2(Boxes->Empty(), qPrintable(BoxLines(*Boxes).join('\n')));
}

void CommandsTest::resetButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("errors");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("read");
    QTest::newRow("read") << "ResetRC" << "ReadCounter" << "ReadErrors" << "LastReadError" << true;
    QTest::newRow("write") << "ResetWC" << "WriteCounter" << "WriteErrors" << "LastWriteError" << false;
}

void CommandsTest::resetButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, counter);
    QFETCH(QString, errors);
    QFETCH(QString, label);
    QFETCH(bool, read);
    if (read) {
        Window->ShowReadStatus("7", "3", "Time Out", true);
    } else {
        Window->ShowWriteStatus("7", "3", "Time Out", true);
    }
    QLabel* status = Control<QLabel>(qPrintable(label));
    QCOMPARE(status->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(status->text(), QStringLiteral("Time Out"));

    Button(qPrintable(button))->click();

    QCOMPARE(Edit(qPrintable(counter))->text(), QStringLiteral("0"));
    QCOMPARE(Edit(qPrintable(errors))->text(), QStringLiteral("0"));
    QCOMPARE(status->text(), QStringLiteral("None"));
    QCOMPARE(status->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    // Only the pressed side's flag is set, and taking it clears it.
    QCOMPARE(Window->TakeResetReadCounters(), read);
    QCOMPARE(Window->TakeResetWriteCounters(), !read);
    QVERIFY(!Window->TakeResetReadCounters());
    QVERIFY(!Window->TakeResetWriteCounters());
}

void CommandsTest::resetFlagsReachTheDisplay()
{
    UpdateHMI& display = TcpDisplayState();
    QCOMPARE(display.Target, static_cast<DisplayTarget*>(Window.get()));
    QCOMPARE(SerialDisplayState().Target, static_cast<DisplayTarget*>(Window.get()));
    display.ReadCount = 41;
    display.ReadErrorCount = 9;
    display.WriteCount = 12;
    display.WriteErrorCount = 2;

    Button("ResetRC")->click();
    Button("ResetWC")->click();
    display.NewData = false;
    display.SetReadResult(Result::Success);
    display.ShowRead();
    display.TxFrame = {0x01, 0x06};
    display.RxFrame = {};
    display.SetWriteResult(Result::TimeOut);
    display.ShowWrite();

    QCOMPARE(Edit("ReadCounter")->text(), QStringLiteral("1"));
    QCOMPARE(Edit("ReadErrors")->text(), QStringLiteral("0"));
    QCOMPARE(Edit("WriteCounter")->text(), QStringLiteral("1"));
    QCOMPARE(Edit("WriteErrors")->text(), QStringLiteral("1"));
    QCOMPARE(Control<QLabel>("LastWriteError")->text(), QStringLiteral("Time Out"));
    QCOMPARE(Control<QLabel>("LastWriteError")->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(Log()->Text().endsWith("TX: [0x01][0x06]\nRX: \n"));
}

// While a poller runs, the window is drawn at most once a refresh period,
// and counters given in between wait for the refresh: the screen keeps the
// older texts until then. Whatever waited, the refresh shows the latest
// counts, and a reset button pressed meanwhile stands.
void CommandsTest::countersHeldBackWhilePollingShowTheLatest()
{
    Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
    Button("Connect")->setEnabled(false);  // as while a poller runs
    // The window's own drawings: one asked for within a period of the last
    // is held back and makes none.
    struct PaintCounter : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) ++Count;
            return false;
        }
    } paints;
    Window->installEventFilter(&paints);
    QElapsedTimer drawn;
    const auto drawNow = [&] {
        // Until the window really draws: a drawing made by whatever the
        // event loop did while waiting may have come within the period.
        // The clock starts before the drawing, so that it never shows less
        // time since the drawing than the window counts.
        for (;;) {
            QTest::qWait(TMainForm::DisplayRefreshMs);
            const int before = paints.Count;
            drawn.start();
            Window->repaint();
            if (paints.Count > before) break;
        }
    };
    // The status line as shown: read counters and result, then write's.
    const auto shown = [this] {
        return QStringList{Edit("ReadCounter")->text(), Edit("ReadErrors")->text(),
                           Control<QLabel>("LastReadError")->text(), Edit("WriteCounter")->text(),
                           Edit("WriteErrors")->text(), Control<QLabel>("LastWriteError")->text()};
    };
    // Only a machine stalled for a whole period lets the drawing through.
    const auto stillHeld = [&] { return drawn.elapsed() < TMainForm::DisplayRefreshMs; };

    drawNow();
    Window->ShowReadStatus("7", "3", "Time Out", true);
    Window->ShowWriteStatus("2", "0", "None", false);
    Window->ShowReadStatus("8", "3", "Time Out", true);
    QStringList before = shown();
    if (stillHeld()) QCOMPARE(before, (QStringList{"0", "0", "None", "0", "0", "None"}));
    Window->RefreshDisplay();
    QCOMPARE(shown(), (QStringList{"8", "3", "Time Out", "2", "0", "None"}));
    QCOMPARE(Control<QLabel>("LastReadError")->palette().color(QPalette::WindowText), QColor(Qt::red));

    drawNow();
    Window->ShowReadStatus("9", "4", "Time Out", true);
    Window->ShowWriteStatus("3", "1", "Time Out", true);
    before = shown();
    if (stillHeld()) QCOMPARE(before, (QStringList{"8", "3", "Time Out", "2", "0", "None"}));
    Button("ResetRC")->click();
    Window->RefreshDisplay();
    QCOMPARE(shown(), (QStringList{"0", "0", "None", "3", "1", "Time Out"}));
    QCOMPARE(Control<QLabel>("LastReadError")->palette().color(QPalette::WindowText), QColor(0, 128, 0));

    drawNow();
    Window->ShowWriteStatus("4", "2", "Time Out", true);
    Button("ResetWC")->click();
    Window->RefreshDisplay();
    QCOMPARE(shown(), (QStringList{"0", "0", "None", "0", "0", "None"}));
}

void CommandsTest::logLinesAreColoured_data()
{
    QTest::addColumn<bool>("rxError");
    QTest::addColumn<QString>("rxColour");
    QTest::newRow("good answer: white") << false << "#ffffff";
    QTest::newRow("failed answer: red") << true << "#ff0000";
}

void CommandsTest::logLinesAreColoured()
{
    QFETCH(bool, rxError);
    QFETCH(QString, rxColour);
    Window->AppendLog("TX: [0x01][0x03]\n", "RX: [0x01]\n", rxError);
    Window->AppendLog("TX: [0x02]\n", "RX: \n", false);
    QCOMPARE(Log()->Text(), QStringLiteral("TX: [0x01][0x03]\nRX: [0x01]\nTX: [0x02]\nRX: \n"));
    QCOMPARE(LogRuns(Log()), (QStringList{"#a6caf0:TX: [0x01][0x03]", rxColour + ":RX: [0x01]",
                                          "#a6caf0:TX: [0x02]", "#ffffff:RX: "}));
    Log()->ensurePolished();
    QCOMPARE(Log()->palette().color(QPalette::Base), QColor(Qt::black));
}

// Shown polls keep the newest line in view and leave the keyboard focus
// where the user has it; "Clear log" gives the log the focus.
void CommandsTest::logFollowsItsEndAndLeavesTheFocus()
{
    Window->show();
    Window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Window.get()));
    Button("ResetRC")->setFocus();
    for (int entry = 0; entry < 200; ++entry) {
        Window->AppendLog("TX: [0x01]\n", "RX: [0x02]\n", false);
    }
    // The entries are in the log, with every change that brought.
    QCOMPARE(Log()->LineCount(), 401);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Button("ResetRC")));
    const QScrollBar* scroll = Log()->verticalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), scroll->maximum());

    Button("Button1")->click();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Log()));
}

void CommandsTest::clearLogStartsAfresh()
{
    Window->AppendLog("TX: [0x01]\n", "RX: [0x02]\n", true);
    Log()->SelectAll();
    Button("Button1")->click();
    QCOMPARE(Log()->Text(), QString());
    QVERIFY(!Log()->HasSelection());
    QCOMPARE(Log()->FirstVisibleLine(), 0);
    Window->AppendLog("TX: [0x03]\n", "RX: [0x04]\n", false);
    QCOMPARE(Log()->LineText(0), QStringLiteral("TX: [0x03]"));
    QCOMPARE(LogRuns(Log()).first(), QStringLiteral("#a6caf0:TX: [0x03]"));
}

// A log at its limit drops its oldest lines, whole, for the entries that
// come: it ends with the newest entry and stays within the limit. A
// selection and a view scrolled up stay on their lines while those last;
// Ctrl+End goes to the end and follows it again, selection or not.
void CommandsTest::logKeepsTheNewestEntriesAtItsLimit()
{
    // Built by appending: gcc 12 takes the temporary of `string + "\n"`
    // for a copy out of bounds (-Warray-bounds).
    std::string line(99, 'x');
    line += '\n';
    std::string bulk;
    for (int i = 0; i < TMainForm::LogLimit / 100 - 2; ++i) {
        bulk += line;
    }
    bulk += std::string(90, 'y');
    Window->AppendLog(bulk, "RX: [0x01][0x02][0x03]\n", false);
    LogView* log = Log();
    QCOMPARE(log->Text().size(), TMainForm::LogLimit - 200 + 90 + 23);
    QVERIFY(log->Text().startsWith(QString::fromStdString(line)));

    // A line in the middle selected, scrolled up to it.
    const int chosen = log->LineCount() / 2;
    log->Select(log->LineStart(chosen), log->LineStart(chosen) + 10);
    const QString selected = log->SelectedText();
    log->ShowPosition(log->LineStart(chosen));
    const int firstShown = log->FirstVisibleLine();
    QVERIFY(!log->AtEnd());
    for (int n = 0; n < 3; ++n) {
        std::string entry = "TX: more " + std::to_string(n);
        entry.append(90, '0').append("\n");
        Window->AppendLog(entry, "RX: more\n", false);
        const QString text = Log()->Text();
        QVERIFY(text.size() <= TMainForm::LogLimit);
        QVERIFY(text.endsWith(QString("TX: more %1").arg(n) + QString(90, '0') + "\nRX: more\n"));
        QVERIFY(text.startsWith(QString::fromStdString(line)));
    }
    // A good part of the limit went at once, in whole lines.
    const int droppedLines = firstShown - log->FirstVisibleLine();
    QVERIFY2(droppedLines > 1000, qPrintable(QString("%1 %2 %3").arg(firstShown).arg(log->FirstVisibleLine()).arg(log->LineCount())));
    QCOMPARE(log->SelectionStart(), log->LineStart(chosen - droppedLines));
    QCOMPARE(log->SelectedText(), selected);
    QVERIFY(!log->AtEnd());

    log->setFocus();
    QTest::keyClick(log, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(log->AtEnd());
    Window->AppendLog("TX: last\n", "RX: last\n", false);
    QVERIFY(Log()->AtEnd());
    QCOMPARE(log->LineText(log->LineCount() - 2), QStringLiteral("RX: last"));
    QCOMPARE(log->SelectedText(), selected);

    Button("Button1")->click();
    Window->AppendLog("TX: again\n", "RX: again\n", false);
    QCOMPARE(Log()->Text(), QStringLiteral("TX: again\nRX: again\n"));
}

// A person copies frames out of the log while a slave is polled at Delay
// 100: selects three lines with the mouse, copies them with Ctrl+C and with
// the context menu while entries keep coming, reads further up while more
// come, and goes back to the end to follow again.
void CommandsTest::copyFromTheLogWhilePolling()
{
    TestSlave slave;
    QVERIFY2(slave.Ready(), slave.Error().c_str());
    Window->show();
    Window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Window.get()));
    Check("ModbusTCP")->setChecked(true);
    Edit("TCPPort")->setText(QString::fromStdString(slave.PortText()));
    Edit("MbusLength")->setText("10");
    Edit("Delay")->setText("100");
    Button("Connect")->click();
    LogView* log = Control<LogView>("CommsStatus");
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Waits for n more entries, two lines each, shown in the log.
    const auto entriesArrive = [log](int n) {
        const int lines = log->LineCount() + 2 * n;
        return QTest::qWaitFor([&] { return log->LineCount() >= lines; }, 20000);
    };
    const auto lineY = [log](int line) { return log->CharacterRect(log->LineStart(line)).center().y(); };
    QVERIFY(entriesArrive(12));
    QVERIFY(log->AtEnd());
    QVERIFY(log->FirstVisibleLine() > 0);

    // Three lines, from the start of one to the start of the fourth.
    const int first = log->FirstVisibleLine() + 1;
    const QString lines = log->Text().mid(log->LineStart(first), log->LineStart(first + 3) - log->LineStart(first));
    QCOMPARE(lines.count('\n'), 3);
    QVERIFY(lines.startsWith("TX: [0x") || lines.startsWith("RX: [0x"));
    QWidget* area = log->viewport();
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(1, lineY(first)));
    QTest::mouseMove(area, QPoint(40, lineY(first + 2)));
    QTest::mouseMove(area, QPoint(1, lineY(first + 3)));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(1, lineY(first + 3)));
    QCOMPARE(log->SelectedText(), lines);
    const int shownFirst = log->FirstVisibleLine();

    QVERIFY(entriesArrive(10));
    QCOMPARE(log->SelectedText(), lines);
    QCOMPARE(log->FirstVisibleLine(), shownFirst);
    QTest::keyClick(log, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), lines);

    clipboard->clear();
    QVERIFY(entriesArrive(2));
    QVERIFY(ChooseFromContextMenu(log, QPoint(40, lineY(first + 1)), "edit-copy").Enabled);
    QCOMPARE(clipboard->text(), lines);
    QVERIFY(ChooseFromContextMenu(log, QPoint(40, lineY(first + 1)), "select-all").Enabled);
    QCOMPARE(log->SelectionStart(), 0);
    QCOMPARE(log->SelectionEnd(), log->Text().size());

    // A click drops the selection; then up a page to read: the view stays.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(40, lineY(first)));
    QVERIFY(!log->HasSelection());
    QTest::keyClick(log, Qt::Key_PageUp);
    const int reading = log->FirstVisibleLine();
    const QString readLine = log->LineText(reading);
    QVERIFY(!log->AtEnd());
    QVERIFY(entriesArrive(10));
    QCOMPARE(log->FirstVisibleLine(), reading);
    QCOMPARE(log->LineText(log->FirstVisibleLine()), readLine);

    // Back at the end: it follows the entries again.
    QTest::keyClick(log, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(log->AtEnd());
    const int atEnd = log->FirstVisibleLine();
    QVERIFY(entriesArrive(10));
    QVERIFY(log->AtEnd());
    QVERIFY(log->FirstVisibleLine() >= atEnd + 20);

    Button("Disconnect")->click();
    QTRY_VERIFY_WITH_TIMEOUT(Button("Connect")->isEnabled(), 10000);
    QVERIFY2(Boxes->Empty(), qPrintable(BoxLines(*Boxes).join('\n')));
}

void CommandsTest::logIsNamedForScreenReaders()
{
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(Log());
    QVERIFY(reader != nullptr);
    QCOMPARE(reader->role(), QAccessible::EditableText);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Communication log"));
    QVERIFY(reader->state().readOnly);
}

void CommandsTest::valueCellsDecodeTheCodePage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("65535") << "65535";
    QTest::newRow("zero byte ends the text") << QByteArray("B\0A", 3) << "B";
    QTest::newRow("zero first: empty") << QByteArray("\0A", 2) << "";
    QTest::newRow("euro sign") << QByteArray("\x80") << QString::fromUtf8("\u20AC");
    QTest::newRow("unassigned 0x81 stays a control") << QByteArray("\x81") << QString(QChar(0x81));
    QTest::newRow("y with diaeresis 0x9F") << QByteArray("\x9F") << QString::fromUtf8("\u0178");
    QTest::newRow("right quote 0x92") << QByteArray("\x92") << QString::fromUtf8("\u2019");
    QTest::newRow("Latin-1 above 0x9F") << QByteArray("\xE9\xFF") << QString::fromUtf8("\u00E9\u00FF");
}

void CommandsTest::valueCellsDecodeTheCodePage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    Window->SetValueCell(7, 25, bytes.toStdString());
    QCOMPARE(Cell(7, 25), shown);
}

void CommandsTest::valueCellsOutsideTheGridAreIgnored()
{
    Window->SetValueCell(1, 1, "12");
    for (const QPoint cell : {QPoint(0, 1), QPoint(1, 0), QPoint(1, 26), QPoint(9, 1), QPoint(-1, 1)}) {
        Window->SetValueCell(cell.x(), cell.y(), "99");
    }
    QCOMPARE(Cell(1, 1), QStringLiteral("12"));
    QCOMPARE(Cell(0, 1), QStringLiteral("400001"));
    QCOMPARE(Cell(1, 0), QStringLiteral("Value"));
    // A new layout starts with empty value cells.
    Edit("MbusLength")->setText("50");
    QCOMPARE(Cell(1, 1), QString());
}

// The grid redraws only cells whose text changed: a text that comes again,
// in any of its byte forms, is left alone and still shown.
void CommandsTest::valueCellsComingAgainAreNotRedrawn()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    Window->SetValueCell(7, 25, bytes.toStdString());
    Window->RefreshDisplay();
    QSignalSpy redraws(Grid()->model(), &QAbstractItemModel::dataChanged);
    Window->SetValueCell(7, 25, bytes.toStdString());
    Window->SetValueCell(7, 25, bytes.toStdString() + std::string(1, '\0') + "tail");
    Window->RefreshDisplay();
    QCOMPARE(redraws.size(), 0);
    QCOMPARE(Cell(7, 25), shown);

    Window->SetValueCell(7, 25, "!" + bytes.toStdString());
    QCOMPARE(Cell(7, 25), "!" + shown);
    Window->RefreshDisplay();
    QCOMPARE(redraws.size(), 1);
}

void CommandsTest::valueCellsRedrawWhatChanged()
{
    Edit("MbusLength")->setText("100");  // value columns 1, 3, 5 and 7
    QSignalSpy redraws(Grid()->model(), &QAbstractItemModel::dataChanged);
    const QAbstractItemModel* model = Grid()->model();
    Window->SetValueCell(3, 5, "12");
    Window->SetValueCell(5, 2, "7");
    Window->RefreshDisplay();
    QCOMPARE(redraws.size(), 1);
    // The changed cells and what lies between them.
    QCOMPARE(redraws[0][0].toModelIndex(), model->index(2, 3));
    QCOMPARE(redraws[0][1].toModelIndex(), model->index(5, 5));

    Window->SetValueCell(3, 5, "13");
    Window->RefreshDisplay();
    QCOMPARE(redraws.size(), 2);
    QCOMPARE(redraws[1][0].toModelIndex(), model->index(5, 3));
    QCOMPARE(redraws[1][1].toModelIndex(), model->index(5, 3));
    QCOMPARE(Cell(3, 5), QStringLiteral("13"));
    // Texts that only begin or end the same are changes too.
    for (const char* text : {"1", "130", "3", ""}) {
        Window->SetValueCell(3, 5, text);
        QCOMPARE(Cell(3, 5), QString::fromLatin1(text));
    }

    // A new layout empties the cells: the same text comes in again.
    Window->SetValueCell(3, 5, "13");
    Edit("MbusLength")->setText("120");
    QCOMPARE(Cell(3, 5), QString());
    Window->SetValueCell(3, 5, "13");
    QCOMPARE(Cell(3, 5), QStringLiteral("13"));
}

void CommandsTest::settingsAsThePollerReadsThem()
{
    Edit("MbusSlaveAddress")->setText("17");
    Edit("MbusStartAddress")->setText("40");
    Edit("MbusLength")->setText("8");
    Edit("Timeout")->setText("250");
    Edit("Delay")->setText("0");
    Edit("TCPAddress")->setText("10.0.0.2");
    Edit("TCPPort")->setText("1502");
    Choose(Combo("BaudRate"), 10);
    Choose(Combo("Parity"), 2);
    Choose(Combo("StopBits"), 1);
    Choose(Combo("HWControl"), 1);
    Choose(Combo("MbusFunction"), 3);
    Choose(Combo("DataFormat"), 6);
    Combo("COMNr")->setEditText("/dev/ttyUSB0");
    Check("AllFloats")->setChecked(true);
    Check("Logging")->setChecked(false);

    PollerSettings& poller = *Window;
    DisplayTarget& display = *Window;
    const std::pair<std::string, std::string> texts[] = {
        {poller.SlaveAddressText(), "17"}, {poller.ReadStartText(), "40"},
        {poller.ReadLengthText(), "8"},    {display.LengthText(), "8"},
        {poller.TimeoutText(), "250"},     {poller.DelayText(), "0"},
        {poller.TcpAddressText(), "10.0.0.2"}, {poller.TcpPortText(), "1502"},
        {poller.ComPortText(), "/dev/ttyUSB0"},
    };
    for (const auto& [actual, expected] : texts) {
        QCOMPARE(actual, expected);
    }
    const std::pair<int, int> indexes[] = {
        {poller.BaudRateIndex(), 10}, {poller.ParityIndex(), 2}, {poller.StopBitsIndex(), 1},
        {poller.FlowControlIndex(), 1}, {poller.ReadFunctionIndex(), 3}, {display.FunctionIndex(), 3},
        {display.FormatIndex(), 6},
    };
    for (const auto& [actual, expected] : indexes) {
        QCOMPARE(actual, expected);
    }
    QVERIFY(display.AllFloatsChecked());
    QVERIFY(!display.LoggingChecked());

    // Text typed into a list that matches no item leaves none selected.
    QComboBox* baud = Combo("BaudRate");
    baud->lineEdit()->clear();
    QTest::keyClicks(baud->lineEdit(), "9601");
    QCOMPARE(poller.BaudRateIndex(), -1);
    QCOMPARE(baud->currentText(), QStringLiteral("9601"));
}

void CommandsTest::writeDataOpensTheEditorAndItsQueue()
{
    QCOMPARE(&Window->CurrentWriteQueue(), &Window->CurrentWriteQueue());
    WriteQueue* own = &Window->CurrentWriteQueue();
    Window->WriteDataClick();  // no editor yet: nothing happens

    WriteQueue editorQueue;
    int opened = 0;
    Window->SetWriteEditor([&opened] { ++opened; }, &editorQueue);
    QCOMPARE(&Window->CurrentWriteQueue(), &editorQueue);
    QVERIFY(own != &editorQueue);
    Button("WriteData")->setEnabled(true);
    Button("WriteData")->click();
    QCOMPARE(opened, 1);
}

QTEST_MAIN(CommandsTest)
#include "CommandsTest.moc"
