// Takes the README's pictures with the real windows on a real X display
// (scripts/screenshot.sh runs it under Xvfb): the start notice over the
// locked main window, the main window polling the libmodbus test slave over
// TCP, and the write editor with values typed in.
//
//   take_screenshots OUT-DIR
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>

#include "mainwindow/QuorvaneMainWindow.h"
#include "shell/Start.h"
#include "shell/Startup.h"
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
        Spin(600);
    }
    ShutDownWorkers();
    return saved ? 0 : 1;
}
