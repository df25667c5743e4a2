// Where the keyboard is, a person sees: the data grid, the communication
// log, the write editor's value grid and the start notice's text each show
// a mark in the visual style's focus colour while they have the focus
// (reached by Tab), and none once the focus has gone on to another
// control. Measured on pictures of the windows the program makes, under
// its fonts and style (again on a screen scaled by 2:
// focus_mark_test_scale2).
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTableView>
#include <cstdio>
#include <memory>

#include "platform/widgets/LogView.h"
#include "shell/RunFixture.h"
#include "support/MessageBoxRecorder.h"
#include "support/Pictures.h"

using namespace Pictures;

namespace {

// The style's focus colour.
const QRgb FocusColour = qRgb(0x54, 0x30, 0x7f);

// A widget's place on a picture of its window, in the picture's pixels.
QRect OnPicture(QWidget* widget, const QImage& picture)
{
    const qreal scale = picture.devicePixelRatio();
    const QRect place(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    return QRect(qRound(place.x() * scale), qRound(place.y() * scale), qRound(place.width() * scale),
                 qRound(place.height() * scale));
}

// The pixels of the focus colour in an area. (The ink of dark text on a
// light ground passes near it at the edges of its strokes: the colour
// itself is asked for, within a few steps.)
int FocusInk(const QImage& picture, const QRect& area)
{
    int pixels = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            pixels += Distance(picture.pixel(x, y), FocusColour) <= 8 ? 1 : 0;
        }
    }
    return pixels;
}

// The control Shift+Tab goes back to from a widget: the one before it in
// the focus chain that takes the focus by Tab (a scroll area's parts, its
// bars and their containers, are in the chain too, and do not).
QWidget* TabStopBefore(QWidget* widget)
{
    QWidget* before = widget->previousInFocusChain();
    while (before != widget && !((before->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && before->isVisible() &&
                                 before->isEnabled())) {
        before = before->previousInFocusChain();
    }
    return before;
}

// Pictures of a window with a control reached by Tab, and after Tab has
// taken the focus on.
struct TabbedThrough {
    QImage Focused;
    QImage Unfocused;
    // On the first: what held the keyboard (the control, or in the write
    // editor's grid the field on its current cell).
    QRect Held;
};
}  // namespace
Q_DECLARE_METATYPE(Window)

class FocusMarkTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MessageBoxRecorder> Boxes;
    std::unique_ptr<QuorvaneWindows> Windows;

    QWidget& WindowOf(Window which) { return ::WindowOf(*Windows, which); }

    // Tab into the control from the one before it, then on to `next`.
    bool TabThrough(Window window, const QString& control, const QString& next, TabbedThrough& taken)
    {
        QWidget& shell = WindowOf(window);
        // (The main window takes the keyboard once the notice is agreed to.)
        const bool wasEnabled = shell.isEnabled();
        shell.setEnabled(true);
        shell.show();
        shell.activateWindow();
        const auto restore = qScopeGuard([&] {
            shell.setEnabled(wasEnabled);
            if (window == Window::Editor) shell.hide();
        });
        // (A window counts as active while a window it owns is: the
        // notice is owned by the main window.)
        if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &shell; })) return false;
        QWidget* widget = Control<QWidget>(shell, qPrintable(control));
        TabStopBefore(widget)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (!QTest::qWaitFor([&] { return widget->hasFocus() || widget->isAncestorOf(QApplication::focusWidget()); })) {
            qWarning("Tab did not reach %s", qPrintable(control));
            return false;
        }
        QTest::qWait(50);
        taken.Focused = shell.grab().toImage();
        taken.Held = OnPicture(QApplication::focusWidget(), taken.Focused);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (!QTest::qWaitFor([&] { return QApplication::focusWidget()->objectName() == next; })) {
            qWarning("Tab went on to %s", qPrintable(QApplication::focusWidget()->objectName()));
            return false;
        }
        QTest::qWait(50);
        taken.Unfocused = shell.grab().toImage();
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(UseTheProgramsLook());
        TForm1::SetSetupWriteGridPause(0);
        Boxes = std::make_unique<MessageBoxRecorder>();
        StopRequested = false;
        Windows = std::make_unique<QuorvaneWindows>();
    }

    void cleanupTestCase()
    {
        Windows.reset();
        QVERIFY(Boxes->Empty());
        Boxes.reset();
    }

    void markWhileFocused_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("next");  // where Tab takes the focus on
        QTest::newRow("start notice text") << Window::Notice << "Memo1" << "Button1";
        QTest::newRow("data grid") << Window::Main << "DataView" << "CommsStatus";
        QTest::newRow("communication log") << Window::Main << "CommsStatus" << "MbusSlaveAddress";
        QTest::newRow("write editor grid") << Window::Editor << "ModbusWriteData" << "ModbusWrite";
    }

    void markWhileFocused()
    {
        QFETCH(Window, window);
        QFETCH(QString, control);
        QFETCH(QString, next);
        TabbedThrough taken;
        QVERIFY(TabThrough(window, control, next, taken));

        // Focused, a line of the focus colour round what holds the keyboard
        // (nine tenths of the way at least: rounded corners); unfocused,
        // none of it on the control.
        const QRect area = OnPicture(Control<QWidget>(WindowOf(window), qPrintable(control)), taken.Focused);
        const int least = 2 * (taken.Held.width() + taken.Held.height()) * 9 / 10;
        const int withFocus = FocusInk(taken.Focused, area);
        const int withoutFocus = FocusInk(taken.Unfocused, area);
        std::printf("%s at scale %g: %d px of the focus colour with the focus (at least %d), %d without\n",
                    qPrintable(control), taken.Focused.devicePixelRatio(), withFocus, least, withoutFocus);
        QVERIFY2(withFocus >= least, qPrintable(QString::number(withFocus)));
        QCOMPARE(withoutFocus, 0);
    }

    // The focus colour hardly stands out from the black log (about 2 : 1)
    // but clearly from the window's grey ground: the log's mark, two
    // pixels thick, grows outward over the ground, where its frame leaves
    // a pixel of it, and covers its light frame line. Each of its two
    // rings of pixels changes by 3 : 1 at least when the focus comes, and
    // within them nothing moves: the text, the bars and their corner look
    // the same with the focus and without.
    void logMarkStandsOutAndKeepsTheText()
    {
        TMainForm& main = Windows->MainForm();
        for (int entry = 0; entry < 12; ++entry) {
            main.AppendLog("TX: [0x01][0x03][0x00][0x00][0x00][0x0A][0xC5][0xCD]\n",
                           "RX: [0x01][0x03][0x14][0x03][0xE8][0x03][0xE9]\n", entry % 3 == 2);
        }
        main.RefreshDisplay();
        TabbedThrough taken;
        QVERIFY(TabThrough(Window::Main, "CommsStatus", "MbusSlaveAddress", taken));
        const QImage& focused = taken.Focused;
        const QImage& unfocused = taken.Unfocused;

        auto* log = Control<LogView>(main, "CommsStatus");
        const QRect area = OnPicture(log, focused);
        const int pixel = qRound(focused.devicePixelRatio());  // one pixel of the window
        const QRect inside = area.adjusted(2 * pixel, 2 * pixel, -2 * pixel, -2 * pixel);
        QVERIFY2(Ink(focused, OnPicture(log->viewport(), focused)) > 100, "the log shows text");
        QVERIFY2(focused.copy(inside) == unfocused.copy(inside), "the inside of the mark looks the same");

        // The least change between the two pictures on a ring of the mark,
        // the outer (0) or the inner (1).
        const auto ringChange = [&](int ring) {
            const QRect outer = area.adjusted(ring * pixel, ring * pixel, -ring * pixel, -ring * pixel);
            const QRect inner = outer.adjusted(pixel, pixel, -pixel, -pixel);
            double least = 21;
            for (int y = outer.top(); y <= outer.bottom(); ++y) {
                for (int x = outer.left(); x <= outer.right(); ++x) {
                    if (!inner.contains(x, y)) least = std::min(least, Contrast(focused.pixel(x, y), unfocused.pixel(x, y)));
                }
            }
            return least;
        };
        const double outerChange = ringChange(0), innerChange = ringChange(1);
        // Beside the mark: the ground above the log's top edge, and the
        // black of the log below it (its text starts further in).
        const QRgb ground = focused.pixel(area.center().x(), area.top() - 1);
        const QRgb black = focused.pixel(area.center().x(), inside.top());
        const QString figures =
            QString("log at scale %1: the mark against the ground #%2 %3 : 1, against the log's #%4 %5 : 1; "
                    "focus coming changes the outer ring by %6 : 1 at least (from #%7), the inner by %8 : 1 "
                    "(from #%9)")
                .arg(focused.devicePixelRatio())
                .arg(ground & RGB_MASK, 6, 16, QLatin1Char('0'))
                .arg(Contrast(FocusColour, ground), 0, 'f', 2)
                .arg(black & RGB_MASK, 6, 16, QLatin1Char('0'))
                .arg(Contrast(FocusColour, black), 0, 'f', 2)
                .arg(outerChange, 0, 'f', 2)
                .arg(unfocused.pixel(area.center().x(), area.top()) & RGB_MASK, 6, 16, QLatin1Char('0'))
                .arg(innerChange, 0, 'f', 2)
                .arg(unfocused.pixel(area.center().x(), area.top() + pixel) & RGB_MASK, 6, 16, QLatin1Char('0'));
        std::printf("%s\n", qPrintable(figures));
        QVERIFY2(outerChange >= 3 && innerChange >= 3, qPrintable(figures));
    }
};

QTEST_MAIN(FocusMarkTest)
#include "FocusMarkTest.moc"
