// Where the keyboard is, a person sees: the data grid, the write editor's
// value grid and the start notice's text each show a mark in the visual
// style's focus colour while they have the focus (reached by Tab), and
// none once the focus has gone on to another control. Measured on pictures
// of the windows the program makes, under its fonts and style (again on a
// screen scaled by 2: focus_mark_test_scale2).
#include <QPlainTextEdit>
#include <QTableView>
#include <cstdio>
#include <memory>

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
}  // namespace
Q_DECLARE_METATYPE(Window)

class FocusMarkTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MessageBoxRecorder> Boxes;
    std::unique_ptr<QuorvaneWindows> Windows;

    QWidget& WindowOf(Window which) { return ::WindowOf(*Windows, which); }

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
        QTest::newRow("write editor grid") << Window::Editor << "ModbusWriteData" << "ModbusWrite";
    }

    void markWhileFocused()
    {
        QFETCH(Window, window);
        QFETCH(QString, control);
        QFETCH(QString, next);
        QWidget& shell = WindowOf(window);
        // (The main window takes the keyboard once the notice is agreed to.)
        const bool wasEnabled = shell.isEnabled();
        shell.setEnabled(true);
        shell.show();
        shell.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shell));
        QWidget* widget = Control<QWidget>(shell, qPrintable(control));
        // Reached from the control before it in the tab order.
        widget->previousInFocusChain()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(widget->hasFocus() || widget->isAncestorOf(QApplication::focusWidget()));
        QTest::qWait(50);
        const QImage focused = shell.grab().toImage();
        // What holds the keyboard: the control, or in the write editor's
        // grid the field on its current cell.
        const QRect held = OnPicture(QApplication::focusWidget(), focused);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), next);
        QTest::qWait(50);
        const QImage unfocused = shell.grab().toImage();
        shell.setEnabled(wasEnabled);
        if (window == Window::Editor) {
            shell.hide();
        }

        // Focused, a line of the focus colour round what holds the keyboard
        // (nine tenths of the way at least: rounded corners); unfocused,
        // none of it on the control.
        const QRect area = OnPicture(widget, focused);
        const int least = 2 * (held.width() + held.height()) * 9 / 10;
        const int withFocus = FocusInk(focused, area);
        const int withoutFocus = FocusInk(unfocused, area);
        std::printf("%s at scale %g: %d px of the focus colour with the focus (at least %d), %d without\n",
                    qPrintable(control), focused.devicePixelRatio(), withFocus, least, withoutFocus);
        QVERIFY2(withFocus >= least, qPrintable(QString::number(withFocus)));
        QCOMPARE(withoutFocus, 0);
    }
};

QTEST_MAIN(FocusMarkTest)
#include "FocusMarkTest.moc"
