#pragma once
// The start notice: comes up with the main window and stays on top of it.
// The main window stays disabled until the user agrees here; leaving here
// by "Exit application" closes the main window and so ends the program.
#include <QPointer>
#include <QWidget>
#include <memory>

namespace Ui {
class TForm2;
}

class TForm2 : public QWidget {
public:
    // mainWindow is not the parent (a disabled parent would disable the
    // notice with it) but the owner, once it has been shown.
    explicit TForm2(QWidget* mainWindow);
    ~TForm2() override;

    void Button1Click();
    void Button2Click();

    // The notice's text, one statement per line.
    static QString NoticeText();

private:
    std::unique_ptr<Ui::TForm2> ui;
    QPointer<QWidget> MainWindow;
};
