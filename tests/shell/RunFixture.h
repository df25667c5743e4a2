#pragma once
// What the tests of a whole run share: controls found by their names, a
// list's choice as the user makes it, the start notice agreed to, a poller
// started on a slave, and every poller stopped before the windows it reads
// go.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "mainwindow/QuorvaneMainWindow.h"
#include "platform/threads/QtGuiDispatcher.h"
#include "platform/threads/WorkerThread.h"
#include "shell/Start.h"
#include "shell/Startup.h"
#include "support/MessageBoxRecorder.h"
#include "transactions/ResultCode.h"
#include "writeeditor/ModbusWrite.h"

template <class T>
T* Control(QWidget& window, const char* name)
{
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr) {
        qFatal("no control %s", name);
    }
    return control;
}

// What a test of a run sets up first: the application's title and icon, the
// hand-over to the GUI thread, the visual style, and no pause in the write
// editor's grid rebuilds.
inline void PrepareRunTest()
{
    SetApplicationTitle();
    SetApplicationIcon();
    InstallQtGuiDispatcher();
    ApplyVisualStyle(VisualStyleName);
    TForm1::SetSetupWriteGridPause(0);
}

// The windows of a whole run, made as the program makes them (fonts
// included), with every error box recorded.
struct RecordedRun {
    std::unique_ptr<MessageBoxRecorder> Boxes;
    std::unique_ptr<QuorvaneWindows> Windows;

    void Start()
    {
        PrepareRunTest();
        LoadApplicationFonts();
        Boxes = std::make_unique<MessageBoxRecorder>();
        StopRequested = false;
        Windows = std::make_unique<QuorvaneWindows>();
    }
    // Ends the run; the text of the first error box shown, if any.
    std::string End()
    {
        Windows.reset();
        qApp->setStyleSheet(QString());
        return Boxes->Texts().empty() ? std::string() : Boxes->Texts().front();
    }
};

// The windows of a run, as a test's table names them.
enum class Window { Main, Editor, Notice };

inline QWidget& WindowOf(QuorvaneWindows& windows, Window which)
{
    switch (which) {
    case Window::Main: return windows.MainForm();
    case Window::Editor: return windows.Form1();
    case Window::Notice: return *windows.Form2();
    }
    return windows.MainForm();
}

inline void Choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// The write editor's settings and values as the user sets them:
// "F<function>", "D<format>", "L<length>", "S<start>", then
// "V<row>=<text>" for a value cell.
inline void FillWriteEditor(TForm1& editor, const QStringList& steps)
{
    for (const QString& step : steps) {
        const QString value = step.mid(1);
        switch (step.at(0).toLatin1()) {
        case 'F': Choose(Control<QComboBox>(editor, "WriteModbusFunction"), value.toInt()); break;
        case 'D': Choose(Control<QComboBox>(editor, "DataFormat"), value.toInt()); break;
        case 'L': Control<QLineEdit>(editor, "WriteLength")->setText(value); break;
        case 'S': Control<QLineEdit>(editor, "WriteStartAddress")->setText(value); break;
        case 'V': {
            const QStringList cell = value.split('=');
            editor.ModbusWriteDataSetEditText(1, cell[0].toInt(), cell[1]);
            break;
        }
        default: qFatal("unknown step");
        }
    }
}

// "I understand and agree", then the main window is the active window.
inline bool AgreeToTheNotice(QuorvaneWindows& windows)
{
    QTest::mouseClick(Control<QPushButton>(*windows.Form2(), "Button1"), Qt::LeftButton);
    TMainForm& main = windows.MainForm();
    main.activateWindow();
    return main.isEnabled() && QTest::qWaitForWindowActive(&main);
}

// Connect with the link and delay given; the serial device is ignored for
// TCP. The poller has started when this returns true.
inline bool StartPolling(TMainForm& main, bool tcp, const std::string& port,
                         const std::string& device, const QString& delay)
{
    Control<QCheckBox>(main, tcp ? "ModbusTCP" : "ModbusRTU")->setChecked(true);
    Control<QLineEdit>(main, "TCPPort")->setText(QString::fromStdString(port));
    if (!tcp) {
        Control<QComboBox>(main, "COMNr")->setEditText(QString::fromStdString(device));
    }
    Control<QLineEdit>(main, "Delay")->setText(delay);
    Control<QPushButton>(main, "Connect")->click();
    return Control<QPushButton>(main, "Disconnect")->isEnabled();
}

// Runs steps inside the write editor, which a click on "Write Data To
// Slave" shows modally (a poller must be polling), and closes the editor
// afterwards. False when the editor did not come up.
inline bool InWriteEditor(QuorvaneWindows& windows, const std::function<void(TForm1&)>& steps)
{
    TForm1& editor = windows.Form1();
    bool ran = false;
    QTimer::singleShot(0, &editor, [&] {
        if (QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &editor; }, 10000) &&
            QTest::qWaitForWindowActive(&editor)) {
            steps(editor);
            ran = true;
        }
        editor.reject();
    });
    QTest::mouseClick(Control<QPushButton>(windows.MainForm(), "WriteData"), Qt::LeftButton);
    return ran;
}

// Closes the main window once the event loop runs, as a user ends the
// program, and runs the loop until the run ends (a minute at most); the
// loop's result: 0 when the run ended by itself.
inline int RunUntilTheMainWindowCloses(TMainForm& main)
{
    QTimer::singleShot(0, &main, [&main] { main.close(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
    watchdog.start(60000);
    return QApplication::exec();
}

// Whatever a case leaves behind, its poller ends before its windows go:
// the poller reads their settings and takes from the editor's queue. The
// wait serves the GUI thread, which the poller's last step needs.
struct PollerStop {
    ~PollerStop()
    {
        StopRequested = true;
        if (!QTest::qWaitFor([] { return WorkerThread::RunningCount() == 0; }, 20000)) {
            qFatal("a poller did not end");
        }
        StopRequested = false;
    }
};
