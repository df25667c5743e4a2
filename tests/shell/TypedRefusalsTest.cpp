// Refused texts typed as a person types them, with the real modal error
// box on the screen, closed by OK or by Return: into the settings of the
// main window, and into the in-place editor of a value cell of the write
// editor, opened by "Write Data To Slave" while a poller polls a real
// slave. Each refused text brings its box up once, the field or cell ends
// with its default, and the program goes on.
#include <QClipboard>
#include <QMessageBox>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <memory>

#include "display/Updatehmi.h"
#include "platform/threads/QtGuiDispatcher.h"
#include "platform/widgets/QtMessageBox.h"
#include "shell/RunFixture.h"
#include "support/ModalBoxCloser.h"
#include "support/TestSlave.h"
#include "writeeditor/ModbusWrite.h"

namespace {
using Close = ModalBoxCloser::Close;
using Steps = QStringList;  // for FillWriteEditor
using Writes = std::vector<TestSlave::RecordedWrite>;
// Where the typing starts in a text: all of it selected, or the caret at
// its end.
enum class From { All, End };
}  // namespace
Q_DECLARE_METATYPE(ModalBoxCloser::Close)
Q_DECLARE_METATYPE(From)
Q_DECLARE_METATYPE(Writes)

namespace {

const QString Box = QStringLiteral("Error ! | ");

// Keys as a person types them, the event loop running between them; "\b"
// is Backspace. Stops when the field has gone.
void TypeSlowly(QPointer<QLineEdit> field, const QString& keys)
{
    for (QChar key : keys) {
        if (field.isNull()) {
            return;
        }
        if (key == '\b') {
            QTest::keyClick(field.data(), Qt::Key_Backspace);
        } else {
            QTest::keyClick(field.data(), key.toLatin1());
        }
        QTest::qWait(20);
    }
}

// Waits for the boxes to come up and be closed, and a little longer for
// any box that should not come.
QStringList BoxesAfterTyping(const ModalBoxCloser& closer, qsizetype expected)
{
    const bool closed = QTest::qWaitFor(
        [&] { return closer.Closed().size() >= expected && !ModalBoxCloser::BoxShown(); }, 10000);
    if (!closed) {
        return QStringList(closer.Closed()) << "(a box was still up, or too few came)";
    }
    QTest::qWait(150);
    return closer.Closed();
}

// A button pressed as a person presses it: held a moment, then let go.
void PressAndRelease(QWidget* button)
{
    QTest::mousePress(button, Qt::LeftButton);
    QTest::qWait(100);
    QTest::mouseRelease(button, Qt::LeftButton);
}

// The first value cell clicked, from no current cell: its in-place editor,
// or null.
QLineEdit* ClickFirstValue(QTableWidget* grid)
{
    const QModelIndex index = grid->model()->index(0, 1);
    grid->setCurrentIndex(QModelIndex());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    return qobject_cast<QLineEdit*>(grid->indexWidget(index));
}

// Lets the TCP poller show two more reads: a write queued before them has
// reached the slave by then.
bool TwoMorePolls()
{
    const std::uint32_t reads = TcpDisplayState().ReadCount;
    return QTest::qWaitFor([reads] { return TcpDisplayState().ReadCount >= reads + 2; }, 10000);
}

// What reached the slave since the first `before` writes.
Writes WritesSince(const TestSlave& slave, std::size_t before)
{
    const Writes all = slave.Writes();
    return Writes(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end());
}
}  // namespace

class TypedRefusalsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestSlave> Slave;
    std::unique_ptr<QuorvaneWindows> Windows;
    std::unique_ptr<PollerStop> StopAtEnd;

    TMainForm& Main() { return Windows->MainForm(); }

    // "Write Data To Slave" is enabled only while a poller polls.
    void StartPollingOnce()
    {
        if (!StopAtEnd) {
            StopAtEnd = std::make_unique<PollerStop>();
            QVERIFY(StartPolling(Main(), true, Slave->PortText(), {}, "100"));
        }
        QVERIFY(Control<QPushButton>(Main(), "WriteData")->isEnabled());
    }

    // Runs steps inside the write editor and closes it afterwards.
    void InWriteEditor(const std::function<void(TForm1&)>& steps)
    {
        QVERIFY2(::InWriteEditor(*Windows, steps), "the write editor did not come up");
    }

private slots:
    void initTestCase()
    {
        SetApplicationTitle();
        InstallQtGuiDispatcher();
        InstallQtMessageBoxes();
        TForm1::SetSetupWriteGridPause(0);
        Slave = std::make_unique<TestSlave>();
        QVERIFY2(Slave->Ready(), Slave->Error().c_str());
        StopRequested = false;
        Windows = std::make_unique<QuorvaneWindows>();
        QVERIFY(AgreeToTheNotice(*Windows));
    }

    void cleanupTestCase()
    {
        StopAtEnd.reset();
        Windows.reset();
        Slave.reset();
    }

    // A port number is checked at Connect, never taken modulo 65536. The
    // slave listens on a port the system chose: typed with 65536 added, the
    // number would reach it if it wrapped. The text stays for the user to
    // put right.
    void portOutsideItsRangeIsRefusedAtConnect_data()
    {
        QTest::addColumn<bool>("fromSlavePort");
        QTest::addColumn<int>("added");
        QTest::addColumn<bool>("polls");
        QTest::newRow("the slave's port + 65536") << true << 65536 << false;
        QTest::newRow("65536") << false << 65536 << false;
        QTest::newRow("0") << false << 0 << false;
        QTest::newRow("the slave's port") << true << 0 << true;
    }

    void portOutsideItsRangeIsRefusedAtConnect()
    {
        QFETCH(bool, fromSlavePort);
        QFETCH(int, added);
        QFETCH(bool, polls);
        PollerStop stopAtEnd;
        ModalBoxCloser closer(Close::OkButton);
        const QString port = QString::number((fromSlavePort ? Slave->Port() : 0) + added);
        TMainForm& main = Main();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        Control<QCheckBox>(main, "ModbusTCP")->setChecked(true);
        QLineEdit* field = Control<QLineEdit>(main, "TCPPort");
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        TypeSlowly(field, port);
        QCOMPARE(field->text(), port);
        QPushButton* connectButton = Control<QPushButton>(main, "Connect");
        PressAndRelease(connectButton);

        if (polls) {
            const std::uint32_t reads = TcpDisplayState().ReadCount;
            QVERIFY(QTest::qWaitFor([reads] { return TcpDisplayState().ReadCount > reads; }, 10000));
            QCOMPARE(TcpDisplayState().ReadResult, Result::Success);
            PressAndRelease(Control<QPushButton>(main, "Disconnect"));
            QTRY_VERIFY_WITH_TIMEOUT(connectButton->isEnabled(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(WorkerThread::RunningCount() == 0, 20000);
            QVERIFY(closer.Closed().isEmpty());
            return;
        }
        QCOMPARE(BoxesAfterTyping(closer, 1), QStringList{Box + "Please insert correct TCP Port Nr"});
        QCOMPARE(WorkerThread::RunningCount(), 0);
        QVERIFY(connectButton->isEnabled());
        QVERIFY(!Control<QPushButton>(main, "Disconnect")->isEnabled());
        QCOMPARE(field->text(), port);
    }

    // The settings of the main window, checked while idle, then the length
    // and start of the write editor, checked while polling.
    void editsTyped_data()
    {
        QTest::addColumn<bool>("inEditor");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("after");  // "field=text"
        QTest::addColumn<Close>("close");

        const QString range = Box + QString::fromUtf8("Start Address + Length > 65\u00A0535");
        QTest::newRow("slave address 0, OK")
            << false << "MbusSlaveAddress" << "0"
            << QStringList{Box + "Please insert correct Slave Address (1-247)"}
            << QStringList{"MbusSlaveAddress=1"} << Close::OkButton;
        QTest::newRow("delay with a letter, Return")
            << false << "Delay" << "5a" << QStringList{Box + "Please insert correct integer value"}
            << QStringList{"Delay=1000"} << Close::ReturnKey;
        // With length 100 the reset length is checked against the typed
        // start: a second box comes up from within the handling of the first.
        QTest::newRow("start past the range, twice")
            << false << "MbusStartAddress" << "65530" << QStringList{range, range}
            << QStringList{"MbusStartAddress=1", "MbusLength=16"} << Close::ReturnKey;
        QTest::newRow("editor length 124, OK")
            << true << "WriteLength" << "124" << QStringList{Box + "The Max nr of Register > 123"}
            << QStringList{"WriteLength=123"} << Close::OkButton;
        QTest::newRow("editor start past the range, Return")
            << true << "WriteStartAddress" << "65530" << QStringList{range}
            << QStringList{"WriteStartAddress=1", "WriteLength=16"} << Close::ReturnKey;
    }

    void editsTyped()
    {
        QFETCH(bool, inEditor);
        QFETCH(QString, field);
        QFETCH(QString, keys);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, after);
        QFETCH(Close, close);
        ModalBoxCloser closer(close);
        QStringList boxes;
        const auto type = [&](QWidget& window) {
            QLineEdit* edit = Control<QLineEdit>(window, qPrintable(field));
            QTest::mouseClick(edit, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), edit);
            edit->selectAll();
            TypeSlowly(edit, keys);
            boxes = BoxesAfterTyping(closer, messages.size());
            for (const QString& pair : after) {
                const QStringList parts = pair.split('=');
                QCOMPARE(Control<QLineEdit>(window, qPrintable(parts[0]))->text(), parts[1]);
            }
        };
        if (inEditor) {
            StartPollingOnce();
            FillWriteEditor(Windows->Form1(), {"F3", "L16"});
            InWriteEditor(type);
        } else {
            Control<QLineEdit>(Main(), "MbusLength")->setText("100");
            Main().activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&Main()));
            type(Main());
        }
        QCOMPARE(boxes, messages);
    }

    void valuesTypedIntoTheWriteEditor_data()
    {
        QTest::addColumn<Steps>("presets");
        QTest::addColumn<From>("from");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<Close>("close");

        const QString coil = " Please insert correct bin value 0 or 1)";
        const QString unsignedText = " Please insert correct unsigned integer value (0..65535)";
        const QString floatText = " Please insert correct float 32 bit value";
        QTest::newRow("coils, 2, OK") << Steps{"F2", "L8"} << From::All << "2" << coil << "0"
                                      << Close::OkButton;
        QTest::newRow("single coil, 5, Return") << Steps{"F0"} << From::All << "5" << coil << "0"
                                                << Close::ReturnKey;
        QTest::newRow("signed, 40000, Return")
            << Steps{"F3", "L16", "D0"} << From::All << "40000"
            << " Please insert correct unsigned integer value (-32768..32767)" << "0"
            << Close::ReturnKey;
        QTest::newRow("unsigned, a, OK") << Steps{"F3", "L16", "D1"} << From::All << "a"
                                         << unsignedText << "0" << Close::OkButton;
        QTest::newRow("unsigned, 70000, Return") << Steps{"F3", "L16", "D1"} << From::All
                                                 << "70000" << unsignedText << "0" << Close::ReturnKey;
        QTest::newRow("unsigned, emptied, OK") << Steps{"F3", "L16", "D1"} << From::All << "\b"
                                               << unsignedText << "0" << Close::OkButton;
        QTest::newRow("hex, a seventh character, Return")
            << Steps{"F1", "D2"} << From::End << "0"
            << " Please insert correct hex value in format 0xYYYY where Y = [0..9] or [A..F]"
            << "0x0000" << Close::ReturnKey;
        QTest::newRow("ascii, a third character, OK")
            << Steps{"F3", "L16", "D3"} << From::End << "c"
            << " Please insert correct 2 ASCII values like ab" << "ab" << Close::OkButton;
        QTest::newRow("binary, a seventeenth digit, Return")
            << Steps{"F3", "L16", "D4"} << From::End << "1"
            << " Please insert correct binary value in format 0bYYYYYYYYYYYYYYYY where Y = 0 or 1"
            << "0b0000000000000000" << Close::ReturnKey;
        QTest::newRow("float, x, OK") << Steps{"F3", "L4", "D5"} << From::All << "x" << floatText
                                      << "0.0" << Close::OkButton;
        QTest::newRow("float swapped, 1e, Return") << Steps{"F3", "L4", "D6"} << From::All << "1e"
                                                   << floatText << "0.0" << Close::ReturnKey;
    }

    void valuesTypedIntoTheWriteEditor()
    {
        QFETCH(Steps, presets);
        QFETCH(From, from);
        QFETCH(QString, keys);
        QFETCH(QString, message);
        QFETCH(QString, cell);
        QFETCH(Close, close);
        StartPollingOnce();
        FillWriteEditor(Windows->Form1(), presets);
        ModalBoxCloser closer(close);
        QStringList boxes;
        QString shown;
        QString editorText;
        InWriteEditor([&](TForm1& editor) {
            QTableWidget* grid = Control<QTableWidget>(editor, "ModbusWriteData");
            const QModelIndex index = grid->model()->index(0, 1);
            QPointer<QLineEdit> field = ClickFirstValue(grid);
            if (field.isNull()) {
                return;
            }
            QCOMPARE(QApplication::focusWidget(), field.data());
            if (from == From::All) {
                field->selectAll();
            } else {
                field->end(false);
            }
            TypeSlowly(field, keys);
            boxes = BoxesAfterTyping(closer, 1);
            shown = editor.CellText(1, 1);
            // The in-place editor is on the cell again, with the default.
            auto* again = qobject_cast<QLineEdit*>(grid->indexWidget(index));
            editorText = again != nullptr ? again->text() : QStringLiteral("(no editor)");
        });
        QCOMPARE(boxes, QStringList{Box + message});
        QCOMPARE(shown, cell);
        QCOMPARE(editorText, cell);
        QCOMPARE(Windows->Form1().CellText(1, 1), cell);
    }

    // "Send Data" clicked at once after a refused value was typed, before
    // its check has run: the check runs, its box comes up once, the cell
    // gets its default and nothing is sent. The next press sends what the
    // grid then shows.
    void sendDataNeverSendsARefusedValue()
    {
        StartPollingOnce();
        ModalBoxCloser closer(Close::OkButton);
        FillWriteEditor(Windows->Form1(), {"F3", "D1", "S40", "L2", "V2=258"});
        QCoreApplication::processEvents();
        QVERIFY(closer.Closed().isEmpty());
        const std::size_t before = Slave->Writes().size();
        QStringList boxes;
        QString cell;
        Writes afterRefusal, afterSecondPress;
        InWriteEditor([&](TForm1& editor) {
            QLineEdit* value = ClickFirstValue(Control<QTableWidget>(editor, "ModbusWriteData"));
            if (value == nullptr) {
                return;
            }
            value->selectAll();
            // No event loop between the keys and the click.
            QTest::keyClicks(value, "70000");
            QPushButton* send = Control<QPushButton>(editor, "ModbusWrite");
            QTest::mouseClick(send, Qt::LeftButton);
            boxes = BoxesAfterTyping(closer, 1);
            cell = editor.CellText(1, 1);
            QVERIFY(TwoMorePolls());
            afterRefusal = WritesSince(*Slave, before);

            PressAndRelease(send);
            QVERIFY(QTest::qWaitFor([&] { return Slave->Writes().size() > before; }, 10000));
            QVERIFY(TwoMorePolls());
            afterSecondPress = WritesSince(*Slave, before);
        });
        QCOMPARE(boxes, QStringList{Box + " Please insert correct unsigned integer value (0..65535)"});
        QCOMPARE(cell, QStringLiteral("0"));
        QVERIFY(afterRefusal.empty());
        QVERIFY((afterSecondPress == Writes{{1, 16, 39, {0, 258}}}));
    }

    // What "Send Data" writes is what the cells show. A lone "-" passes
    // while it is typed, on the way to a negative number, but shows no
    // value: "Send Data" refuses it with the format's message and nothing
    // goes on the wire. Typed on, it is sent.
    void sendDataWritesOnlyWhatCellsShow_data()
    {
        QTest::addColumn<Steps>("presets");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("atSend");
        QTest::addColumn<Writes>("sent");

        const QStringList signedBox = {Box + " Please insert correct unsigned integer value (-32768..32767)"};
        QTest::newRow("06, a lone -") << Steps{"F1", "D0", "S9"} << "-" << signedBox << Writes{};
        QTest::newRow("16, a lone -") << Steps{"F3", "L1", "D0", "S9"} << "-" << signedBox << Writes{};
        QTest::newRow("06, -5") << Steps{"F1", "D0", "S9"} << "-5" << QStringList{}
                                << Writes{{1, 6, 8, {0xFFFB}}};
        QTest::newRow("16, -5") << Steps{"F3", "L1", "D0", "S9"} << "-5" << QStringList{}
                                << Writes{{1, 16, 8, {0xFFFB}}};
    }

    void sendDataWritesOnlyWhatCellsShow()
    {
        QFETCH(Steps, presets);
        QFETCH(QString, keys);
        QFETCH(QStringList, atSend);
        QFETCH(Writes, sent);
        StartPollingOnce();
        FillWriteEditor(Windows->Form1(), presets);
        ModalBoxCloser closer(Close::OkButton);
        const std::size_t before = Slave->Writes().size();
        QStringList typingBoxes, sendBoxes;
        QString cell;
        Writes afterSend;
        InWriteEditor([&](TForm1& editor) {
            QPointer<QLineEdit> field = ClickFirstValue(Control<QTableWidget>(editor, "ModbusWriteData"));
            if (field.isNull()) {
                return;
            }
            TypeSlowly(field, keys);
            typingBoxes = BoxesAfterTyping(closer, 0);
            cell = editor.CellText(1, 1);
            PressAndRelease(Control<QPushButton>(editor, "ModbusWrite"));
            sendBoxes = BoxesAfterTyping(closer, atSend.size());
            QVERIFY(QTest::qWaitFor([&] { return Slave->Writes().size() >= before + sent.size(); }, 10000));
            QVERIFY(TwoMorePolls());
            afterSend = WritesSince(*Slave, before);
        });
        QCOMPARE(typingBoxes, QStringList{});
        QCOMPARE(cell, keys);
        QCOMPARE(sendBoxes, atSend);
        QVERIFY2(afterSend == sent, qPrintable(QString::number(afterSend.size()) + " writes"));
        // The refused text stays for the user to go on from.
        QCOMPARE(Windows->Form1().CellText(1, 1), keys);
    }

    // A start address or length that cannot be read never reaches a
    // request: entered as one edit (pasted), each text is judged by the
    // field's own check, and "Send Data" refuses what that check left in
    // the field with the same message. A text the check put back to "1" is
    // sent as the "1" the field shows.
    void sendDataRefusesFieldsThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("atEntry");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("atSend");
        QTest::addColumn<Writes>("sent");

        const QString integer = Box + "Please insert correct integer value";
        const QString twentyNines(20, '9');
        const QString unreadable =
            "Windows Quorvane | '" + twentyNines + "' is not a valid integer value";
        // The editor holds function 16, length 2 at start address 40.
        const Writes startOne = {{1, 16, 0, {0, 0}}};
        const Writes lengthOne = {{1, 16, 39, {0}}};
        const struct {
            const char* Field;
            const char* Empty;
            Writes One;
        } fields[] = {{"WriteStartAddress", "Please insert correct Start Address", startOne},
                      {"WriteLength", "Please insert correct Length", lengthOne}};
        for (const auto& f : fields) {
            QTest::addRow("%s, twenty nines", f.Field)
                << f.Field << twentyNines << QStringList{unreadable} << twentyNines
                << QStringList{unreadable} << Writes{};
            QTest::addRow("%s, empty", f.Field) << f.Field << QString() << QStringList{} << QString()
                                               << QStringList{Box + f.Empty} << Writes{};
            for (const QString& text : {QStringLiteral("-1"), QStringLiteral("1e3"),
                                        QStringLiteral("\uFF10\uFF11\uFF12")}) {
                QTest::addRow("%s, %s", f.Field, qPrintable(text))
                    << f.Field << text << QStringList{integer} << "1" << QStringList{} << f.One;
            }
        }
    }

    void sendDataRefusesFieldsThatCannotBeRead()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, atEntry);
        QFETCH(QStringList, atSend);
        QFETCH(Writes, sent);
        StartPollingOnce();
        // What the last case left in the fields may be refused on the way.
        ModalBoxCloser closer(Close::OkButton);
        FillWriteEditor(Windows->Form1(), {"F3", "D1", "S40", "L2"});
        QVERIFY(QTest::qWaitFor([] { return !ModalBoxCloser::BoxShown(); }, 10000));
        closer.Clear();
        const std::size_t before = Slave->Writes().size();
        QStringList entryBoxes, sendBoxes;
        QString shown;
        Writes afterEntry, afterSend;
        InWriteEditor([&](TForm1& editor) {
            QLineEdit* edit = Control<QLineEdit>(editor, qPrintable(field));
            QTest::mouseClick(edit, Qt::LeftButton);
            edit->selectAll();
            if (text.isEmpty()) {
                QTest::keyClick(edit, Qt::Key_Delete);
            } else {
                QGuiApplication::clipboard()->setText(text);
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            }
            entryBoxes = BoxesAfterTyping(closer, atEntry.size());
            shown = edit->text();
            QVERIFY(TwoMorePolls());
            afterEntry = WritesSince(*Slave, before);

            closer.Clear();
            PressAndRelease(Control<QPushButton>(editor, "ModbusWrite"));
            sendBoxes = BoxesAfterTyping(closer, atSend.size());
            QVERIFY(QTest::qWaitFor([&] { return Slave->Writes().size() >= before + sent.size(); },
                                    10000));
            QVERIFY(TwoMorePolls());
            afterSend = WritesSince(*Slave, before);
        });
        QCOMPARE(entryBoxes, atEntry);
        QTEST(shown, "shown");
        QVERIFY(afterEntry.empty());
        QCOMPARE(sendBoxes, atSend);
        QVERIFY2(afterSend == sent, qPrintable(QString::number(afterSend.size()) + " writes"));
    }
};

QTEST_MAIN(TypedRefusalsTest)
#include "TypedRefusalsTest.moc"
