#include "shell/Startup.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <chrono>
#include <utility>

#include "mainwindow/QuorvaneMainWindow.h"
#include "platform/widgets/BoldFace.h"
#include "platform/widgets/FontEngine.h"
#include "platform/widgets/FontFiles.h"
#include "platform/widgets/MessageBox.h"
#include "platform/threads/QtGuiDispatcher.h"
#include "platform/widgets/QtMessageBox.h"
#include "platform/threads/WorkerThread.h"
#include "shell/Start.h"
#include "transactions/ResultCode.h"
#include "writeeditor/ModbusWrite.h"

// Resources of a static library are registered by hand, outside any
// namespace.
static void RegisterShellResources()
{
    static bool registered = false;
    if (!std::exchange(registered, true)) Q_INIT_RESOURCE(Shell);
}

namespace {
QByteArray FileBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The sizes of the program's icon among the resources, as the desktop
// entry's icon theme and the Windows program's icon carry it.
constexpr int IconSizes[] = {16, 24, 32, 48, 64, 128, 256};

struct VisualStyle {
    const char* Name;
    const char* Resource;
};
const VisualStyle VisualStyles[] = {
    {"Amethyst Kamri", ":/styles/AmethystKamri.qss"},
};

// Long enough for a poller to finish its transaction after its waits are
// cut short, short enough that closing never seems to hang.
constexpr std::chrono::milliseconds WorkerGrace(3000);
}  // namespace

void SetApplicationTitle()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(ApplicationTitle));
}

void SetApplicationIcon()
{
    RegisterShellResources();
    QIcon icon;
    for (int size : IconSizes) {
        icon.addFile(QStringLiteral(":/icons/quorvane-%1.png").arg(size), QSize(size, size));
    }
    QApplication::setWindowIcon(icon);
}

// The Wine Tahoma Bold carries the regular face's outlines: it is loaded
// to be drawn emboldened (BoldFaceToLoad); a bold face whose outlines are
// heavier (Windows' own) is loaded as it is. Both are hinted as on Linux
// (ChooseTextHinting).
void LoadApplicationFonts()
{
    ChooseTextHinting();
    const QByteArray regular = FileBytes(TahomaFile());
    if (!regular.isEmpty()) {
        QFontDatabase::addApplicationFontFromData(regular);
    }
    const QByteArray bold = FileBytes(TahomaBoldFile());
    if (!bold.isEmpty()) {
        QFontDatabase::addApplicationFontFromData(BoldFaceToLoad(regular, bold));
    }
}

bool ApplyVisualStyle(const std::string& name)
{
    RegisterShellResources();
    for (const VisualStyle& style : VisualStyles) {
        if (name != style.Name) {
            continue;
        }
        QFile sheet(QString::fromLatin1(style.Resource));
        if (sheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
            qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
            return true;
        }
        break;
    }
    ShowMessageBox("The visual style \"" + name + "\" cannot be applied.");
    return false;
}

void PrepareApplication()
{
    SetApplicationTitle();
    SetApplicationIcon();
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopFileName));
    LoadApplicationFonts();
    InstallQtMessageBoxes();
    InstallQtGuiDispatcher();
    ApplyVisualStyle(VisualStyleName);
}

QuorvaneWindows::QuorvaneWindows()
{
    Main = std::make_unique<TMainForm>();
    Main->setEnabled(false);
    Main->show();

    Editor = std::make_unique<TForm1>();
    Editor->setAttribute(Qt::WA_QuitOnClose, false);
    TForm1* editor = Editor.get();
    Main->SetWriteEditor([editor] { editor->exec(); }, &Editor->Queue);

    Notice = new TForm2(Main.get());
    Notice->show();
}

TForm2* QuorvaneWindows::Form2()
{
    return Notice.data();
}

QuorvaneWindows::~QuorvaneWindows()
{
    delete Notice.data();
}

bool ShutDownWorkers()
{
    StopRequested = true;
    WorkerThread::BeginShutdown();
    ShutdownQtGuiDispatcher();
    return WorkerThread::WaitForAll(WorkerGrace);
}
