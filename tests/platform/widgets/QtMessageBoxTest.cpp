// The Qt error box: modal, no owner, no icon, one OK button, the given
// title and text, and the detail behind "Show Details..." when there is
// one; asked for on a worker it shows on the GUI thread and the worker
// waits until it is dismissed. A port that will not open raises it from
// Connect with the reason as its detail.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "mainwindow/QuorvaneMainWindow.h"
#include "platform/widgets/MessageBox.h"
#include "platform/threads/QtGuiDispatcher.h"
#include "platform/widgets/QtMessageBox.h"
#include "platform/threads/WorkerThread.h"
#include "support/FakeTcpPeer.h"
#include "transactions/ResultCode.h"

namespace {
struct SeenBox {
    QString Title;
    QString Text;
    QString Detail;
    // The detail as the pane shows it once "Show Details..." is pressed;
    // empty when the box has no such button.
    QString DetailShown;
    // The box's picture, in characters of its font: how wide it is drawn.
    double WidthInCharacters = 0;
    bool Modal = false;
    bool Owned = true;
    QMessageBox::Icon Icon = QMessageBox::Warning;
    QStringList Buttons;
    bool OnGuiThread = false;
};

// Notes what a box shows, with its details opened, and presses OK.
void NoteAndDismiss(QMessageBox* box, SeenBox& seen)
{
    seen.Title = box->windowTitle();
    seen.Text = box->text();
    seen.Detail = box->detailedText();
    seen.Modal = box->isModal();
    seen.Owned = box->parentWidget() != nullptr;
    seen.Icon = box->icon();
    for (QAbstractButton* button : box->buttons()) {
        seen.Buttons << button->text();
    }
    seen.OnGuiThread = box->thread() == qApp->thread();
    for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
        if (button->text().startsWith(QStringLiteral("Show Details"))) {
            button->click();
            auto* pane = box->findChild<QTextEdit*>();
            if (pane != nullptr && pane->isVisible()) seen.DetailShown = pane->toPlainText();
        }
    }
    const QImage picture = box->grab().toImage();
    seen.WidthInCharacters = double(picture.width()) / box->fontMetrics().averageCharWidth();
    box->button(QMessageBox::Ok)->click();
}

// Waits for the next `count` modal boxes, one after the other, notes what
// each shows and presses its button; dismissed counts them.
void DismissNextBoxes(std::vector<SeenBox>& seen, std::atomic<int>& dismissed, int count)
{
    seen.resize(static_cast<std::size_t>(count));
    QTimer* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, &dismissed, count] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        const int index = dismissed;
        if (index + 1 == count) {
            poll->stop();
            poll->deleteLater();
        }
        NoteAndDismiss(box, seen[static_cast<std::size_t>(index)]);
        dismissed = index + 1;
    });
    poll->start(10);
}

// Waits for the next modal box, notes what it shows and presses its button.
void DismissNextBox(SeenBox& seen, std::atomic<bool>& dismissed)
{
    QTimer* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, &dismissed] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        dismissed = true;
        NoteAndDismiss(box, seen);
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
    void returnPressesOk_data();
    void returnPressesOk();
    void portReasonThroughConnect();
    void tcpReasonThroughConnect_data();
    void tcpReasonThroughConnect();
};

void QtMessageBoxTest::boxShows_data()
{
    QTest::addColumn<bool>("fromWorker");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");
    QTest::newRow("GUI thread, default title") << false << "Error !" << "Please insert correct Delay" << "";
    QTest::newRow("worker, own title") << true << "Quorvane"
                                       << QString::fromUtf8("Start Address + Length > 65\u00A0535") << "";
    QTest::newRow("worker, with a detail")
        << true << "Error !" << " The selected port is not available"
        << "/dev/ttyUSB0 is in use by another program: ModemManager (process 812).\n"
           "    sudo systemctl stop ModemManager";
}

void QtMessageBoxTest::boxShows()
{
    QFETCH(bool, fromWorker);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, detail);
    SeenBox seen;
    std::atomic<bool> dismissed{false};
    DismissNextBox(seen, dismissed);

    if (fromWorker) {
        std::atomic<bool> returned{false};
        bool returnedBeforeDismissal = false;
        std::thread worker([&] {
            ShowMessageBox(text.toStdString(), title.toStdString(), detail.toStdString());
            returnedBeforeDismissal = !dismissed;
            returned = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 10000);
        worker.join();
        QVERIFY(!returnedBeforeDismissal);
    } else if (title == "Error !") {
        ShowMessageBox(text.toStdString());
    } else {
        ShowMessageBox(text.toStdString(), title.toStdString());
    }

    QVERIFY(dismissed);
    QCOMPARE(seen.Title, title);
    QCOMPARE(seen.Text, text);
    QCOMPARE(seen.Detail, detail);
    QCOMPARE(seen.DetailShown, detail);
    // A detail widens the box so that its lines mostly fit the pane; a box
    // without one keeps the width of its text.
    if (detail.isEmpty()) {
        QVERIFY2(seen.WidthInCharacters < 60, qPrintable(QString::number(seen.WidthInCharacters)));
    } else {
        QVERIFY2(seen.WidthInCharacters >= 72, qPrintable(QString::number(seen.WidthInCharacters)));
    }
    QVERIFY(seen.Modal);
    QVERIFY(!seen.Owned);
    QCOMPARE(seen.Icon, QMessageBox::NoIcon);
    const QStringList buttons = detail.isEmpty() ? QStringList{"OK"} : QStringList{"OK", "Show Details..."};
    QCOMPARE(seen.Buttons, buttons);
    QVERIFY(seen.OnGuiThread);
}

void QtMessageBoxTest::returnPressesOk_data()
{
    QTest::addColumn<bool>("detail");
    QTest::addColumn<bool>("detailsShown");  // "Show Details..." pressed first, by the space bar
    QTest::addColumn<int>("key");
    QTest::newRow("no detail, Return") << false << false << int(Qt::Key_Return);
    QTest::newRow("detail folded, Return") << true << false << int(Qt::Key_Return);
    QTest::newRow("details shown, Return") << true << true << int(Qt::Key_Return);
    QTest::newRow("details shown, Enter") << true << true << int(Qt::Key_Enter);
}

// Return (or Enter) where the keyboard focus is in the box presses OK and
// ends the box, also when "Show Details..." was pressed and holds the focus.
void QtMessageBoxTest::returnPressesOk()
{
    QFETCH(bool, detail);
    QFETCH(bool, detailsShown);
    QFETCH(int, key);
    QString pressed, focus;
    bool paneShown = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || !pressed.isEmpty()) return;
        connect(box, &QMessageBox::buttonClicked, box, [&pressed](QAbstractButton* button) { pressed = button->text(); });
        if (detailsShown) {
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
                if (button->text().startsWith(QStringLiteral("Show Details"))) {
                    button->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(button, Qt::Key_Space);
                }
            }
            auto* pane = box->findChild<QTextEdit*>();
            paneShown = pane != nullptr && pane->isVisible();
        }
        focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->metaObject()->className() : "";
        pressed = "(nothing)";
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : box,
                        Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    });
    poll.start(10);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    connect(&giveUp, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
    });
    giveUp.start(5000);
    ShowMessageBox("Please insert correct Delay", ErrorBoxTitle, detail ? "why, in a second line" : "");
    QCOMPARE(paneShown, detailsShown);
    QVERIFY2(pressed == "OK", qPrintable(QString("pressed %1, focus on a %2").arg(pressed, focus)));
}

// A user types a port that is not there into the port box and clicks
// Connect: the real box comes up from the poller with the usual text and
// the reason behind "Show Details...", and the window is idle again once
// it is dismissed.
void QtMessageBoxTest::portReasonThroughConnect()
{
    StopRequested = false;
    TMainForm window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* rtu = window.findChild<QCheckBox*>(QStringLiteral("ModbusRTU"));
    auto* port = window.findChild<QComboBox*>(QStringLiteral("COMNr"));
    auto* connect = window.findChild<QPushButton*>(QStringLiteral("Connect"));
    QVERIFY(rtu != nullptr && port != nullptr && connect != nullptr);
    QVERIFY(rtu->isChecked());
    port->lineEdit()->selectAll();
    QTest::keyClicks(port->lineEdit(), QStringLiteral("/dev/ttyUSB77"));
    QCOMPARE(port->currentText(), QStringLiteral("/dev/ttyUSB77"));

    SeenBox seen;
    std::atomic<bool> dismissed{false};
    DismissNextBox(seen, dismissed);
    // Pressed, held a moment and released, as a hand does.
    QTest::mousePress(connect, Qt::LeftButton);
    QTest::qWait(100);
    QTest::mouseRelease(connect, Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(dismissed.load(), 10000);
    QCOMPARE(seen.Title, QStringLiteral("Error !"));
    QCOMPARE(seen.Text, QStringLiteral(" The selected port is not available"));
    QVERIFY2(seen.Detail.startsWith(QStringLiteral("/dev/ttyUSB77 does not exist.\n")), qPrintable(seen.Detail));
    QCOMPARE(seen.DetailShown, seen.Detail);
    QVERIFY(seen.Modal);
    QVERIFY(seen.OnGuiThread);
    QTRY_VERIFY_WITH_TIMEOUT(WorkerThread::RunningCount() == 0, 10000);
    QVERIFY(connect->isEnabled());
    QVERIFY(!StopRequested);
}

void QtMessageBoxTest::tcpReasonThroughConnect_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("reason");
    QTest::newRow("nothing listens") << false << "Nothing listens on 127.0.0.1 port {port}: the connection was refused (";
    QTest::newRow("no answer") << true << "No answer from 127.0.0.1 port {port} within the Timeout of 300 ms (";
}

// A user types the port (and a short Timeout) and clicks Connect on a TCP
// port that refuses, or swallows the handshake: "Unable to connect to
// server" comes up for real with the reason behind "Show Details...",
// then "Connection Terminated", and the window is idle again.
void QtMessageBoxTest::tcpReasonThroughConnect()
{
    QFETCH(bool, listening);
    QFETCH(QString, reason);
    UnansweredTcpPort unanswered;
    QVERIFY(!listening || unanswered.Ready());
    const QString portText = listening ? QString::fromStdString(unanswered.PortText())
                                       : QString::number(FakeTcpPeer::UnusedPort());

    StopRequested = false;
    TMainForm window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* tcp = window.findChild<QCheckBox*>(QStringLiteral("ModbusTCP"));
    auto* address = window.findChild<QLineEdit*>(QStringLiteral("TCPAddress"));
    auto* port = window.findChild<QLineEdit*>(QStringLiteral("TCPPort"));
    auto* timeout = window.findChild<QLineEdit*>(QStringLiteral("Timeout"));
    auto* connect = window.findChild<QPushButton*>(QStringLiteral("Connect"));
    QVERIFY(tcp != nullptr && address != nullptr && port != nullptr && timeout != nullptr && connect != nullptr);
    QTest::mouseClick(tcp, Qt::LeftButton);
    QVERIFY(tcp->isChecked());
    QCOMPARE(address->text(), QStringLiteral("127.0.0.1"));
    for (const auto& [edit, text] : {std::pair{port, portText}, std::pair{timeout, QStringLiteral("300")}}) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QCOMPARE(edit->text(), text);
    }

    std::vector<SeenBox> seen;
    std::atomic<int> dismissed{0};
    DismissNextBoxes(seen, dismissed, 2);
    QTest::mousePress(connect, Qt::LeftButton);
    QTest::qWait(100);
    QTest::mouseRelease(connect, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dismissed.load() == 2, 10000);
    const SeenBox& first = seen[0];
    const SeenBox& second = seen[1];

    QCOMPARE(first.Title, QStringLiteral("Error !"));
    QCOMPARE(first.Text, QStringLiteral("Unable to connect to server"));
    QCOMPARE(first.Buttons, (QStringList{"OK", "Show Details..."}));
    const QString expected = QString(reason).replace(QStringLiteral("{port}"), portText);
    QVERIFY2(first.DetailShown.startsWith(expected), qPrintable(first.DetailShown));
    QCOMPARE(first.DetailShown, first.Detail);
    QVERIFY(first.Modal);
    QVERIFY(first.OnGuiThread);
    QCOMPARE(second.Title, QStringLiteral("Error !"));
    QCOMPARE(second.Text, QStringLiteral("Connection Terminated"));
    QCOMPARE(second.Buttons, QStringList{"OK"});
    QTRY_VERIFY_WITH_TIMEOUT(WorkerThread::RunningCount() == 0, 10000);
    QVERIFY(connect->isEnabled());
    QVERIFY(!StopRequested);
}

QTEST_MAIN(QtMessageBoxTest)
#include "QtMessageBoxTest.moc"
