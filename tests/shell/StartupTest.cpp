// The program's start: the windows in their first state, the start notice
// that gates the main window, the visual style and the end of a run.
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <memory>

#include "mainwindow/ProjectInfo.h"
#include "display/Updatehmi.h"
#include "mainwindow/QuorvaneMainWindow.h"
#include "platform/threads/QtGuiDispatcher.h"
#include "platform/threads/WorkerThread.h"
#include "shell/RunFixture.h"
#include "shell/Start.h"
#include "shell/Startup.h"
#include "support/MessageBoxRecorder.h"
#include "support/TestSlave.h"
#include "transactions/ResultCode.h"
#include "writeeditor/ModbusWrite.h"

namespace {
// Looks the button up by its object name, at any depth below the notice. A name that matches
// nothing gives null: the geometry test checks for that, the tests that click pass the result
// straight on.
QPushButton* NoticeButton(TForm2* notice, const char* name)
{
    return notice->findChild<QPushButton*>(name);
}

// Scans row by row and stops at the first pixel that equals the colour exactly. Blended edge
// pixels of smoothed text do not count, so at least one pixel must have the pure colour; an empty
// image gives false.
bool HasColour(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (QColor(image.pixel(x, y)) == colour) {
                return true;
            }
        }
    }
    return false;
}
}  // namespace

// Qt Test runs the private slots in the order they are declared, with init before and cleanup
// after each test, so every test gets windows and a box recorder of its own. What is process-wide
// (the stop flag, the style sheet, the workers' shutdown) has to be put back by hand between
// tests.
class StartupTest : public QObject {
    Q_OBJECT

private:
    // Declared before the windows, so that it is also destroyed after them if cleanup has not
    // reset both.
    std::unique_ptr<MessageBoxRecorder> Boxes;
    std::unique_ptr<QuorvaneWindows> Windows;

private slots:
    void initTestCase()
    {
        SetApplicationTitle();
        LoadApplicationFonts();
        // Set on the class, not on a window, so one call here covers the windows that init makes
        // anew for each test.
        TForm1::SetSetupWriteGridPause(0);
    }

    void init()
    {
        // The flag outlives a test: exitApplicationEndsTheRun leaves it true, and the polling test
        // after it must start with it cleared.
        StopRequested = false;
        Boxes = std::make_unique<MessageBoxRecorder>();
        Windows = std::make_unique<QuorvaneWindows>();
        // A failure here skips the test itself, so no test measures, grabs or clicks a notice that
        // is not yet on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(Windows->Form2()));
    }

    void cleanup()
    {
        // The windows go first, so that the recorder is still there while they are torn down.
        Windows.reset();
        Boxes.reset();
        // The style sheet belongs to the application, not to the windows; left set, it would
        // colour the windows of the next test.
        qApp->setStyleSheet(QString());
        WorkerThread::ResetShutdownForTests();
    }

    void applicationTitle()
    {
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Windows Quorvane"));
        // Window captions are the windows' own.
        QCOMPARE(Windows->Form1().windowTitle(), QStringLiteral("Modbus Write"));
        QCOMPARE(Windows->Form2()->windowTitle(), QString::fromLatin1(ProjectWebAddress));
    }

    void tahomaIsLoaded()
    {
        // Where the font file is absent the test is skipped instead of failed.
        if (!QFile::exists("/usr/share/wine/fonts/tahoma.ttf")) {
            QSKIP("the Wine fonts are not installed");
        }
        QVERIFY(QFontDatabase::families().contains("Tahoma"));
        QVERIFY(QFontDatabase::styles("Tahoma").contains("Bold"));
    }

    void noticeInFrontOfDisabledMainWindow()
    {
        TMainForm& main = Windows->MainForm();
        TForm2* notice = Windows->Form2();
        QVERIFY(main.isVisible());
        QVERIFY(!main.isEnabled());
        QVERIFY(!Windows->Form1().isVisible());
        QVERIFY(notice->isVisible());
        QVERIFY(notice->isEnabled());

        const Qt::WindowFlags flags = notice->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinMaxButtonsHint));
        QCOMPARE(notice->size(), QSize(698, 286));
        // Compares the centres of the frames, title bars included. The distance is |dx| + |dy|, so
        // an offset of (1, 1) gives 2 and passes, while (2, 1) gives 3 and fails; the slack takes
        // up the rounding of whole-pixel centres.
        const QPoint offset = notice->frameGeometry().center() - main.frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2, "the notice is centred over the main window");

        const struct {
            const char* Name;
            QRect Geometry;
            const char* Text;
        } buttons[] = {{"Button1", {88, 232, 145, 33}, "I understand and agree"},
                       {"Button2", {456, 232, 137, 33}, "Exit application"}};
        for (const auto& button : buttons) {
            QPushButton* widget = NoticeButton(notice, button.Name);
            QVERIFY2(widget != nullptr, button.Name);
            QCOMPARE(widget->geometry(), button.Geometry);
            QCOMPARE(widget->text(), QString::fromLatin1(button.Text));
        }

        // Keys and clicks do not reach the main window.
        auto* slave = main.findChild<QLineEdit*>("MbusSlaveAddress");
        QVERIFY(slave != nullptr);
        const QString before = slave->text();
        // Each call accounts for one warning, and an announced warning that never comes fails the
        // test. The key "7" is a press and a release, hence two keyboard lines, and the click adds
        // one for its press and one for its release.
        QTest::ignoreMessage(QtWarningMsg, "Keyboard event not accepted by receiving widget");
        QTest::ignoreMessage(QtWarningMsg, "Keyboard event not accepted by receiving widget");
        QTest::ignoreMessage(QtWarningMsg, "Mouse event \"MousePress\" not accepted by receiving widget");
        QTest::ignoreMessage(QtWarningMsg, "Mouse event \"MouseRelease\" not accepted by receiving widget");
        QTest::keyClicks(slave, "7");
        QTest::mouseClick(slave, Qt::LeftButton);
        QCOMPARE(slave->text(), before);
        QVERIFY(Boxes->Empty());
    }

    void noticeText()
    {
        auto* memo = Windows->Form2()->findChild<QPlainTextEdit*>("Memo1");
        QVERIFY(memo != nullptr);
        QCOMPARE(memo->geometry(), QRect(8, 8, 673, 209));
        QVERIFY(memo->isReadOnly());
        QVERIFY(memo->font().bold());
        // QFontInfo tells of the font really in use, which may differ from the one asked for.
        QVERIFY(QFontInfo(memo->font()).fixedPitch());
        // All of it in view, nothing to scroll.
        QCOMPARE(memo->verticalScrollBar()->maximum(), 0);

        const QStringList lines = memo->toPlainText().split('\n');
        QVERIFY(lines.size() >= 14);
        for (int i = 0; i + 1 < lines.size(); i += 2) {
            const QString& line = lines[i];
            // Exactly five spaces of indent: the sixth character must not be another one.
            QVERIFY2(line.startsWith("     ") && line.at(5) != ' ', qPrintable(line));
            QCOMPARE(line, line.toUpper());
            QCOMPARE(lines[i + 1], QString());
        }
        const QString text = memo->toPlainText();
        QVERIFY(text.contains(
            "\n     REMEMBER THAT SENDING DATA TO A DEVICE MAY CAUSE UNEXPECTED OPERATION.\n\n"));
        QVERIFY(text.contains(QString::fromLatin1(ProjectWebAddress).toUpper()));
        QVERIFY(text.contains("THE QUORVANE DEVELOPERS"));
        QVERIFY(text.contains("QUORVANE@EXAMPLE.ORG"));
        const int warranty = text.indexOf("WARRANTY");
        const int liable = text.indexOf("LIABLE");
        const int risk = text.indexOf("OWN RISK");
        const int remember = text.indexOf("REMEMBER");
        // A missing word has index -1 and breaks the chain, so this checks that all four are there
        // as well as their order.
        QVERIFY(0 < warranty && warranty < liable && liable < risk && risk < remember);
    }

    // The style may colour edit boxes; the notice keeps yellow on black.
    void visualStyleLeavesTheNoticeAlone()
    {
        QVERIFY(ApplyVisualStyle("Amethyst Kamri"));
        QVERIFY(Boxes->Empty());
        QVERIFY(!qApp->styleSheet().isEmpty());
        auto* memo = Windows->Form2()->findChild<QPlainTextEdit*>("Memo1");
        const QImage image = memo->viewport()->grab().toImage();
        // A point three pixels in from the bottom right corner shows the background, clear of the
        // text.
        QCOMPARE(QColor(image.pixel(image.width() - 3, image.height() - 3)), QColor(Qt::black));
        QVERIFY(HasColour(image, QColor(Qt::yellow)));
    }

    void unknownVisualStyleIsReported()
    {
        // A known sheet is set first, so that the last check can tell that a refused style leaves
        // the current one untouched.
        qApp->setStyleSheet("QPushButton { color: red; }");
        QVERIFY(!ApplyVisualStyle("Plain Jane"));
        QCOMPARE(Boxes->Boxes(),
                 (std::vector<RecordedBox>{
                     {"The visual style \"Plain Jane\" cannot be applied.", "Error !"}}));
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QPushButton { color: red; }"));
    }

    void agreeingEnablesTheMainWindow()
    {
        QTest::mouseClick(NoticeButton(Windows->Form2(), "Button1"), Qt::LeftButton);
        QVERIFY(Windows->MainForm().isEnabled());
        QVERIFY(Windows->MainForm().isVisible());
        // The notice goes away only once events are processed, so this waits, whereas the main
        // window is enabled as soon as the click returns.
        QTRY_VERIFY(Windows->Form2() == nullptr);

        auto* slave = Windows->MainForm().findChild<QLineEdit*>("MbusSlaveAddress");
        // With the old text selected, the typed "7" replaces it instead of being added to it.
        slave->selectAll();
        QTest::keyClicks(slave, "7");
        QCOMPARE(slave->text(), QStringLiteral("7"));
    }

    void closingTheNoticeOtherwiseKeepsTheMainWindowDisabled()
    {
        QVERIFY(Windows->Form2()->close());
        QTRY_VERIFY(Windows->Form2() == nullptr);
        QVERIFY(!Windows->MainForm().isEnabled());
        QVERIFY(Windows->MainForm().isVisible());
    }

    // "Exit application" ends the event loop; nothing was ever polled.
    void exitApplicationEndsTheRun()
    {
        // Queued so that the click comes once exec is running; a request to quit made before the
        // loop starts would have no effect.
        QTimer::singleShot(0, this, [this] {
            QTest::mouseClick(NoticeButton(Windows->Form2(), "Button2"), Qt::LeftButton);
        });
        // If the loop does not end, it is left after a minute with 2, so the comparison with 0
        // fails instead of the test hanging.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
        watchdog.start(60000);
        const int result = QApplication::exec();
        QCOMPARE(result, 0);
        QVERIFY(!Windows->MainForm().isVisible());
        QVERIFY(!Windows->MainForm().isEnabled());
        QTRY_VERIFY(Windows->Form2() == nullptr);

        QCOMPARE(WorkerThread::RunningCount(), 0);
        QVERIFY(ShutDownWorkers());
        QVERIFY(StopRequested.load());
        QVERIFY(Boxes->Empty());
    }

    // Closing the main window while a poller waits out a minute-long delay
    // ends the run at once: the poller is released and ends within the
    // grace that ShutDownWorkers gives it, with no box and nothing drawn
    // into the windows after them. (Last: it shuts the hand-over down.)
    void closingTheMainWindowWhilePollingEndsTheRunPromptly()
    {
        InstallQtGuiDispatcher();
        TestSlave slave;
        QVERIFY2(slave.Ready(), slave.Error().c_str());
        TMainForm& main = Windows->MainForm();
        Windows->Form2()->Button1Click();
        main.findChild<QCheckBox*>("ModbusTCP")->setChecked(true);
        main.findChild<QLineEdit*>("TCPPort")->setText(QString::fromStdString(slave.PortText()));
        main.findChild<QLineEdit*>("Delay")->setText("60000");
        // The count is not reset for this test, so only its growth shows a new poll. Once it has
        // grown, the poller has its minute-long delay ahead of it, which is the state in which the
        // window is to be closed.
        const std::uint32_t before = TcpDisplayState().ReadCount;
        main.ConnectClick();
        QTRY_VERIFY(TcpDisplayState().ReadCount > before);

        QCOMPARE(RunUntilTheMainWindowCloses(main), 0);
        QVERIFY(ShutDownWorkers());
        QCOMPARE(WorkerThread::RunningCount(), 0);
        QVERIFY(Boxes->Empty());
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
