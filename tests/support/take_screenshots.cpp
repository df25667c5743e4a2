// Takes the README's pictures with the real windows on a real X display
// (scripts/screenshot.sh runs it under Xvfb): the start notice over the
// locked main window, the main window polling the libmodbus test slave over
// TCP, the write editor with values typed in, and the error boxes of a
// serial port that is not there and of a TCP port where nothing listens,
// their details shown.
//
//   take_screenshots OUT-DIR
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>

#include "mainwindow/QuorvaneMainWindow.h"
#include "shell/Start.h"
#include "shell/Startup.h"
#include "support/FakeTcpPeer.h"
#include "support/TestSlave.h"
#include "writeeditor/ModbusWrite.h"

namespace {
void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The window as the screen shows it, frame included, with another window
// in front of it if one is given.
bool Save(QWidget& window, const QString& path, QWidget* front = nullptr)
{
    window.raise();
    window.activateWindow();
    if (front != nullptr) {
        front->raise();
    }
    Spin(400);
    const QRect frame = window.frameGeometry();
    const QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (!shot.save(path)) {
        std::fprintf(stderr, "take_screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

template <class T>
T* Control(QWidget& window, const char* name)
{
    return window.findChild<T*>(QString::fromLatin1(name));
}

// Connect on a link that will not open: the first box comes up from the
// poller; its details are opened, the picture taken, and OK pressed. A
// box that follows ("Connection Terminated") is closed unseen.
bool SaveConnectBox(TMainForm& main, const QString& path)
{
    bool seen = false;
    bool saving = false;  // the picture is taken while this timer runs
    bool saved = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || saving) return;
        if (!seen) {
            seen = true;
            saving = true;
            for (QAbstractButton* button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::ActionRole) button->click();
            }
            box->move(main.frameGeometry().topLeft() + QPoint(300, 200));
            saved = Save(*box, path);
            saving = false;
        }
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(50);
    main.ConnectClick();
    for (int i = 0; i < 100 && !seen; ++i) Spin(100);
    // The poller ends once the boxes are gone and gives the controls back.
    for (int i = 0; i < 100 && !Control<QPushButton>(main, "Connect")->isEnabled(); ++i) Spin(100);
    if (!seen) std::fprintf(stderr, "take_screenshots: no box for %s\n", qPrintable(path));
    return saved;
}

bool SavePortBox(TMainForm& main, const QString& port, const QString& path)
{
    Control<QCheckBox>(main, "ModbusRTU")->setChecked(true);
    Control<QComboBox>(main, "COMNr")->setEditText(port);
    return SaveConnectBox(main, path);
}

// Connect to a port on 127.0.0.1 where nothing listens.
bool SaveTcpBox(TMainForm& main, const QString& path)
{
    Control<QCheckBox>(main, "ModbusTCP")->setChecked(true);
    Control<QLineEdit>(main, "TCPPort")->setText(QString::number(FakeTcpPeer::UnusedPort()));
    return SaveConnectBox(main, path);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: take_screenshots OUT-DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QApplication app(argc, argv);
    PrepareApplication();

    TestSlave slave;
    if (!slave.Ready()) {
        std::fprintf(stderr, "take_screenshots: %s\n", slave.Error().c_str());
        return 1;
    }

    bool saved = true;
    {
        QuorvaneWindows windows;
        TMainForm& main = windows.MainForm();
        Spin(800);
        saved &= Save(main, out + "/start-notice.png", windows.Form2());
        windows.Form2()->Button1Click();

        // Poll 100 holding registers of the demo map, shown as signed integers.
        Control<QCheckBox>(main, "ModbusTCP")->setChecked(true);
        Control<QLineEdit>(main, "TCPPort")->setText(QString::fromStdString(slave.PortText()));
        Control<QLineEdit>(main, "Delay")->setText("250");
        main.ConnectClick();

        // A write, typed into the editor and sent: registers 1 to 4.
        TForm1& editor = windows.Form1();
        Control<QLineEdit>(editor, "WriteLength")->setText("4");
        auto* cells = Control<QTableWidget>(editor, "ModbusWriteData");
        const char* values[] = {"4660", "22136", "65535", "7"};
        for (int row = 0; row < 4; ++row) cells->item(row, 1)->setText(values[row]);
        editor.ModbusWriteClick();
        Spin(1500);
        saved &= Save(main, out + "/main-window.png");

        // The editor composing a float write.
        Control<QComboBox>(editor, "DataFormat")->setCurrentIndex(5);
        editor.DataFormatChange();
        Control<QLineEdit>(editor, "WriteStartAddress")->setText("101");
        cells->item(0, 1)->setText("1.5");
        cells->item(2, 1)->setText("-273.15");
        editor.show();
        editor.move(main.frameGeometry().topLeft() + QPoint(380, 60));
        saved &= Save(editor, out + "/write-editor.png");
        editor.hide();

        main.DisconnectClick();
        for (int i = 0; i < 100 && !Control<QPushButton>(main, "Connect")->isEnabled(); ++i) Spin(100);

        saved &= SavePortBox(main, "/dev/ttyUSB0", out + "/port-not-available.png");
        saved &= SaveTcpBox(main, out + "/tcp-connect-failed.png");
    }
    ShutDownWorkers();
    return saved ? 0 : 1;
}
