// Refused texts typed as a person types them, with the real modal error
// box on the screen, closed by OK or by Return: into the settings of the
// main window, and into the in-place editor of a value cell of the write
// editor, opened by "Write Data To Slave" while a poller polls a real
// slave. Each refused text brings its box up once, the field or cell ends
// with its default, and the program goes on.
#include <QMessageBox>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/QtGuiDispatcher.h"
#include "platform/QtMessageBox.h"
#include "shell/RunFixture.h"
#include "support/ModalBoxCloser.h"
#include "support/TestSlave.h"
#include "writeeditor/ModbusWrite.h"

namespace {
using Close = ModalBoxCloser::Close;
using Steps = QStringList;  // for FillWriteEditor
// Where the typing starts in a text: all of it selected, or the caret at
// its end.
enum class From { All, End };
}  // namespace
Q_DECLARE_METATYPE(ModalBoxCloser::Close)
Q_DECLARE_METATYPE(From)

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

    // Runs steps inside the write editor, which "Write Data To Slave"
    // shows modally, and closes it afterwards.
    void InWriteEditor(const std::function<void(TForm1&)>& steps)
    {
        TForm1& editor = Windows->Form1();
        bool ran = false;
        QTimer::singleShot(0, &editor, [&] {
            if (QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &editor; }, 10000) &&
                QTest::qWaitForWindowActive(&editor)) {
                steps(editor);
                ran = true;
            }
            editor.reject();
        });
        QTest::mouseClick(Control<QPushButton>(Main(), "WriteData"), Qt::LeftButton);
        QVERIFY2(ran, "the write editor did not come up");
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
        QTest::newRow("editor length 128, OK")
            << true << "WriteLength" << "128" << QStringList{Box + "The Max nr of Register > 127"}
            << QStringList{"WriteLength=127"} << Close::OkButton;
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
            grid->setCurrentIndex(QModelIndex());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
            QPointer<QLineEdit> field = qobject_cast<QLineEdit*>(grid->indexWidget(index));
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
};

QTEST_MAIN(TypedRefusalsTest)
#include "TypedRefusalsTest.moc"
