// The windows on the screen the test is given, small or large (a laptop at
// 150 %, a 4K monitor): each window's frame, title bar included, lies in
// the screen's work area, and every button of it can be brought into view
// and lies there under the pointer, in the work area; the keyboard's focus
// brings every control it reaches into view. Where the screen has room,
// the main window keeps its size and gets no scroll bar. Run on Linux on
// offscreen screens scaled by 2 (tests/shell/CMakeLists.txt), and under
// Wine with the real windows at several DPI settings and desktop sizes
// (scripts/wine-gui-test.sh).
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include "shell/RunFixture.h"

namespace {
constexpr QSize MainWindowSize(1297, 758);

// The window's scroll bars (made only on a screen too small for it).
QScrollBar* Bar(QWidget& window, Qt::Orientation orientation)
{
    for (QScrollBar* bar : window.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
        if (bar->orientation() == orientation) return bar;
    }
    return nullptr;
}

bool BarShown(QWidget& window)
{
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        if (QScrollBar* bar = Bar(window, orientation); bar != nullptr && bar->isVisible()) return true;
    }
    return false;
}

QString Describe(const QRect& r)
{
    return QString("%1x%2 at (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Empty when the window's frame lies in the work area of its screen.
QString FrameOnScreen(QWidget& window, const QString& name)
{
    const QRect frame = window.frameGeometry();
    const QRect work = window.screen()->availableGeometry();
    if (work.contains(frame)) return {};
    return name + ": frame " + Describe(frame) + " outside the work area " + Describe(work);
}

// Scrolls the window (by its scroll bars, as a user drags them) so that
// the control's middle shows, then checks that the screen has the control
// under the pointer there, in the work area. Empty when so.
QString BroughtUnderThePointer(QWidget& window, QWidget* control)
{
    const QScrollBar* across = Bar(window, Qt::Horizontal);
    const QScrollBar* down = Bar(window, Qt::Vertical);
    const int viewWidth = window.width() - (down && down->isVisible() ? down->width() : 0);
    const int viewHeight = window.height() - (across && across->isVisible() ? across->height() : 0);
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        QScrollBar* bar = Bar(window, orientation);
        if (bar == nullptr || !bar->isVisible()) continue;
        const QPoint at = control->mapTo(&window, control->rect().center());
        const int middle = orientation == Qt::Horizontal ? at.x() - viewWidth / 2 : at.y() - viewHeight / 2;
        bar->setValue(bar->value() + middle);
    }
    QCoreApplication::processEvents();
    const QPoint middle = control->mapToGlobal(control->rect().center());
    if (!window.screen()->availableGeometry().contains(middle)) {
        return control->objectName() + ": its middle lies outside the work area";
    }
    QWidget* hit = QApplication::widgetAt(middle);
    if (hit != control && !control->isAncestorOf(hit)) {
        return control->objectName() + ": the pointer at its middle is over " +
               (hit ? hit->metaObject()->className() + QString(" ") + hit->objectName() : QString("nothing"));
    }
    return {};
}

// Every button of the window, each brought under the pointer.
QStringList ButtonsUnderThePointer(QWidget& window)
{
    QStringList faults;
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&window)) continue;
        const QString fault = BroughtUnderThePointer(window, button);
        if (!fault.isEmpty()) faults << fault;
    }
    return faults;
}
}  // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT

private:
    RecordedRun Run;
    QuorvaneWindows* Windows = nullptr;

    TMainForm& Main() { return Windows->MainForm(); }
    // Whether the main window at its own size fits the work area.
    bool RoomForTheMainWindow()
    {
        const QMargins frame = Main().windowHandle()->frameMargins();
        const QSize whole = MainWindowSize.grownBy(frame);
        const QSize work = Main().screen()->availableGeometry().size();
        return whole.width() <= work.width() && whole.height() <= work.height();
    }

private slots:
    void initTestCase()
    {
        Run.Start();
        Windows = Run.Windows.get();
        QVERIFY(QTest::qWaitForWindowExposed(&Main()));
        QVERIFY(QTest::qWaitForWindowExposed(Windows->Form2()));
        QTest::qWait(300);  // until the window system has placed the frames
        const QScreen* screen = Main().screen();
        qInfo("screen %s, work area %s, %g logical dpi, scale %g", qPrintable(Describe(screen->geometry())),
              qPrintable(Describe(screen->availableGeometry())), screen->logicalDotsPerInch(),
              screen->devicePixelRatio());
    }

    void cleanupTestCase()
    {
        const std::string box = Run.End();
        QVERIFY2(box.empty(), box.c_str());
    }

    void startNoticeFitsAndItsButtonsCanBeClicked()
    {
        TForm2& notice = *Windows->Form2();
        const QString fault = FrameOnScreen(notice, "start notice");
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QStringList faults = ButtonsUnderThePointer(notice);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
        // Agreed by a click at the place found.
        QPushButton* agree = Control<QPushButton>(notice, "Button1");
        QVERIFY(BroughtUnderThePointer(notice, agree).isEmpty());
        QTest::mouseClick(QApplication::widgetAt(agree->mapToGlobal(agree->rect().center())), Qt::LeftButton);
        QTRY_VERIFY(Windows->Form2() == nullptr);
        QVERIFY(Main().isEnabled());
    }

    void mainWindowFitsAndEveryButtonCanBeClicked()
    {
        const QString fault = FrameOnScreen(Main(), "main window");
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        if (RoomForTheMainWindow()) {
            // Nothing changes where the screen has room.
            QCOMPARE(Main().size(), MainWindowSize);
            QVERIFY(!BarShown(Main()));
        }
        qInfo("main window %s%s", qPrintable(Describe(Main().frameGeometry())),
              BarShown(Main()) ? ", its controls scrolling" : "");
        const QStringList faults = ButtonsUnderThePointer(Main());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
        // With QUORVANE_PICTURES naming a folder: the window as it shows
        // its last button.
        const QString folder = qEnvironmentVariable("QUORVANE_PICTURES");
        if (!folder.isEmpty()) Main().grab().save(folder + "/screen-fit-main.png");
    }

    // Tab goes through every control; each one that takes the focus shows
    // (its top left corner at least: the grid and the log may be larger
    // than the window).
    void theFocusBringsEveryControlIntoView()
    {
        Main().activateWindow();
        Control<QComboBox>(Main(), "COMNr")->setFocus();
        QTRY_VERIFY(Main().isActiveWindow());
        QStringList faults;
        QWidget* first = QApplication::focusWidget();
        QVERIFY(first != nullptr);
        int reached = 0;
        do {
            QWidget* control = QApplication::focusWidget();
            const QPoint corner = control->mapToGlobal(QPoint(std::min(6, control->width() / 2), std::min(6, control->height() / 2)));
            QWidget* hit = QApplication::widgetAt(corner);
            if (hit != control && !control->isAncestorOf(hit)) {
                faults << control->objectName() + " is hidden under " + (hit ? hit->objectName() : QString("nothing"));
            }
            QTest::keyClick(control, Qt::Key_Tab);
            ++reached;
        } while (QApplication::focusWidget() != first && reached < 100);
        QVERIFY(reached > 20);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    }

    void writeEditorFitsAndItsButtonCanBeClicked()
    {
        TForm1& editor = Windows->Form1();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTest::qWait(300);
        const QString fault = FrameOnScreen(editor, "write editor");
        const QStringList faults = ButtonsUnderThePointer(editor);
        editor.hide();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    }
};

QTEST_MAIN(ScreenFitTest)
#include "ScreenFitTest.moc"
