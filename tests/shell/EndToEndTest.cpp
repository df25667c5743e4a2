// A whole run as a user makes it, on whatever screen the test is given
// (the real windows under Wine, Qt's offscreen screen elsewhere): the start
// notice shows over the locked main window; agreeing unlocks it; the
// program polls the libmodbus test slave over TCP and, through a serial
// line, over RTU, and the grid shows the slave's registers; "Write Data To
// Slave" writes one register, which changes in the slave; Disconnect stops
// the polls. Every click is pressed, held and released as a hand does.
//
// With QUORVANE_PICTURES naming a folder, the test also saves each window
// as the screen shows it, frame included (windows-*.png).
#include <QAbstractItemView>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <memory>

#include "platform/widgets/LogView.h"
#include "shell/RunFixture.h"
#include "support/SlaveLink.h"

namespace {
// The grid shows four pairs of columns, address and value, 25 rows each.
constexpr int GridRows = 25;
constexpr int PolledRegisters = 100;  // the window's default length, from address 1

QString GridText(TMainForm& main, int index)
{
    const QAbstractItemModel* model = Control<QAbstractItemView>(main, "DataView")->model();
    return model->data(model->index(index % GridRows + 1, 2 * (index / GridRows) + 1)).toString();
}

// The first register (0-based) whose cell does not show the slave's value,
// or -1 when the grid shows them all.
int FirstMismatch(TMainForm& main, const std::vector<std::uint16_t>& registers)
{
    for (int i = 0; i < static_cast<int>(registers.size()); ++i) {
        if (GridText(main, i) != QString::number(registers[i])) return i;
    }
    return -1;
}

// Pressed, held a tenth of a second and released, in the middle of the
// control.
void HeldClick(QWidget* control)
{
    const QPoint middle = control->rect().center();
    QTest::mousePress(control, Qt::LeftButton, {}, middle);
    QTest::qWait(100);
    QTest::mouseRelease(control, Qt::LeftButton, {}, middle);
}

// Saves the window as the screen shows it, frame and all, when
// QUORVANE_PICTURES names a folder. Empty when saved or not asked for,
// else what went wrong.
QString SavePicture(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("QUORVANE_PICTURES");
    if (folder.isEmpty()) return {};
    window.raise();
    window.activateWindow();
    QTest::qWait(500);  // until the window manager has drawn the frame
    const QRect frame = window.frameGeometry();
    const QImage picture =
        window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    // A screen that cannot be read gives an empty or one-coloured picture.
    const QRgb corner = picture.isNull() ? 0 : picture.pixel(0, 0);
    bool drawn = false;
    for (int y = 0; y < picture.height() && !drawn; y += 4) {
        for (int x = 0; x < picture.width() && !drawn; x += 4) drawn = picture.pixel(x, y) != corner;
    }
    if (!drawn) return "the screen gave no picture of " + name;
    const QString path = folder + '/' + name;
    if (!picture.save(path)) return "cannot write " + path;
    return {};
}
}  // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private:
    RecordedRun Run;
    QuorvaneWindows* Windows = nullptr;

    TMainForm& Main() { return Windows->MainForm(); }

    // Opens the write editor with "Write Data To Slave", sends one
    // function 06 write of `value` to register `address` (1-based), saves
    // its picture under `picture` (if named) and closes it with Escape.
    // Empty when all of it went as a user sees it, else what did not.
    QString WriteOneRegister(TestSlave& slave, int address, int value, const QString& picture)
    {
        TForm1& editor = Windows->Form1();
        QString problem = "the write editor did not open";
        // The editor is modal: it runs inside the button's release.
        QTimer opened;
        connect(&opened, &QTimer::timeout, this, [&] {
            if (QApplication::activeModalWidget() != &editor) return;
            opened.stop();
            problem.clear();
            FillWriteEditor(editor, {"F1", "S" + QString::number(address), "V1=" + QString::number(value)});
            HeldClick(Control<QPushButton>(editor, "ModbusWrite"));
            const TestSlave::RecordedWrite expected{1, 6, address - 1, {static_cast<std::uint16_t>(value)}};
            if (!QTest::qWaitFor([&] { return !slave.Writes().empty(); }, 10000)) {
                problem = "the slave received no write";
            } else if (slave.Writes() != std::vector<TestSlave::RecordedWrite>{expected}) {
                problem = "the slave received another write than the one sent";
            } else if (!picture.isEmpty()) {
                problem = SavePicture(editor, picture);
            }
            QTest::keyClick(&editor, Qt::Key_Escape);
        });
        opened.start(20);
        HeldClick(Control<QPushButton>(Main(), "WriteData"));
        if (problem.isEmpty() && editor.isVisible()) problem = "Escape left the write editor open";
        return problem;
    }

private slots:
    void initTestCase()
    {
        Run.Start();
        Windows = Run.Windows.get();
    }

    void cleanupTestCase()
    {
        StopRequested = true;
        QTRY_VERIFY_WITH_TIMEOUT(WorkerThread::RunningCount() == 0, 20000);
        const std::string box = Run.End();
        QVERIFY2(box.empty(), box.c_str());
    }

    void agreeingToTheStartNoticeUnlocksTheMainWindow()
    {
        TForm2* notice = Windows->Form2();
        QVERIFY(QTest::qWaitForWindowExposed(notice));
        QVERIFY(QTest::qWaitForWindowExposed(&Main()));
        QVERIFY(!Main().isEnabled());
        const QString saved = SavePicture(*notice, "windows-start-notice.png");
        QVERIFY2(saved.isEmpty(), qPrintable(saved));

        HeldClick(Control<QPushButton>(*notice, "Button1"));
        QVERIFY(Main().isEnabled());
        QTRY_VERIFY(Windows->Form2() == nullptr);
    }

    void pollsWritesAndStops_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<int>("written");  // the register written, 1-based
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("mainPicture");
        QTest::addColumn<QString>("editorPicture");
        QTest::newRow("TCP") << true << 5 << 4660 << "windows-main-tcp.png" << "windows-write-editor.png";
        QTest::newRow("COM port") << false << 77 << 31000 << "windows-main-com.png" << "";
    }

    void pollsWritesAndStops()
    {
        QFETCH(bool, tcp);
        QFETCH(int, written);
        QFETCH(int, value);
        QFETCH(QString, mainPicture);
        QFETCH(QString, editorPicture);
        SlaveLink link(!tcp);  // 9600 baud, the window's default rate
        QVERIFY2(link.Ready(), link.Error().c_str());
        TestSlave& slave = link.Slave();
        std::vector<std::uint16_t> registers;
        QVERIFY2(slave.ReadHolding(0, PolledRegisters, registers), slave.Error().c_str());
        PollerStop stopAtEnd;
        TMainForm& main = Main();

        // Holding registers 1 to 100, the window's defaults, every 100 ms.
        Control<QCheckBox>(main, tcp ? "ModbusTCP" : "ModbusRTU")->setChecked(true);
        Control<QLineEdit>(main, "TCPPort")->setText(QString::fromStdString(slave.PortText()));
        if (!tcp) Control<QComboBox>(main, "COMNr")->setEditText(QString::fromStdString(link.MasterDevice()));
        Control<QLineEdit>(main, "Delay")->setText("100");
        HeldClick(Control<QPushButton>(main, "Connect"));
        QVERIFY(Control<QPushButton>(main, "Disconnect")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(FirstMismatch(main, registers), -1, 15000);
        QCOMPARE(Control<QLabel>(main, "LastReadError")->text(), QStringLiteral("None"));
        main.RefreshDisplay();
        QVERIFY(Control<LogView>(main, "CommsStatus")->Text().startsWith("TX: [0x"));
        // The write counter shows this link's writes from 0.
        HeldClick(Control<QPushButton>(main, "ResetWC"));
        QTRY_COMPARE_WITH_TIMEOUT(Control<QLineEdit>(main, "WriteCounter")->text(), QStringLiteral("0"), 5000);
        const QString saved = SavePicture(main, mainPicture);
        QVERIFY2(saved.isEmpty(), qPrintable(saved));

        const QString wrote = WriteOneRegister(slave, written, value, editorPicture);
        QVERIFY2(wrote.isEmpty(), qPrintable(wrote));
        std::vector<std::uint16_t> after;
        QVERIFY2(slave.ReadHolding(written - 1, 1, after), slave.Error().c_str());
        QCOMPARE(after, std::vector<std::uint16_t>{static_cast<std::uint16_t>(value)});
        registers[written - 1] = static_cast<std::uint16_t>(value);
        QTRY_COMPARE_WITH_TIMEOUT(FirstMismatch(main, registers), -1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(Control<QLineEdit>(main, "WriteCounter")->text(), QStringLiteral("1"), 5000);

        // Disconnect: the poller ends, the window is idle again and no
        // request follows.
        HeldClick(Control<QPushButton>(main, "Disconnect"));
        QTRY_VERIFY_WITH_TIMEOUT(WorkerThread::RunningCount() == 0, 20000);
        QVERIFY(Control<QPushButton>(main, "Connect")->isEnabled());
        QVERIFY(!Control<QPushButton>(main, "Disconnect")->isEnabled());
        QVERIFY(!Control<QPushButton>(main, "WriteData")->isEnabled());
        QVERIFY(Control<QCheckBox>(main, "ModbusTCP")->isEnabled());
        main.RefreshDisplay();
        const QString reads = Control<QLineEdit>(main, "ReadCounter")->text();
        const QString log = Control<LogView>(main, "CommsStatus")->Text();
        QTest::qWait(600);  // six delays' worth
        main.RefreshDisplay();
        QCOMPARE(Control<QLineEdit>(main, "ReadCounter")->text(), reads);
        QCOMPARE(Control<LogView>(main, "CommsStatus")->Text(), log);
        QVERIFY(slave.Writes().size() == 1);
    }
};

QTEST_MAIN(EndToEndTest)
#include "EndToEndTest.moc"
