#pragma once
// The main window: poll settings and their checks, the data grid, the log,
// the counters and the Connect/Disconnect commands. The display routines
// and the pollers reach it only through DisplayTarget and PollerSettings.
#include <QColor>
#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "display/DisplayTarget.h"
#include "pollers/PollerSettings.h"
#include "pollers/WriteQueue.h"

class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QRect;
class QResizeEvent;
class QTimer;
class DataViewModel;
namespace Ui {
class TMainForm;
}

class TMainForm : public QWidget, public DisplayTarget, public PollerSettings {
public:
    // The most characters the log takes; further text is dropped until the
    // log is cleared.
    static constexpr int LogLimit = 4'000'000;

    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The write editor: WriteDataClick opens it, and pollers take their
    // writes from its queue. Until it is set, the window's own queue is used.
    void SetWriteEditor(std::function<void()> openEditor, WriteQueue* queue);
    WriteQueue& CurrentWriteQueue();

    // Rebuilds the grid's layout and address column from MbusFunction,
    // MbusStartAddress and MbusLength.
    void SetupDataView();

    // Handlers. Each runs from its control's signal; they are public so
    // that the shell and tests can name them.
    void FormCreate();
    void FormResize();
    void ModbusRTUClick();
    void ModbusTCPClick();
    void MbusSlaveAddressChange();
    void MbusStartAddressChange();
    void MbusLengthChange();
    void TimeoutChange();
    void DelayChange();
    void TCPPortChange();
    void MbusFunctionChange();
    void DataFormatChange();
    void ConnectClick();
    void DisconnectClick();
    void WriteDataClick();
    void ResetRCClick();
    void ResetWCClick();
    void Button1Click();
    void CommsStatusChange();
    void DataViewDrawCell(QPainter* painter, int column, int row, const QRect& rect);
    void DataViewSetEditText();

    // Puts what the display routines wrote since the last refresh on the
    // screen now: pending log text into the log, changed cells into the
    // grid, counters and last results into their fields. It also runs by
    // itself after a change: at once when the window was last drawn
    // DisplayRefreshMs ago or longer, else when that time is up. While a
    // poller runs, the window is drawn at most once in DisplayRefreshMs.
    void RefreshDisplay();
    static constexpr int DisplayRefreshMs = 40;

    // The grid's default column width, which value columns take.
    int DefaultColumnWidth() const { return ColumnWidth; }

    // DisplayTarget
    std::string LengthText() override;
    bool AllFloatsChecked() override;
    int FunctionIndex() override;
    int FormatIndex() override;
    bool LoggingChecked() override;
    bool TakeResetReadCounters() override;
    bool TakeResetWriteCounters() override;
    void SetValueCell(int column, int row, const std::string& text) override;
    void ShowReadStatus(const std::string& count, const std::string& errors,
                        const std::string& status, bool error) override;
    void ShowWriteStatus(const std::string& count, const std::string& errors,
                         const std::string& status, bool error) override;
    void AppendLog(const std::string& txLine, const std::string& rxLine, bool rxError) override;
    bool LogFull() override { return LogLength >= LogLimit; }

    // PollerSettings
    std::string ComPortText() override;
    int BaudRateIndex() override;
    int ParityIndex() override;
    int StopBitsIndex() override;
    int FlowControlIndex() override;
    std::string TimeoutText() override;
    std::string TcpAddressText() override;
    std::string TcpPortText() override;
    std::string SlaveAddressText() override;
    int ReadFunctionIndex() override;
    std::string ReadLengthText() override;
    std::string ReadStartText() override;
    std::string DelayText() override;
    void RestoreControls() override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ConnectSignals();
    void KeepRoomForControls();
    void FillRegisterFormats();
    void SetSettingsEnabled(bool enabled);
    // A digit-only field's common check: false when it is empty (nothing to
    // do) or failed IsDigits, in which case the message is shown and
    // fallback put back.
    bool CheckDigits(QLineEdit* field, const char* fallback);
    // The field as a number; a failed conversion is reported and gives false.
    bool FieldValue(QLineEdit* field, int& value);
    bool CheckRangeSum();
    void KeepColumnWidth(int column, int width);
    void AppendLogText(const QString& text, const QColor& colour);
    // The counters and last result of reads or of writes.
    struct StatusLine {
        QLineEdit* Count = nullptr;
        QLineEdit* Errors = nullptr;
        QLabel* Status = nullptr;
        // The texts given while the drawing was held back, for the next
        // refresh.
        bool Waiting = false;
        std::string CountText, ErrorsText, StatusText;
        bool Error = false;
    };
    void ShowStatusLine(StatusLine& line, const std::string& count, const std::string& errors,
                        const std::string& status, bool error);
    static void FillStatusLine(StatusLine& line);
    // While a poller runs, a drawing of the window waits until the last one
    // is DisplayRefreshMs old.
    bool DrawingHeldBack() const;
    // Runs RefreshDisplay when the next drawing of the window is due.
    void ScheduleRefresh();
    // Pending cells, counters and log text into the grid, the fields and
    // the log.
    void FlushPending();
    // Draws what changed in the window, for the request given.
    bool Paint(QEvent* request);
    static void ShowCount(QLineEdit* counter, const std::string& count);
    static void ShowStatus(QLabel* label, const std::string& text, bool error);
    static void SyncIndexToText(QComboBox* box);

    std::unique_ptr<Ui::TMainForm> Form;
    DataViewModel* Grid = nullptr;
    int ColumnWidth = 120;
    bool ResetReadCounters = false;
    bool ResetWriteCounters = false;
    int LogLength = 0;  // in the pane and pending
    // Log text waiting for the next refresh, with its colour.
    std::vector<std::pair<QString, QColor>> PendingLog;
    QTimer* Refresh = nullptr;
    // Since the window was last drawn; and whether a drawing waits for the
    // next refresh.
    QElapsedTimer LastPaint;
    bool PaintDeferred = false;
    StatusLine ReadStatus, WriteStatus;
    std::function<void()> OpenWriteEditor;
    WriteQueue* EditorQueue = nullptr;
    WriteQueue OwnQueue;
};
