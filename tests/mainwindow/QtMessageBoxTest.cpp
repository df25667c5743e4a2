// The Qt error box: modal, no owner, no icon, one OK button, the given
// title and text; asked for on a worker it shows on the GUI thread and the
// worker waits until it is dismissed.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/MessageBox.h"
#include "platform/QtGuiDispatcher.h"
#include "platform/QtMessageBox.h"

namespace {
// What the poll copies out of a box while it is still up. Modal, Owned, Icon and OnGuiThread start
// at the opposite of what the test expects, so a field that was never filled in fails its check.
struct SeenBox {
    QString Title;
    QString Text;
    bool Modal = false;
    bool Owned = true;
    QMessageBox::Icon Icon = QMessageBox::Warning;
    QStringList Buttons;
    bool OnGuiThread = false;
};

// Waits for the next modal box, notes what it shows and presses its button.
void DismissNextBox(SeenBox& seen, std::atomic<bool>& dismissed)
{
    // A timer does the dismissing because showing a box on the GUI thread blocks the caller; the
    // timer still fires inside the box's own event loop.
    QTimer* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, &dismissed] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen.Title = box->windowTitle();
        seen.Text = box->text();
        seen.Modal = box->isModal();
        seen.Owned = box->parentWidget() != nullptr;
        seen.Icon = box->icon();
        for (QAbstractButton* button : box->buttons()) {
            seen.Buttons << button->text();
        }
        seen.OnGuiThread = box->thread() == qApp->thread();
        // Set before the click: the click can release a waiting worker at once, and it reads this
        // flag straight after its call returns.
        dismissed = true;
        box->button(QMessageBox::Ok)->click();
        // Deferred because the timer's own timeout signal is still being delivered here.
        poll->deleteLater();
    });
    poll->start(10);
}
}  // namespace

class QtMessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InstallQtGuiDispatcher();
        InstallQtMessageBoxes();
    }

    void boxShows_data();
    void boxShows();
};

void QtMessageBoxTest::boxShows_data()
{
    QTest::addColumn<bool>("fromWorker");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("GUI thread, default title") << false << "Error !" << "Please insert correct Delay";
    // The no-break space checks that text beyond ASCII survives the UTF-8 round trip.
    QTest::newRow("worker, own title") << true << "Quorvane"
                                       << QString::fromUtf8("Start Address + Length > 65\u00A0535");
}

void QtMessageBoxTest::boxShows()
{
    QFETCH(bool, fromWorker);
    QFETCH(QString, title);
    QFETCH(QString, text);
    SeenBox seen;
    std::atomic<bool> dismissed{false};
    // Must come before the box is asked for, since on the GUI thread that call returns only after
    // the dismissal.
    DismissNextBox(seen, dismissed);

    if (fromWorker) {
        std::atomic<bool> returned{false};
        bool returnedBeforeDismissal = false;
        std::thread worker([&] {
            ShowMessageBox(text.toStdString(), title.toStdString());
            returnedBeforeDismissal = !dismissed;
            returned = true;
        });
        // Keeps the GUI thread's events running while it waits; joining straight away would block
        // the thread that has to show and dismiss the box.
        QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 10000);
        worker.join();
        QVERIFY(!returnedBeforeDismissal);
    } else if (title == "Error !") {
        // Leaves the title out, so this row checks the default one.
        ShowMessageBox(text.toStdString());
    } else {
        ShowMessageBox(text.toStdString(), title.toStdString());
    }

    QVERIFY(dismissed);
    QCOMPARE(seen.Title, title);
    QCOMPARE(seen.Text, text);
    QVERIFY(seen.Modal);
    QVERIFY(!seen.Owned);
    QCOMPARE(seen.Icon, QMessageBox::NoIcon);
    QCOMPARE(seen.Buttons.size(), 1);
    QVERIFY(seen.OnGuiThread);
}

QTEST_MAIN(QtMessageBoxTest)
#include "QtMessageBoxTest.moc"
