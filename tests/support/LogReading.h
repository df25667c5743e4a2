#pragma once
// The log as the tests read and use it: its pieces of one colour, and its
// context menu chosen from as a person does.
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "platform/widgets/LogView.h"

// Each piece of one colour as "colour:text", line by line, in order.
inline QStringList LogRuns(const LogView* log)
{
    QStringList runs;
    const std::vector<LogView::Run>& colours = log->Runs();
    for (int line = 0; line < log->LineCount(); ++line) {
        const int end = log->LineStart(line) + static_cast<int>(log->LineText(line).size());
        for (int from = log->LineStart(line); from < end;) {
            const auto next = std::upper_bound(colours.begin(), colours.end(), from,
                                               [](int at, const LogView::Run& run) { return at < run.Start; });
            const int to = next == colours.end() ? end : std::min(end, next->Start);
            runs << QColor((next - 1)->Colour).name() + ":" + log->Text().mid(from, to - from);
            from = to;
        }
    }
    return runs;
}

// A right click at the point of the log's viewport opens its context menu;
// the item with that name is clicked once the menu is on the screen. The
// item's text and whether it could be chosen, or "" when no menu came.
struct MenuChoice {
    QString Text;
    bool Enabled = false;
};
inline MenuChoice ChooseFromContextMenu(LogView* log, QPoint at, const char* item)
{
    MenuChoice choice;
    bool shown = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible()) return;
        look.stop();
        shown = true;
        auto* action = menu->findChild<QAction*>(QString::fromLatin1(item));
        if (action == nullptr) {
            menu->close();
            return;
        }
        choice = {action->text(), action->isEnabled()};
        if (action->isEnabled()) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        } else {
            menu->close();
        }
    });
    look.start(10);
    QWidget* area = log->viewport();
    QTest::mousePress(area, Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
    QCoreApplication::sendEvent(area, &request);
    QTest::mouseRelease(area, Qt::RightButton, {}, at);
    QElapsedTimer waited;
    waited.start();
    while (!shown && waited.elapsed() < 5000) QTest::qWait(10);
    // The menu goes away before the test looks again.
    while (QApplication::activePopupWidget() != nullptr && waited.elapsed() < 5000) QTest::qWait(10);
    return choice;
}
