// Presses held as a person holds them while a poller polls a real slave
// and the window shows poll after poll (log lines, counters, labels, grid):
// pressed, held 100 ms and over several shown polls, released. Every
// button and check box that works while polling must act on the first
// press, by mouse and by the space bar.
#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <memory>

#include "platform/widgets/LogView.h"
#include "platform/threads/QtGuiDispatcher.h"
#include "shell/RunFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestSlave.h"

namespace {
// Runs a table of control, input and delay rows against one slave and one set of windows, both
// kept for the whole table. A row starts polling, presses the control, lets the event loop run
// until further polls have been shown, then releases and checks the effect particular to that
// control. The button stays down across those updates, so a refresh that cancelled the press would
// show as a missing click. Because rows share the windows, the poller is stopped and both check
// boxes are put back after each one.
enum class Input { Mouse, Space };
}  // namespace
Q_DECLARE_METATYPE(Input)

class HeldPressTest : public QObject {
    Q_OBJECT

private:
    // Destruction in reverse order takes the windows first, then the slave, then the recorder, the
    // same order cleanupTestCase uses.
    std::unique_ptr<MessageBoxRecorder> Boxes;
    std::unique_ptr<TestSlave> Slave;
    std::unique_ptr<QuorvaneWindows> Windows;

    TMainForm& Main() { return Windows->MainForm(); }

private slots:
    void initTestCase()
    {
        PrepareRunTest();
        Boxes = std::make_unique<MessageBoxRecorder>();
        Slave = std::make_unique<TestSlave>();
        QVERIFY2(Slave->Ready(), Slave->Error().c_str());
        StopRequested = false;
        Windows = std::make_unique<QuorvaneWindows>();
        QVERIFY(AgreeToTheNotice(*Windows));
    }

    // Runs after failed rows too. The destructor of stop does the work at the closing brace, after
    // the check boxes are set: it requests the stop and waits until no worker runs, so the next
    // row starts with none.
    void cleanup()
    {
        PollerStop stop;
        Control<QCheckBox>(Main(), "Logging")->setChecked(true);
        Control<QCheckBox>(Main(), "AllFloats")->setChecked(false);
    }

    void cleanupTestCase()
    {
        // The recorder goes last, so it still covers the closing of the windows and can be asked
        // afterwards.
        Windows.reset();
        Slave.reset();
        qApp->setStyleSheet(QString());
        QVERIFY2(Boxes->Empty(), Boxes->Texts().empty() ? "" : Boxes->Texts().front().c_str());
        Boxes.reset();
    }

    void heldPressActsOnce_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<Input>("input");
        QTest::addColumn<QString>("delay");
        // Seven controls at two delays give 14 mouse rows; the two space bar rows below make 16.
        const char* const controls[] = {"Disconnect", "WriteData", "ResetRC", "ResetWC",
                                        "Button1",    "Logging",   "AllFloats"};
        for (const char* delay : {"0", "100"}) {
            for (const char* control : controls) {
                QTest::addRow("%s, mouse, delay %s", control, delay) << control << Input::Mouse << delay;
            }
        }
        for (const char* control : {"Disconnect", "AllFloats"}) {
            QTest::addRow("%s, space bar, delay 0", control) << control << Input::Space << "0";
        }
    }

    void heldPressActsOnce()
    {
        QFETCH(QString, control);
        QFETCH(Input, input);
        QFETCH(QString, delay);
        TMainForm& main = Main();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QVERIFY(StartPolling(main, true, Slave->PortText(), {}, delay));
        QLineEdit* readCounter = Control<QLineEdit>(main, "ReadCounter");
        QTRY_VERIFY_WITH_TIMEOUT(readCounter->text().toInt() >= 2, 10000);
        // No row sends a write, so a starting value other than 0 is what lets the ResetWC row
        // prove that its click did something.
        Control<QLineEdit>(main, "WriteCounter")->setText("7");

        auto* pressed = Control<QAbstractButton>(main, qPrintable(control));
        const bool wasChecked = pressed->isChecked();
        // Counts from before the press to after the release: 0 would mean a lost press, 2 a
        // doubled one.
        QSignalSpy clicks(pressed, &QAbstractButton::clicked);
        // textChanged fires only when the text really differs, so a counter going from 2 to 5
        // during the hold gives 3.
        int shownPolls = 0;
        const QMetaObject::Connection counting =
            connect(readCounter, &QLineEdit::textChanged, [&shownPolls] { ++shownPolls; });
        int logChanges = 0;
        const QMetaObject::Connection logging =
            connect(Control<LogView>(main, "CommsStatus"), &LogView::textChanged,
                    [&logChanges] { ++logChanges; });
        // A check box takes a click on its box or its text, a button
        // anywhere.
        const QPoint where = qobject_cast<QCheckBox*>(pressed) != nullptr
                                 ? QPoint(8, pressed->height() / 2)
                                 : pressed->rect().center();

        if (input == Input::Mouse) {
            QTest::mousePress(pressed, Qt::LeftButton, {}, where);
        } else {
            pressed->setFocus(Qt::TabFocusReason);
            QTest::keyPress(pressed, Qt::Key_Space);
        }
        QVERIFY(pressed->isDown());
        QTest::qWait(100);
        QTRY_VERIFY_WITH_TIMEOUT(shownPolls >= 3 && logChanges >= 1, 10000);
        disconnect(counting);
        disconnect(logging);

        // "Write Data To Slave" shows the editor modally, inside the
        // release: note it and close it.
        bool editorShown = false;
        // A modal editor keeps the release call from returning, so the closing has to come from a
        // timer started beforehand. It repeats every 10 ms until the editor is the active modal
        // widget, and rejecting it lets the release return.
        QTimer closeEditor;
        connect(&closeEditor, &QTimer::timeout, [this, &editorShown] {
            if (QApplication::activeModalWidget() == &Windows->Form1()) {
                editorShown = true;
                Windows->Form1().reject();
            }
        });
        closeEditor.start(10);
        // The key goes up wherever the keyboard focus is by then.
        if (input == Input::Mouse) {
            QTest::mouseRelease(pressed, Qt::LeftButton, {}, where);
        } else {
            // If a refresh had moved the focus during the hold, the key would come up on another
            // widget and the click count would stay 0.
            QWidget* focus = QApplication::focusWidget();
            QTest::keyRelease(focus != nullptr ? focus : pressed, Qt::Key_Space);
        }

        QCOMPARE(clicks.count(), 1);
        if (control == "Disconnect") {
            QVERIFY(StopRequested);
            QVERIFY(!pressed->isEnabled());
            QTRY_VERIFY_WITH_TIMEOUT(Control<QPushButton>(main, "Connect")->isEnabled(), 10000);
        } else if (control == "WriteData") {
            QVERIFY(editorShown);
        } else if (control == "ResetRC") {
            // Compared straight after the release, with no wait, because the next shown poll
            // counts up again.
            QCOMPARE(readCounter->text(), QStringLiteral("0"));
        } else if (control == "ResetWC") {
            QCOMPARE(Control<QLineEdit>(main, "WriteCounter")->text(), QStringLiteral("0"));
        } else if (control == "Button1") {
            QVERIFY(Control<LogView>(main, "CommsStatus")->Text().isEmpty());
        } else {
            // Left for Logging and AllFloats, whose state was read before the press.
            QCOMPARE(pressed->isChecked(), !wasChecked);
        }
    }
};

QTEST_MAIN(HeldPressTest)
#include "HeldPressTest.moc"
