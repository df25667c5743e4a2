#pragma once
// What the main window tests share: a window made with every error box
// recorded, and short ways to reach its controls by their names.
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

#include "platform/widgets/LogView.h"
#include "mainwindow/QuorvaneMainWindow.h"
#include "support/MessageBoxRecorder.h"
#include "transactions/ResultCode.h"

class MainWindowFixture {
public:
    void MakeWindow()
    {
        Boxes = std::make_unique<MessageBoxRecorder>();
        StopRequested = false;
        Window = std::make_unique<TMainForm>();
    }
    void DropWindow()
    {
        Window.reset();
        Boxes.reset();
    }

    template <class T>
    T* Control(const char* name) const
    {
        T* control = Window->findChild<T*>(QString::fromLatin1(name));
        if (control == nullptr) {
            qFatal("no control %s", name);
        }
        return control;
    }
    QLineEdit* Edit(const char* name) const { return Control<QLineEdit>(name); }
    QComboBox* Combo(const char* name) const { return Control<QComboBox>(name); }
    QCheckBox* Check(const char* name) const { return Control<QCheckBox>(name); }
    QPushButton* Button(const char* name) const { return Control<QPushButton>(name); }
    QTableView* Grid() const { return Control<QTableView>("DataView"); }
    // The log as the screen shows it once pending entries are drawn.
    LogView* Log() const
    {
        Window->RefreshDisplay();
        return Control<LogView>("CommsStatus");
    }

    int GridColumns() const { return Grid()->model()->columnCount(); }
    QString Cell(int column, int row) const
    {
        const QAbstractItemModel* model = Grid()->model();
        return model->data(model->index(row, column)).toString();
    }

    // What the user's pick of an item does: select it, then report it.
    static void Choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // Sets start and length without passing through an out-of-range pair.
    void SetRange(const QString& start, const QString& length) const
    {
        Edit("MbusLength")->setText("1");
        Edit("MbusStartAddress")->setText(start);
        Edit("MbusLength")->setText(length);
    }

    std::unique_ptr<MessageBoxRecorder> Boxes;
    std::unique_ptr<TMainForm> Window;
};

// One recorded box as "title | text", so that lists of them compare and
// print whole.
inline QString BoxLine(const std::string& title, const std::string& text)
{
    return QString::fromStdString(title) + " | " + QString::fromStdString(text);
}

inline QStringList BoxLines(const MessageBoxRecorder& boxes)
{
    QStringList lines;
    for (const RecordedBox& box : boxes.Boxes()) {
        lines << BoxLine(box.Title, box.Text);
    }
    return lines;
}
