#include "platform/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "platform/GuiDispatcher.h"
#include "platform/MessageBox.h"

namespace {
void ShowModalBox(const std::string& text, const std::string& title, const std::string& detail)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok);
    // Folded away behind "Show Details..." until the user asks for it.
    if (!detail.empty()) box.setDetailedText(QString::fromStdString(detail));
    box.exec();
}

void ShowOnGuiThread(const std::string& text, const std::string& title, const std::string& detail)
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && QThread::currentThread() == application->thread()) {
        ShowModalBox(text, title, detail);
        return;
    }
    // Once the GUI is shutting down no box can be shown: the text still
    // goes somewhere a user may read it.
    if (application == nullptr || !RunOnGuiThread([&] { ShowModalBox(text, title, detail); })) {
        PrintMessageBox(text, title, detail);
    }
}
}  // namespace

void InstallQtMessageBoxes()
{
    SetMessageBoxHandler(ShowOnGuiThread);
}
