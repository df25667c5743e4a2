#pragma once
// Lets the real modal error boxes come up and closes each one as a person
// does once it is on the screen: OK clicked with the mouse, or Return
// pressed. Notes every box it closed as "title | text".
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

class ModalBoxCloser {
public:
    enum class Close { OkButton, ReturnKey };

    explicit ModalBoxCloser(Close how = Close::OkButton) : How(how)
    {
        QObject::connect(&Poll, &QTimer::timeout, [this] { CloseShownBox(); });
        Poll.start(10);
    }

    void CloseBy(Close how) { How = how; }
    const QStringList& Closed() const { return Seen; }
    void Clear() { Seen.clear(); }
    // Whether a box is up now; a test waits until none is before it looks.
    static bool BoxShown() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }

private:
    void CloseShownBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        Seen << box->windowTitle() + " | " + box->text();
        if (How == Close::OkButton) {
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            return;
        }
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr && box->isAncestorOf(focus) ? focus : box, Qt::Key_Return);
    }

    Close How;
    QTimer Poll;
    QStringList Seen;
};
