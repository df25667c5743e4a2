#include "mainwindow/ScreenRefresh.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>

namespace {
const QColor TxColour(166, 202, 240);
const QColor RxColour(Qt::white);
const QColor ErrorColour(Qt::red);
const QColor StatusGood(0, 128, 0);

void ShowCount(QLineEdit* counter, const std::string& count)
{
    // Setting an edit's text lays it out anew even when it is the same, and
    // the error counters mostly stand still. Counters are decimal digits.
    const QLatin1StringView digits(count.data(), static_cast<qsizetype>(count.size()));
    if (counter->text() != digits) counter->setText(digits);
}
}  // namespace

ScreenRefresh::ScreenRefresh(QWidget* window, LogView* log, StatusFields read,
                             StatusFields write, std::function<bool()> polling,
                             std::function<void()> flushCells, int periodMs)
    : QObject(window), Window(window), Log(log), Period(periodMs), Polling(std::move(polling)),
      FlushCells(std::move(flushCells))
{
    ReadLine.Fields = read;
    WriteLine.Fields = write;
    log->SetMaxLength(LogLimit);
    Timer = new QTimer(this);
    Timer->setSingleShot(true);
    Timer->setTimerType(Qt::PreciseTimer);
    connect(Timer, &QTimer::timeout, this, &ScreenRefresh::Refresh);
    window->installEventFilter(this);
}

void ScreenRefresh::ShowStatus(QLabel* label, const std::string& text, bool error)
{
    // Shown after every poll, and mostly the same as before: a change of
    // palette costs a restyle, so only a real change is made.
    const QString caption = QString::fromStdString(text);
    if (label->text() != caption) label->setText(caption);
    const QColor& colour = error ? ErrorColour : StatusGood;
    if (label->palette().color(QPalette::WindowText) != colour) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, colour);
        label->setPalette(colours);
    }
}

// Like the counters, an entry goes into the log at once while the window
// may be drawn (counters and log then come out in one drawing), and waits
// for the refresh while the drawing is held back.
void ScreenRefresh::AppendLog(const QString& txLine, const QString& rxLine, bool rxError)
{
    AppendText(txLine, TxColour);
    AppendText(rxLine, rxError ? ErrorColour : RxColour);
    if (PendingLog.empty()) return;
    if (HeldBack()) {
        Schedule();
    } else {
        Log->Append(PendingLog);
        PendingLog.clear();
    }
}

void ScreenRefresh::AppendText(const QString& text, const QColor& colour)
{
    if (text.isEmpty()) return;
    PendingLog.push_back({text, colour});
}

void ScreenRefresh::ClearLog()
{
    PendingLog.clear();
    Log->Clear();
}

void ScreenRefresh::ShowRead(const std::string& count, const std::string& errors,
                             const std::string& status, bool error)
{
    Show(ReadLine, count, errors, status, error);
}

void ScreenRefresh::ShowWrite(const std::string& count, const std::string& errors,
                              const std::string& status, bool error)
{
    Show(WriteLine, count, errors, status, error);
}

void ScreenRefresh::ResetRead()
{
    Reset(ReadLine);
}

void ScreenRefresh::ResetWrite()
{
    Reset(WriteLine);
}

void ScreenRefresh::Reset(StatusLine& line)
{
    line.Waiting = false;
    line.Fields.Count->setText(QStringLiteral("0"));
    line.Fields.Errors->setText(QStringLiteral("0"));
    ShowStatus(line.Fields.Status, "None", false);
}

// Setting an edit's text lays it out anew, which costs a fast poller more
// than the rest of a poll's display; the window is not drawn before the
// refresh anyway, and the refresh puts in the latest texts.
void ScreenRefresh::Show(StatusLine& line, const std::string& count, const std::string& errors,
                         const std::string& status, bool error)
{
    line.CountText = count;
    line.ErrorsText = errors;
    line.StatusText = status;
    line.Error = error;
    line.Waiting = true;
    if (HeldBack()) {
        Schedule();
    } else {
        Fill(line);
    }
}

void ScreenRefresh::Fill(StatusLine& line)
{
    if (!line.Waiting) return;
    line.Waiting = false;
    ShowCount(line.Fields.Count, line.CountText);
    ShowCount(line.Fields.Errors, line.ErrorsText);
    ShowStatus(line.Fields.Status, line.StatusText, line.Error);
}

bool ScreenRefresh::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != Window || event->type() != QEvent::UpdateRequest) {
        return false;
    }
    if (!DrawingNow && HeldBack()) {
        PaintDeferred = true;
        Schedule();
        return true;
    }
    // A drawing made by Refresh comes after its flush.
    if (!DrawingNow) FlushPending();
    PaintDeferred = false;
    LastPaint.start();
    return false;
}

bool ScreenRefresh::HeldBack() const
{
    return Polling() && LastPaint.isValid() && LastPaint.elapsed() < Period;
}

void ScreenRefresh::Schedule()
{
    const qint64 sincePaint = LastPaint.isValid() ? LastPaint.elapsed() : Period;
    const int due = static_cast<int>(std::max<qint64>(0, Period - sincePaint));
    if (!Timer->isActive() || Timer->remainingTime() > due) Timer->start(due);
}

void ScreenRefresh::Refresh()
{
    FlushPending();
    if (PaintDeferred) {
        // The window's own drawing request was held back for this moment.
        DrawingNow = true;
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(Window, &request);
        DrawingNow = false;
    }
}

void ScreenRefresh::FlushPending()
{
    Timer->stop();
    FlushCells();
    Fill(ReadLine);
    Fill(WriteLine);
    if (PendingLog.empty()) return;
    Log->Append(PendingLog);
    PendingLog.clear();
}
