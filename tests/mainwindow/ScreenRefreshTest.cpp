// The pace of the window's drawing on its own, on a small window of its
// own: what waits while a poller runs, what is shown at once when it does
// not, and that the latest counters and every log entry come out.
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "support/LogReading.h"
#include "mainwindow/ScreenRefresh.h"

namespace {
// Long enough that a busy machine cannot let it pass between two lines of
// a test.
constexpr int Period = 400;

// A window that counts the drawings that reach it, and when they came.
class PacedWindow : public QWidget {
public:
    int Drawings = 0;
    QElapsedTimer SinceDrawing;
    qint64 LastGap = -1;  // ms between the last two drawings

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest) {
            ++Drawings;
            LastGap = SinceDrawing.isValid() ? SinceDrawing.elapsed() : -1;
            SinceDrawing.start();
        }
        return QWidget::event(event);
    }
};

struct Fields {
    QLineEdit* Count;
    QLineEdit* Errors;
    QLabel* Status;
    QStringList Texts() const
    {
        return {Count->text(), Errors->text(), Status->text(),
                Status->palette().color(QPalette::WindowText).name()};
    }
};

}  // namespace

class ScreenRefreshTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { Window.reset(); }

    void notPollingShowsAtOnce();
    void whilePollingTheDrawingWaitsAndShowsTheLatest();
    void resetDropsWhatWaited_data();
    void resetDropsWhatWaited();
    void logEntriesAreColouredAndTheNewestKept();
    void clearDropsWhatWaitedForTheLog();

private:
    Fields MakeFields(int top);
    // Just drawn: the next drawing waits while polling.
    void DrawNow();

    std::unique_ptr<PacedWindow> Window;
    LogView* Log = nullptr;
    Fields Read{}, Write{};
    ScreenRefresh* Screen = nullptr;
    bool Polling = false;
    int CellFlushes = 0;
};

Fields ScreenRefreshTest::MakeFields(int top)
{
    Fields fields{new QLineEdit("0", Window.get()), new QLineEdit("0", Window.get()),
                  new QLabel("None", Window.get())};
    fields.Count->setGeometry(0, top, 60, 20);
    fields.Errors->setGeometry(70, top, 60, 20);
    fields.Status->setGeometry(140, top, 100, 20);
    return fields;
}

void ScreenRefreshTest::init()
{
    Window = std::make_unique<PacedWindow>();
    Window->resize(400, 300);
    Log = new LogView(Window.get());
    Log->setGeometry(0, 60, 400, 240);
    Read = MakeFields(0);
    Write = MakeFields(30);
    Polling = false;
    CellFlushes = 0;
    Screen = new ScreenRefresh(
        Window.get(), Log, {Read.Count, Read.Errors, Read.Status},
        {Write.Count, Write.Errors, Write.Status}, [this] { return Polling; },
        [this] { ++CellFlushes; }, Period);
    Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
}

void ScreenRefreshTest::DrawNow()
{
    Window->repaint();
    QVERIFY(Window->SinceDrawing.isValid() && Window->SinceDrawing.elapsed() < Period);
}

// A slow poller: counters at once, the log and the grid as soon as the
// event loop runs, the window drawn whenever it asks.
void ScreenRefreshTest::notPollingShowsAtOnce()
{
    DrawNow();
    Screen->ShowRead("7", "3", "Time Out", true);
    QCOMPARE(Read.Texts(), (QStringList{"7", "3", "Time Out", "#ff0000"}));
    Screen->AppendLog("TX: [0x01]\n", "RX: [0x02]\n", false);
    Screen->CellsChanged();
    QTRY_COMPARE(Log->Text(), QStringLiteral("TX: [0x01]\nRX: [0x02]\n"));
    QVERIFY(CellFlushes >= 1);

    const int drawings = Window->Drawings;
    DrawNow();
    QCOMPARE(Window->Drawings, drawings + 1);
}

// While polling, nothing of a poll reaches the screen before the period
// since the last drawing is over; then the latest counters, every log
// entry and the changed cells come out together, in one drawing.
void ScreenRefreshTest::whilePollingTheDrawingWaitsAndShowsTheLatest()
{
    Polling = true;
    DrawNow();
    const int drawings = Window->Drawings;
    const int flushes = CellFlushes;
    QSignalSpy logChanges(Log, &LogView::textChanged);

    Screen->ShowRead("7", "3", "Time Out", true);
    Screen->ShowWrite("2", "0", "None", false);
    Screen->AppendLog("TX: [0x01]\n", "RX: [0x02]\n", true);
    Screen->ShowRead("8", "3", "Illegal function", true);
    Screen->AppendLog("TX: [0x03]\n", "RX: [0x04]\n", false);
    Screen->CellsChanged();
    Read.Count->update();  // a drawing the window asks for itself
    QCoreApplication::processEvents();

    QCOMPARE(Read.Texts().mid(0, 3), (QStringList{"0", "0", "None"}));
    QCOMPARE(Write.Texts().mid(0, 3), (QStringList{"0", "0", "None"}));
    QCOMPARE(Log->Text(), QString());
    QCOMPARE(Window->Drawings, drawings);

    QTRY_COMPARE_WITH_TIMEOUT(Window->Drawings, drawings + 1, Period * 10);
    QVERIFY2(Window->LastGap >= Period - 2, qPrintable(QString::number(Window->LastGap)));
    QCOMPARE(Read.Texts(), (QStringList{"8", "3", "Illegal function", "#ff0000"}));
    QCOMPARE(Write.Texts(), (QStringList{"2", "0", "None", "#008000"}));
    QCOMPARE(Log->Text(), QStringLiteral("TX: [0x01]\nRX: [0x02]\nTX: [0x03]\nRX: [0x04]\n"));
    QCOMPARE(logChanges.size(), 1);
    QCOMPARE(CellFlushes, flushes + 1);
}

void ScreenRefreshTest::resetDropsWhatWaited_data()
{
    QTest::addColumn<bool>("read");
    QTest::newRow("read") << true;
    QTest::newRow("write") << false;
}

// A reset button pressed while counters wait stands: the refresh does not
// bring the older counts back.
void ScreenRefreshTest::resetDropsWhatWaited()
{
    QFETCH(bool, read);
    const Fields& reset = read ? Read : Write;
    const Fields& other = read ? Write : Read;
    Screen->ShowRead("5", "1", "Time Out", true);
    Screen->ShowWrite("5", "1", "Time Out", true);
    Polling = true;
    DrawNow();
    Screen->ShowRead("9", "4", "Time Out", true);
    Screen->ShowWrite("9", "4", "Time Out", true);
    if (read) {
        Screen->ResetRead();
    } else {
        Screen->ResetWrite();
    }
    QCOMPARE(reset.Texts(), (QStringList{"0", "0", "None", "#008000"}));
    QCOMPARE(other.Texts(), (QStringList{"5", "1", "Time Out", "#ff0000"}));
    Screen->Refresh();
    QCOMPARE(reset.Texts(), (QStringList{"0", "0", "None", "#008000"}));
    QCOMPARE(other.Texts(), (QStringList{"9", "4", "Time Out", "#ff0000"}));
}

void ScreenRefreshTest::logEntriesAreColouredAndTheNewestKept()
{
    Screen->AppendLog("TX: [0x01]\n", "RX: \n", true);
    // Lines up to one character before the limit, then entries that pass
    // it: the oldest lines make room, whole, and the newest entry is last.
    QString bulk = QString(99, 'x') + '\n';
    bulk = bulk.repeated((ScreenRefresh::LogLimit - 16) / 100);
    bulk += QString(ScreenRefresh::LogLimit - 16 - 1 - bulk.size(), 'x');
    Screen->AppendLog(bulk, "RX: [0x05]\n", false);
    Screen->AppendLog("TX: more\n", "RX: more\n", false);
    Screen->Refresh();
    const QString text = Log->Text();
    QVERIFY(text.size() <= ScreenRefresh::LogLimit);
    QVERIFY(text.size() > ScreenRefresh::LogLimit * 7 / 8);
    QVERIFY(text.startsWith(QString(99, 'x') + "\n"));
    QVERIFY(text.endsWith("xxRX: [0x05]\nTX: more\nRX: more\n"));
    const QStringList runs = LogRuns(Log);
    QCOMPARE(runs.first(), "#a6caf0:" + QString(99, 'x'));
    QCOMPARE(runs.mid(runs.size() - 3), (QStringList{"#ffffff:RX: [0x05]", "#a6caf0:TX: more", "#ffffff:RX: more"}));
}

void ScreenRefreshTest::clearDropsWhatWaitedForTheLog()
{
    Screen->AppendLog(QString(ScreenRefresh::LogLimit, 'x'), "RX: \n", false);
    Screen->ClearLog();
    Screen->AppendLog("TX: [0x01]\n", "RX: [0x02]\n", false);
    Screen->Refresh();
    QCOMPARE(Log->Text(), QStringLiteral("TX: [0x01]\nRX: [0x02]\n"));
}

QTEST_MAIN(ScreenRefreshTest)
#include "ScreenRefreshTest.moc"
