#include "platform/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <cstdio>

#include "platform/GuiDispatcher.h"
#include "platform/MessageBox.h"

namespace {
void ShowModalBox(const std::string& text, const std::string& title)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.exec();
}

void ShowOnGuiThread(const std::string& text, const std::string& title)
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr && QThread::currentThread() == application->thread()) {
        ShowModalBox(text, title);
        return;
    }
    // Once the GUI is shutting down no box can be shown: the text still
    // goes somewhere a user may read it.
    if (application == nullptr || !RunOnGuiThread([&] { ShowModalBox(text, title); })) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    }
}
}  // namespace

void InstallQtMessageBoxes()
{
    SetMessageBoxHandler(ShowOnGuiThread);
}
