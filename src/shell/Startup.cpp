#include "shell/Startup.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPainterPath>
#include <QRawFont>
#include <QtEndian>
#include <chrono>
#include <cstring>

#include "mainwindow/QuorvaneMainWindow.h"
#include "platform/MessageBox.h"
#include "platform/QtGuiDispatcher.h"
#include "platform/QtMessageBox.h"
#include "platform/WorkerThread.h"
#include "shell/Start.h"
#include "transactions/ResultCode.h"
#include "writeeditor/ModbusWrite.h"

// Resources of a static library are registered by hand, outside any
// namespace.
static void RegisterShellResources()
{
    Q_INIT_RESOURCE(Shell);
}

namespace {
const char* const TahomaFile = "/usr/share/wine/fonts/tahoma.ttf";
const char* const TahomaBoldFile = "/usr/share/wine/fonts/tahomabd.ttf";

QByteArray FileBytes(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Width of the outline of an "l", its stem, drawn 1000 px high.
qreal StemWidth(const QByteArray& face)
{
    const QRawFont font(face, 1000);
    const QList<quint32> glyphs = font.glyphIndexesForString(QStringLiteral("l"));
    return glyphs.isEmpty() ? 0 : font.pathForGlyph(glyphs.front()).boundingRect().width();
}

// Where a table of a TrueType file starts, or 0 when it has none.
qsizetype TableOffset(const QByteArray& face, const char (&tag)[5])
{
    constexpr qsizetype Directory = 12, Record = 16;
    if (face.size() < Directory) return 0;
    const auto* bytes = reinterpret_cast<const uchar*>(face.constData());
    const int tables = qFromBigEndian<quint16>(bytes + 4);
    for (int i = 0; i < tables; ++i) {
        const qsizetype record = Directory + i * Record;
        if (record + Record > face.size()) return 0;
        if (std::memcmp(bytes + record, tag, 4) == 0) {
            return qFromBigEndian<quint32>(bytes + record + 8);
        }
    }
    return 0;
}

// Qt's font engine draws a face's outlines emboldened when bold text is
// asked for and the face it picks is lighter than bold (weight class below
// 700, not flagged bold). Marked semi-bold, a bold face is still the one
// picked for bold text, with its own advance widths, and drawn emboldened.
QByteArray DrawnEmboldened(QByteArray face)
{
    constexpr quint16 SemiBold = 600;
    constexpr quint16 BoldSelection = 1u << 5;  // OS/2 fsSelection
    constexpr quint16 BoldStyle = 1u << 0;      // head macStyle
    const qsizetype os2 = TableOffset(face, "OS/2");
    const qsizetype head = TableOffset(face, "head");
    if (os2 == 0 || head == 0 || os2 + 64 > face.size() || head + 46 > face.size()) return {};
    auto* bytes = reinterpret_cast<uchar*>(face.data());
    qToBigEndian<quint16>(SemiBold, bytes + os2 + 4);
    const auto clear = [](uchar* field, quint16 bit) {
        qToBigEndian<quint16>(static_cast<quint16>(qFromBigEndian<quint16>(field) & ~bit), field);
    };
    clear(bytes + os2 + 62, BoldSelection);
    clear(bytes + head + 44, BoldStyle);
    return face;
}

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

// The Wine Tahoma Bold has the regular face's outlines and wider advances:
// its weight lives in embedded bitmaps for a few pixel sizes, which
// anti-aliased text never uses, so as it is, bold text would be drawn wide
// but no heavier than regular text. Such a face is drawn emboldened
// instead; a bold face whose outlines are heavier is loaded as it is.
void LoadApplicationFonts()
{
    const QByteArray regular = FileBytes(TahomaFile);
    if (!regular.isEmpty()) {
        QFontDatabase::addApplicationFontFromData(regular);
    }
    QByteArray bold = FileBytes(TahomaBoldFile);
    if (bold.isEmpty()) {
        return;
    }
    if (!regular.isEmpty() && StemWidth(bold) <= StemWidth(regular)) {
        if (QByteArray emboldened = DrawnEmboldened(bold); !emboldened.isEmpty()) {
            bold = std::move(emboldened);
        }
    }
    QFontDatabase::addApplicationFontFromData(bold);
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
