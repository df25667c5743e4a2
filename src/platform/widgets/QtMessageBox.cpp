#include "platform/widgets/QtMessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "platform/threads/GuiDispatcher.h"
#include "platform/widgets/MessageBox.h"

namespace {
// Characters a line of the details pane holds.
constexpr int DetailColumns = 72;

// Return and Enter on the button it watches press the box's default button
// instead.
class ReturnPressesDefault final : public QObject {
public:
    explicit ReturnPressesDefault(QMessageBox* box) : QObject(box), Box(box) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || Box->defaultButton() == nullptr) {
            return false;
        }
        Box->defaultButton()->click();
        return true;
    }

private:
    QMessageBox* Box;
};

void ShowModalBox(const std::string& text, const std::string& title, const std::string& detail)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    if (!detail.empty()) {
        // Folded away behind "Show Details..." until the user asks for it,
        // then wide enough that a line of it (a command to type) mostly
        // fits on one line of the pane.
        box.setDetailedText(QString::fromStdString(detail));
        auto* layout = qobject_cast<QGridLayout*>(box.layout());
        if (layout != nullptr) {
            const int width = box.fontMetrics().averageCharWidth() * DetailColumns;
            layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                            layout->rowCount(), 0, 1, layout->columnCount());
        }
        // Return presses OK, also once "Show Details..." has been pressed
        // and holds the focus: that button is pressed by the space bar or
        // the mouse only.
        auto* returnPressesOk = new ReturnPressesDefault(&box);
        for (QAbstractButton* button : box.buttons()) {
            if (button != box.defaultButton()) {
                button->installEventFilter(returnPressesOk);
            }
        }
    }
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
