// The log view on its own: its text and colours, selecting with the mouse
// and the keyboard, copying, its context menu, following its end, and what
// a screen reader reads from it.
#include <QAccessible>
#include <QClipboard>
#include <QMimeData>
#include <QScreen>
#include <QWheelEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <map>
#include <QTest>

#include "support/LogReading.h"
#include "support/Pictures.h"
#include "platform/widgets/LogView.h"

namespace {
const QColor Sky(166, 202, 240);
const QColor White(Qt::white);
const QColor Red(Qt::red);

// Entry n of a log: a request and its answer, as the display writes them.
std::vector<LogView::Piece> Entry(int n, bool failed = false)
{
    const QString number = QString::number(n).rightJustified(4, '0');
    return {{"TX: [0x01][0x03] " + number + "\n", Sky},
            {"RX: [0x01][0x03][0x02] " + number + "\n", failed ? Red : White}};
}
}  // namespace

class LogViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { View.reset(); }

    void textLinesAndColours();
    void followsItsEndOnlyWhenTheUserLetsIt_data();
    void followsItsEndOnlyWhenTheUserLetsIt();
    void dragSelectsAndCopiesPlainLines();
    void dragBeyondTheEdgeScrolls();
    void clicksSelectWordsAndLines();
    void keyboardSelectsAllCopiesAndScrolls();
    void contextMenuCopiesAndSelectsAll();
    void clearEmptiesAndGoesToTheTop();
    void screenReadersReadTheText();
    void fullLogKeepsTheNewestEntries();
    void entriesDrawNeitherFrameNorBars_data();
    void entriesDrawNeitherFrameNorBars();
    void scrolledLooksAsDrawnWhole_data();
    void scrolledLooksAsDrawnWhole();

private:
    void AddEntries(int count, int from = 0);
    // A point on the left edge of a character of a line, in the viewport.
    QPoint LinePoint(int line, int column = 0) const;

    std::unique_ptr<LogView> View;
};

void LogViewTest::init()
{
    View = std::make_unique<LogView>();
    QFont font(QStringLiteral("Tahoma"), 8);
    font.setBold(true);
    View->setFont(font);
    View->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    View->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    View->resize(300, 150);
    View->show();
    QVERIFY(QTest::qWaitForWindowExposed(View.get()));
    QGuiApplication::clipboard()->clear();
}

void LogViewTest::AddEntries(int count, int from)
{
    for (int n = from; n < from + count; ++n) View->Append(Entry(n));
}

QPoint LogViewTest::LinePoint(int line, int column) const
{
    const QRect box = View->CharacterRect(View->LineStart(line) + column);
    return QPoint(box.left() + 1, box.center().y());
}

void LogViewTest::textLinesAndColours()
{
    // Pieces that end inside a line, and a piece of several lines.
    View->Append({{"TX: [0x01]", Sky}, {"[0x02]\nRX: ", White}, {"", Red}, {"[0x03]\nTX: \nRX: \n", Red}});
    QCOMPARE(View->Text(), QStringLiteral("TX: [0x01][0x02]\nRX: [0x03]\nTX: \nRX: \n"));
    QCOMPARE(View->LineCount(), 5);
    QCOMPARE(View->LineText(1), QStringLiteral("RX: [0x03]"));
    QCOMPARE(View->LineText(4), QString());
    QCOMPARE(LogRuns(View.get()), (QStringList{"#a6caf0:TX: [0x01]", "#ffffff:[0x02]", "#ffffff:RX: ",
                                               "#ff0000:[0x03]", "#ff0000:TX: ", "#ff0000:RX: "}));
    // The widest line sets how far the view scrolls sideways.
    const int before = View->horizontalScrollBar()->maximum();
    View->Append({{QString(400, '0') + "\n", White}});
    QVERIFY(View->horizontalScrollBar()->maximum() > before + 1000);
}

void LogViewTest::followsItsEndOnlyWhenTheUserLetsIt_data()
{
    QTest::addColumn<int>("linesUp");     // scrolled up from the end by the user
    QTest::addColumn<bool>("selection");  // a line selected by the user
    QTest::addColumn<bool>("follows");
    QTest::newRow("at the end: follows") << 0 << false << true;
    QTest::newRow("scrolled up: stays") << 3 << false << false;
    QTest::newRow("scrolled up one line: stays") << 1 << false << false;
    QTest::newRow("at the end with a selection: stays") << 0 << true << false;
    QTest::newRow("scrolled up with a selection: stays") << 5 << true << false;
}

void LogViewTest::followsItsEndOnlyWhenTheUserLetsIt()
{
    QFETCH(int, linesUp);
    QFETCH(bool, selection);
    QFETCH(bool, follows);
    AddEntries(20);
    QScrollBar* vertical = View->verticalScrollBar();
    QVERIFY(vertical->maximum() > 10);
    QVERIFY(View->AtEnd());
    for (int up = 0; up < linesUp; ++up) QTest::keyClick(View.get(), Qt::Key_Up);
    const int first = View->FirstVisibleLine();
    QCOMPARE(first, vertical->maximum() - linesUp);
    QString selected;
    if (selection) {
        QTest::mouseDClick(View->viewport(), Qt::LeftButton, {}, LinePoint(first + 1));
        QTest::mousePress(View->viewport(), Qt::LeftButton, {}, LinePoint(first + 1));  // a third click
        QTest::mouseRelease(View->viewport(), Qt::LeftButton, {}, LinePoint(first + 1));
        selected = View->SelectedText();
        QCOMPARE(selected, View->LineText(first + 1) + "\n");
    }

    AddEntries(10, 20);
    QCOMPARE(View->LineCount(), 61);
    QCOMPARE(View->SelectedText(), selected);
    if (follows) {
        QVERIFY(View->AtEnd());
        QCOMPARE(View->FirstVisibleLine(), first + 20);
    } else {
        QCOMPARE(View->FirstVisibleLine(), first);
        QVERIFY(!View->AtEnd());
    }

    // Back at the end by the user, with nothing selected: it follows again.
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, LinePoint(View->FirstVisibleLine()));
    QVERIFY(!View->HasSelection());
    QTest::keyClick(View.get(), Qt::Key_End, Qt::ControlModifier);
    QVERIFY(View->AtEnd());
    const int atEnd = View->FirstVisibleLine();
    AddEntries(2, 30);
    QVERIFY(View->AtEnd());
    QCOMPARE(View->FirstVisibleLine(), atEnd + 4);
}

// Pressed on a line's start, dragged to the start of the line three
// further down: three whole lines, as plain text, one frame a line.
void LogViewTest::dragSelectsAndCopiesPlainLines()
{
    AddEntries(4);
    QWidget* area = View->viewport();
    const QPoint from(1, LinePoint(1).y());
    const QPoint to(1, LinePoint(4).y());
    QTest::mousePress(area, Qt::LeftButton, {}, from);
    QTest::mouseMove(area, LinePoint(2, 5));
    QTest::mouseMove(area, to);
    QTest::mouseRelease(area, Qt::LeftButton, {}, to);
    const QString lines = "RX: [0x01][0x03][0x02] 0000\nTX: [0x01][0x03] 0001\nRX: [0x01][0x03][0x02] 0001\n";
    QCOMPARE(View->SelectedText(), lines);
    QTest::keyClick(View.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), lines);
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->formats(), QStringList{"text/plain"});

    // Shift and a click move the selection's loose end; the anchor stays.
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, LinePoint(1, 4));
    QCOMPARE(View->SelectedText(), QStringLiteral("RX: "));
    // A click without moving leaves nothing selected.
    QTest::mouseClick(area, Qt::LeftButton, {}, LinePoint(2, 3));
    QVERIFY(!View->HasSelection());
}

void LogViewTest::dragBeyondTheEdgeScrolls()
{
    AddEntries(40);
    QTest::keyClick(View.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(View->FirstVisibleLine(), 0);
    QWidget* area = View->viewport();
    QTest::mousePress(area, Qt::LeftButton, {}, LinePoint(0));
    QTest::mouseMove(area, QPoint(10, area->height() + 20));
    QTRY_VERIFY(View->FirstVisibleLine() >= 5);
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(10, area->height() + 20));
    const int scrolled = View->FirstVisibleLine();
    QCOMPARE(View->SelectionStart(), 0);
    QVERIFY(View->SelectionEnd() > View->LineStart(scrolled));
    QTest::qWait(200);
    QCOMPARE(View->FirstVisibleLine(), scrolled);  // released: no more scrolling
}

void LogViewTest::clicksSelectWordsAndLines()
{
    AddEntries(3);
    QWidget* area = View->viewport();
    // "TX: [0x01]...": a double click on the digits of a byte takes them.
    QTest::mouseDClick(area, Qt::LeftButton, {}, LinePoint(2, 7));
    QCOMPARE(View->SelectedText(), QStringLiteral("0x01"));
    QTest::mousePress(area, Qt::LeftButton, {}, LinePoint(2, 7));
    QTest::mouseRelease(area, Qt::LeftButton, {}, LinePoint(2, 7));
    QCOMPARE(View->SelectedText(), QStringLiteral("TX: [0x01][0x03] 0001\n"));
    // On a bracket, the bracket alone.
    QTest::mouseDClick(area, Qt::LeftButton, {}, LinePoint(2, 4));
    QCOMPARE(View->SelectedText(), QStringLiteral("["));
}

void LogViewTest::keyboardSelectsAllCopiesAndScrolls()
{
    AddEntries(30);
    View->Append({{QString(200, '0') + "\n", White}});
    View->setFocus();
    QTest::keyClick(View.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(View->SelectedText(), View->Text());
    QTest::keyClick(View.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), View->Text());
    // Typed text changes nothing; Home and End go to the ends.
    QTest::keyClicks(View.get(), "x\b");
    QCOMPARE(View->SelectedText(), View->Text());
    QTest::keyClick(View.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(View->FirstVisibleLine(), 0);
    QTest::keyClick(View.get(), Qt::Key_PageDown);
    QCOMPARE(View->FirstVisibleLine(), View->verticalScrollBar()->pageStep());
    QTest::keyClick(View.get(), Qt::Key_End, Qt::ControlModifier);
    QVERIFY(View->AtEnd());
    QTest::keyClick(View.get(), Qt::Key_End);
    QVERIFY(View->horizontalScrollBar()->value() > 0);
    QCOMPARE(View->horizontalScrollBar()->value(), View->horizontalScrollBar()->maximum());
    QTest::keyClick(View.get(), Qt::Key_Home);
    QCOMPARE(View->horizontalScrollBar()->value(), 0);
}

void LogViewTest::contextMenuCopiesAndSelectsAll()
{
    AddEntries(3);
    const QPoint inside = LinePoint(1, 6);
    // Nothing selected: Copy is there, and off.
    MenuChoice choice = ChooseFromContextMenu(View.get(), inside, "edit-copy");
    QCOMPARE(choice.Text, QStringLiteral("&Copy\tCtrl+C"));
    QVERIFY(!choice.Enabled);

    View->Select(View->LineStart(2), View->LineStart(4));
    QVERIFY(ChooseFromContextMenu(View.get(), inside, "edit-copy").Enabled);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("TX: [0x01][0x03] 0001\nRX: [0x01][0x03][0x02] 0001\n"));
    // The right click kept the selection.
    QCOMPARE(View->SelectionStart(), View->LineStart(2));

    choice = ChooseFromContextMenu(View.get(), inside, "select-all");
    QCOMPARE(choice.Text, QStringLiteral("Select All\tCtrl+A"));
    QVERIFY(choice.Enabled);
    QCOMPARE(View->SelectedText(), View->Text());
}

void LogViewTest::clearEmptiesAndGoesToTheTop()
{
    AddEntries(30);
    View->SelectAll();
    QSignalSpy changes(View.get(), &LogView::textChanged);
    View->Clear();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(View->Text(), QString());
    QCOMPARE(View->LineCount(), 1);
    QVERIFY(!View->HasSelection());
    QCOMPARE(View->FirstVisibleLine(), 0);
    QCOMPARE(View->verticalScrollBar()->maximum(), 0);
    QVERIFY(View->Runs().empty());
    View->Append(Entry(7, true));
    QCOMPARE(LogRuns(View.get()), (QStringList{"#a6caf0:TX: [0x01][0x03] 0007", "#ff0000:RX: [0x01][0x03][0x02] 0007"}));
}

void LogViewTest::screenReadersReadTheText()
{
    AddEntries(2);
    View->setAccessibleName(QStringLiteral("Communication log"));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(View.get());
    QVERIFY(reader != nullptr);
    QCOMPARE(reader->role(), QAccessible::EditableText);
    QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Communication log"));
    QVERIFY(reader->state().readOnly);
    QVERIFY(reader->state().multiLine);
    QAccessibleTextInterface* text = reader->textInterface();
    QVERIFY(text != nullptr);
    QCOMPARE(text->characterCount(), View->Text().size());
    QCOMPARE(text->text(0, 4), QStringLiteral("TX: "));
    int start = 0, end = 0;
    QCOMPARE(text->textAtOffset(View->LineStart(1) + 2, QAccessible::LineBoundary, &start, &end).trimmed(),
             View->LineText(1));
    View->Select(View->LineStart(1), View->LineStart(2));
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(View->Text().mid(start, end - start), View->LineText(1) + "\n");
    QCOMPARE(text->offsetAtPoint(View->viewport()->mapToGlobal(LinePoint(2, 3))), View->LineStart(2) + 3);
}

void LogViewTest::scrolledLooksAsDrawnWhole_data()
{
    QTest::addColumn<QString>("means");
    QTest::newRow("wheel, notches of 40") << "wheel";
    QTest::newRow("wheel, notches of 50") << "wheel50";
    QTest::newRow("wheel, pixels") << "pixels";
    QTest::newRow("scroll bar steps") << "bar";
    QTest::newRow("scroll bar dragged") << "drag";
    QTest::newRow("arrow keys") << "keys";
    QTest::newRow("page keys") << "pages";
}

// The log as the screen shows it after scrolling, up and down by 1 to 5
// lines (by wheel, by the scroll bar, by keys) while entries keep coming,
// is the picture a drawing of the whole view gives: the pixels the scroll
// moved and the lines drawn again meet; the top margin stays black. (On
// screens scaled by 2, 1.25 and 1.5 too: log_view_test_scale2, _scale1_25,
// _scale1_5.)
void LogViewTest::scrolledLooksAsDrawnWhole()
{
    QFETCH(QString, means);
    AddEntries(60);
    QWidget* area = View->viewport();
    QScrollBar* vertical = View->verticalScrollBar();
    const auto scroll = [&](int lines) {  // > 0: down, toward the end
        const QPointF at(area->width() / 2.0, area->height() / 2.0);
        const auto wheel = [&](QPoint pixels, QPoint angle) {
            QWheelEvent event(at, area->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(area, &event);
        };
        if (means == "wheel") {
            wheel({}, QPoint(0, -40 * lines));
        } else if (means == "wheel50") {
            for (int part = 0; part < 4; ++part) wheel({}, QPoint(0, -10 * lines));
        } else if (means == "pixels") {
            wheel(QPoint(0, -7 * lines), QPoint(0, -40 * lines));
        } else if (means == "bar") {
            for (int step = 0; step < std::abs(lines); ++step) {
                vertical->triggerAction(lines > 0 ? QAbstractSlider::SliderSingleStepAdd
                                                  : QAbstractSlider::SliderSingleStepSub);
            }
        } else if (means == "drag") {
            vertical->setSliderPosition(vertical->value() + lines);
        } else if (means == "keys") {
            for (int step = 0; step < std::abs(lines); ++step) QTest::keyClick(View.get(), lines > 0 ? Qt::Key_Down : Qt::Key_Up);
        } else {
            QTest::keyClick(View.get(), lines > 0 ? Qt::Key_PageDown : Qt::Key_PageUp);
        }
    };
    // What the screen shows of the viewport, in the screen's pixels. (The
    // offscreen screen's picture of one window is cut to the window's size
    // unscaled, and its picture of the screen lays the window's pixels at
    // its place unscaled: the viewport is found there.)
    const auto shown = [&] {
        QCoreApplication::processEvents();
        const QPoint corner = View->windowHandle()->position();
        const QImage screen =
            View->screen()->grabWindow(0, 0, 0, corner.x() + View->width(), corner.y() + View->height()).toImage();
        const QPointF place = QPointF(corner) + QPointF(area->mapTo(View.get(), QPoint(0, 0))) * screen.devicePixelRatio();
        return screen.copy(QRect(place.toPoint(), (QSizeF(area->size()) * screen.devicePixelRatio()).toSize()))
            .convertToFormat(QImage::Format_RGB32);
    };
    // The same after the whole viewport was drawn again.
    const auto whole = [&] {
        area->repaint();
        return shown();
    };
    View->setFocus();
    QTest::keyClick(View.get(), Qt::Key_Home, Qt::ControlModifier);
    shown();
    int entry = 60;
    QStringList faults;
    for (int lines : {1, 2, 3, 4, 5, -1, -2, -3, -4, -5, 3, 5, -2, 4}) {
        const int before = vertical->value();
        scroll(lines);
        const int after = vertical->value();
        View->Append(Entry(entry++));
        const QImage real = shown();
        const QImage drawn = whole();
        QVERIFY(Pictures::Ink(drawn, drawn.rect()) > 100);
        if (real != drawn) {
            QRect differing;
            for (int y = 0; y < std::min(real.height(), drawn.height()); ++y) {
                for (int x = 0; x < std::min(real.width(), drawn.width()); ++x) {
                    if (real.pixel(x, y) != drawn.pixel(x, y)) differing |= QRect(x, y, 1, 1);
                }
            }
            faults << QString("%1 lines, line %2 to %3: pixels differ in (%4, %5) to (%6, %7)")
                          .arg(lines)
                          .arg(before)
                          .arg(after)
                          .arg(differing.left())
                          .arg(differing.top())
                          .arg(differing.right())
                          .arg(differing.bottom());
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
}

// A log at its limit: entries make room by dropping the oldest whole
// lines; it ends with the newest entry, stays within the limit, and a
// selection made before stays on its text while that is there.
void LogViewTest::fullLogKeepsTheNewestEntries()
{
    constexpr int Limit = 3200;
    View->SetMaxLength(Limit);
    const int entry = static_cast<int>(Entry(0)[0].Text.size() + Entry(0)[1].Text.size());
    AddEntries(Limit / entry);
    QCOMPARE(View->LineText(0), QStringLiteral("TX: [0x01][0x03] 0000"));
    const int selectedLine = 60;
    View->Select(View->LineStart(selectedLine), View->LineStart(selectedLine + 1));
    const QString selected = View->SelectedText();
    for (int n = Limit / entry; n < Limit / entry + 40; ++n) {
        View->Append(Entry(n, n % 2 == 1));
        QVERIFY(View->Text().size() <= Limit);
        QCOMPARE(View->LineText(View->LineCount() - 2), "RX: [0x01][0x03][0x02] " + QString::number(n).rightJustified(4, '0'));
        QVERIFY2(View->LineText(0).startsWith("TX: ") || View->LineText(0).startsWith("RX: "), qPrintable(View->LineText(0)));
        QCOMPARE(LogRuns(View.get()).last().left(8), n % 2 == 1 ? "#ff0000:" : "#ffffff:");
        if (View->HasSelection()) QCOMPARE(View->SelectedText(), selected);
    }
    QVERIFY(!View->Text().contains("0000\n"));
    QVERIFY(View->Text().size() > Limit / 2);
    // The selected lines went with the oldest: nothing is left selected.
    QVERIFY(!View->HasSelection());
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(std::initializer_list<QWidget*> widgets)
    {
        for (QWidget* widget : widgets) {
            widget->installEventFilter(this);
            Counts[widget] = 0;
        }
    }
    std::map<QObject*, int> Counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++Counts[watched];
        return false;
    }
};

void LogViewTest::entriesDrawNeitherFrameNorBars_data()
{
    QTest::addColumn<bool>("programsLook");
    QTest::newRow("plain") << false;
    // Framed by the program's visual style, and with the keyboard: the
    // frame shows the focus mark.
    QTest::newRow("program's look, focus mark shown") << true;
}

// The view shows both bars always, of itself: entries that come while it
// follows its end draw the new lines and nothing of the frame or of the
// bars around them (but the vertical bar when its slider moves), however
// long the scroll area takes to lay its parts out after them.
void LogViewTest::entriesDrawNeitherFrameNorBars()
{
    QFETCH(bool, programsLook);
    struct PlainLook {
        ~PlainLook() { qApp->setStyleSheet(QString()); }
    } plainAfterwards;
    if (programsLook) QVERIFY(Pictures::UseTheProgramsLook());
    View = std::make_unique<LogView>();
    View->resize(300, 150);
    View->show();
    QVERIFY(QTest::qWaitForWindowExposed(View.get()));
    if (programsLook) {
        View->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(View.get()));
        View->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(View->hasFocus());
    }
    QScrollBar* vertical = View->verticalScrollBar();
    QScrollBar* horizontal = View->horizontalScrollBar();
    QVERIFY(vertical->isVisible());
    QVERIFY(horizontal->isVisible());
    AddEntries(2000);
    QTest::qWait(50);
    QVERIFY(View->AtEnd());
    PaintCounter paints{View.get(), View->viewport(), vertical, horizontal};
    for (int n = 0; n < 20; ++n) {
        View->Append(Entry(2000 + n));
        QTest::qWait(10);
    }
    QVERIFY(View->AtEnd());
    QVERIFY(paints.Counts[View->viewport()] >= 1);
    QCOMPARE(paints.Counts[View.get()], 0);
    QCOMPARE(paints.Counts[horizontal], 0);
    QVERIFY2(paints.Counts[vertical] <= 2, qPrintable(QString::number(paints.Counts[vertical])));
}

QTEST_MAIN(LogViewTest)
#include "LogViewTest.moc"
