#pragma once
// The pace at which the main window shows what the pollers hand it.
//
// A poller may show thousands of answers a second. Drawing the window for
// each of them would keep the GUI thread busy painting, hold the poller up
// in its hand-over and leave clicks and keys waiting; the screen follows
// at a steady rate instead, with nothing left out of the log or the grid.
// A slow poller is drawn at once, counters, cells and log in one go.
//
// ScreenRefresh keeps what waits for the next drawing (log text, the
// counters and last results of reads and writes) and watches the window's
// drawing requests: while a poller runs, the window is drawn at most once
// in PeriodMs, and each drawing first puts in everything that waited.
#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "platform/widgets/LogView.h"

class QLabel;
class QLineEdit;
class QTimer;
class QWidget;

class ScreenRefresh : public QObject {
public:
    // The most characters the log holds; new entries make room by dropping
    // the oldest lines.
    static constexpr int LogLimit = 4'000'000;
    // The shortest time between two drawings of the window while polling.
    static constexpr int PeriodMs = 40;

    // The counters and last result of reads or of writes.
    struct StatusFields {
        QLineEdit* Count = nullptr;
        QLineEdit* Errors = nullptr;
        QLabel* Status = nullptr;
    };

    // polling says whether a poller runs; flushCells puts the grid's
    // changed cells on the screen. The window's drawing requests pass
    // through this object from now on.
    ScreenRefresh(QWidget* window, LogView* log, StatusFields read, StatusFields write,
                  std::function<bool()> polling, std::function<void()> flushCells,
                  int periodMs = PeriodMs);

    // One log entry: the request line (sky blue), then the answer line
    // (red when rxError, else white). A full log drops its oldest lines.
    void AppendLog(const QString& txLine, const QString& rxLine, bool rxError);
    // Empties the log, with what waited for it.
    void ClearLog();

    // Counters and last result, shown at once while the window may be
    // drawn, else at the next refresh (the latest of them).
    void ShowRead(const std::string& count, const std::string& errors, const std::string& status,
                  bool error);
    void ShowWrite(const std::string& count, const std::string& errors, const std::string& status,
                   bool error);
    // "0", "0" and a green "None" at once; what waited is dropped.
    void ResetRead();
    void ResetWrite();

    // A grid cell changed: the grid is drawn at the next refresh.
    void CellsChanged() { Schedule(); }

    // Puts everything that waited on the screen now, and draws the window
    // if its drawing was held back. Runs by itself when the next drawing
    // is due.
    void Refresh();

    // The caption and colour (red or green) of a last-result label.
    static void ShowStatus(QLabel* label, const std::string& text, bool error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct StatusLine {
        StatusFields Fields;
        // The texts given while the drawing was held back.
        bool Waiting = false;
        std::string CountText, ErrorsText, StatusText;
        bool Error = false;
    };
    void Show(StatusLine& line, const std::string& count, const std::string& errors,
              const std::string& status, bool error);
    static void Fill(StatusLine& line);
    static void Reset(StatusLine& line);
    void AppendText(const QString& text, const QColor& colour);
    // While a poller runs, a drawing of the window waits until the last one
    // is Period old.
    bool HeldBack() const;
    // Runs Refresh when the next drawing of the window is due.
    void Schedule();
    // Pending cells, counters and log text into the grid, the fields and
    // the log.
    void FlushPending();

    QWidget* Window;
    LogView* Log;
    int Period;
    std::function<bool()> Polling;
    std::function<void()> FlushCells;
    // Log text waiting for the next refresh.
    std::vector<LogView::Piece> PendingLog;
    StatusLine ReadLine, WriteLine;
    QTimer* Timer = nullptr;
    // Since the window was last drawn; whether a drawing waits for the next
    // refresh; and whether the drawing under way is that one.
    QElapsedTimer LastPaint;
    bool PaintDeferred = false;
    bool DrawingNow = false;
};
