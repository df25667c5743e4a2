#include "shell/Start.h"

#include <QFont>
#include <QTextDocument>
#include <QPushButton>
#include <QWindow>

#include "mainwindow/ProjectInfo.h"
#include "platform/widgets/AccessibleNames.h"
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/ScreenFit.h"
#include "ui_Start.h"

namespace {
constexpr int NoticeWidth = 698;
constexpr int NoticeHeight = 286;
const char* const Indent = "     ";

// Bold yellow on black in the fixed-pitch terminal face, whatever the
// visual style says about edit boxes. With the keyboard it is framed in
// the style's focus colour; without, its frame is as black as its ground.
const char* const MemoLook =
    "QPlainTextEdit { background-color: black; color: yellow; border: 2px solid black; }"
    "QPlainTextEdit:focus { border-color: #54307f; }";
}  // namespace

TForm2::TForm2(QWidget* mainWindow)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TForm2>()),
      MainWindow(mainWindow)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Only the main window's closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QString::fromLatin1(ProjectWebAddress));
    // The caption is a web address; a screen reader says what the window is.
    NameWindow(this, WindowRole::Dialog, QStringLiteral("Quorvane start notice"));
    setFixedSize(NoticeWidth, NoticeHeight);
    // Smaller, its text and buttons scrolling, only on a screen too small.
    (new ScreenFit(this, {}))->SetNeededSize(size());

    QFont terminal;
    terminal.setFamilies({QStringLiteral("Terminal"), QStringLiteral("DejaVu Sans Mono"),
                          QStringLiteral("Liberation Mono"), QStringLiteral("monospace")});
    terminal.setStyleHint(QFont::TypeWriter);
    terminal.setFixedPitch(true);
    // The size of the terminal face's 8 x 12 cells, so that the notice
    // fits the box without scrolling.
    terminal.setPixelSize(12);
    terminal.setBold(true);
    ui->Memo1->setFont(terminal);
    ui->Memo1->setStyleSheet(QString::fromLatin1(MemoLook));
    ui->Memo1->document()->setDocumentMargin(2);
    ui->Memo1->setPlainText(NoticeText());

    connect(ui->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    ReturnPressesButtons(this);

    if (MainWindow) {
        move(MainWindow->frameGeometry().center() - QPoint(width() / 2, height() / 2));
        // Owned by the main window: no task-bar entry of its own, and it
        // stays with the main window, as the write editor does.
        if (QWindow* owner = MainWindow->windowHandle()) {
            winId();
            windowHandle()->setTransientParent(owner);
        }
    }
}

TForm2::~TForm2() = default;

QString TForm2::NoticeText()
{
    const QString statements[] = {
        QStringLiteral("This application is a Modbus master for testing and setting up slave "
                       "devices."),
        QStringLiteral("The software is provided \"as is\", without any warranty."),
        QStringLiteral("The author shall not be liable for any damages or losses."),
        QStringLiteral("The user uses this application at his own risk."),
        QStringLiteral("Remember that sending data to a device may cause unexpected operation."),
        QStringLiteral("More information at ") + QString::fromLatin1(ProjectWebAddress),
        QStringLiteral("Author: The Quorvane developers, quorvane@example.org"),
    };
    // Host names and these mail addresses do not depend on case, so the
    // whole notice can be in capitals.
    QString text;
    for (const QString& statement : statements) {
        text += QString::fromLatin1(Indent) + statement.toUpper() + QStringLiteral("\n\n");
    }
    // The last line break only ends the empty line; another would add a
    // line of its own.
    text.chop(1);
    return text;
}

void TForm2::Button1Click()
{
    if (MainWindow) {
        MainWindow->setEnabled(true);
    }
    close();
}

void TForm2::Button2Click()
{
    if (MainWindow) {
        MainWindow->close();
    }
    close();
}
