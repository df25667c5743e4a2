// A whole run, end to end: the windows as the program makes them, the
// notice agreed to, a poller connected to a real libmodbus slave, values
// typed into the write editor and sent; the slave must receive exactly
// those writes, in order.
#include <memory>

#include "platform/threads/QtGuiDispatcher.h"
#include "shell/RunFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/SlaveLink.h"
#include "support/TestSlave.h"

using Write = TestSlave::RecordedWrite;
// QFETCH and addColumn carry values in a QVariant, so the struct has to be declared as a metatype
// before the data rows can hold it.
Q_DECLARE_METATYPE(Write)

namespace {
// The editor's settings and values for one "Send Data" (FillWriteEditor).
using Steps = QStringList;

// Values are printed in hexadecimal but unit, function and address in decimal, so a sent 258 shows
// as 102 in a failure message.
QString Describe(const std::vector<Write>& writes)
{
    QStringList lines;
    for (const Write& write : writes) {
        QStringList values;
        for (std::uint16_t value : write.Values) {
            values << QString::number(value, 16);
        }
        lines << QString("unit %1 function %2 address %3 values %4")
                     .arg(write.Unit)
                     .arg(write.Function)
                     .arg(write.Address)
                     .arg(values.join(' '));
    }
    return lines.join('\n');
}
}  // namespace

class WriteToSlaveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SetApplicationTitle();
        InstallQtGuiDispatcher();
        TForm1::SetSetupWriteGridPause(0);
    }

    void sentWritesReachTheSlave_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<Write>("expected");

        // The start typed into the editor counts from 1 and the address on the wire from 0, so S10
        // is expected as address 9.
        QTest::newRow("TCP 16 unsigned at 10")
            << true << Steps{"L2", "S10", "V1=258", "V2=65535"} << Write{1, 16, 9, {258, 65535}};
        // 1.5 is 0x3FC00000 as a 32-bit float. It fills both registers, the low word 0x0000 going
        // first.
        QTest::newRow("TCP 16 float low word first")
            << true << Steps{"L2", "D5", "V1=1.5"} << Write{1, 16, 0, {0x0000, 0x3FC0}};
        QTest::newRow("TCP 06 hex") << true << Steps{"F1", "D2", "S5", "V1=0x1234"}
                                    << Write{1, 6, 4, {0x1234}};
        // Function 5 carries "on" as 0xFF00, whereas the coils of function 15 are recorded as
        // plain 0 and 1.
        QTest::newRow("TCP 05 on at 3") << true << Steps{"F0", "S3", "V1=1"}
                                        << Write{1, 5, 2, {0xFF00}};
        QTest::newRow("TCP 15 ten coils")
            << true << Steps{"F2", "L10", "V1=1", "V3=1", "V10=1"}
            << Write{1, 15, 0, {1, 0, 1, 0, 0, 0, 0, 0, 0, 1}};
        // Negative values are expected in two's complement: -1 as 0xFFFF and -32768 as 0x8000.
        QTest::newRow("RTU 16 signed") << false << Steps{"L2", "S20", "D0", "V1=-1", "V2=-32768"}
                                       << Write{1, 16, 19, {0xFFFF, 0x8000}};
        QTest::newRow("RTU 15 coils") << false << Steps{"F2", "L3", "V2=1"}
                                      << Write{1, 15, 0, {0, 1, 0}};
    }

    void sentWritesReachTheSlave()
    {
        QFETCH(bool, tcp);
        QFETCH(Steps, steps);
        QFETCH(Write, expected);

        MessageBoxRecorder boxes;
        SlaveLink link(!tcp);
        QVERIFY2(link.Ready(), link.Error().c_str());
        TestSlave& slave = link.Slave();

        StopRequested = false;
        QuorvaneWindows windows;
        // Declared after the windows so that it is destroyed before them, also when a failed check
        // returns early.
        PollerStop stopAtEnd;
        QVERIFY(AgreeToTheNotice(windows));
        TMainForm& main = windows.MainForm();
        QVERIFY(StartPolling(main, tcp, slave.PortText(), link.MasterDevice(), "20"));

        // Sent twice: both arrive, in the order sent.
        TForm1& editor = windows.Form1();
        FillWriteEditor(editor, steps);
        QPushButton* send = Control<QPushButton>(editor, "ModbusWrite");
        // The second click does not wait for the first write to reach the slave, so the order of
        // waiting requests is tested too.
        send->click();
        send->click();
        const std::vector<Write> both = {expected, expected};
        // Waits only for the count; the comparison after it then fails on a wrong value, a wrong
        // order or a surplus write that has already arrived.
        QTRY_VERIFY2_WITH_TIMEOUT(slave.Writes().size() >= 2, qPrintable(Describe(slave.Writes())),
                                  10000);
        QVERIFY2(slave.Writes() == both, qPrintable(Describe(slave.Writes())));
        QVERIFY(editor.Queue.Empty());

        Control<QPushButton>(main, "Disconnect")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Control<QPushButton>(main, "Connect")->isEnabled(), 10000);
        // The worker threads must have ended before this function returns and the windows and the
        // slave are destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(WorkerThread::RunningCount() == 0, 20000);
        // Checked last so that a box raised while disconnecting counts as well. front() needs a
        // non-empty list, hence the test before it.
        QVERIFY2(boxes.Empty(), boxes.Texts().empty() ? "" : boxes.Texts().front().c_str());
    }
};

QTEST_MAIN(WriteToSlaveTest)
#include "WriteToSlaveTest.moc"
