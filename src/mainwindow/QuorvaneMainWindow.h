#pragma once
// The main window: poll settings and their checks, the data grid, the log,
// the counters and the Connect/Disconnect commands. The display routines
// and the pollers reach it only through DisplayTarget and PollerSettings.
#include <QWidget>
#include <functional>
#include <memory>

#include "display/DisplayTarget.h"
#include "mainwindow/ScreenRefresh.h"
#include "pollers/PollerSettings.h"
#include "pollers/WriteQueue.h"

class QComboBox;
class QLineEdit;
class QPainter;
class QRect;
class QResizeEvent;
class DataViewModel;
class ScreenFit;
namespace Ui {
class TMainForm;
}

class TMainForm : public QWidget, public DisplayTarget, public PollerSettings {
public:
    // The most characters the log takes; further text is dropped until the
    // log is cleared.
    static constexpr int LogLimit = ScreenRefresh::LogLimit;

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
    void DataViewDrawCell(QPainter* painter, int column, int row, const QRect& rect);
    void DataViewSetEditText();

    // Puts what the display routines wrote since the last refresh on the
    // screen now: pending log text into the log, changed cells into the
    // grid, counters and last results into their fields. It also runs by
    // itself after a change: at once when the window was last drawn
    // DisplayRefreshMs ago or longer, else when that time is up. While a
    // poller runs, the window is drawn at most once in DisplayRefreshMs.
    void RefreshDisplay();
    static constexpr int DisplayRefreshMs = ScreenRefresh::PeriodMs;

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
    static void SyncIndexToText(QComboBox* box);

    std::unique_ptr<Ui::TMainForm> Form;
    DataViewModel* Grid = nullptr;
    int ColumnWidth = 120;
    bool ResetReadCounters = false;
    bool ResetWriteCounters = false;
    ScreenRefresh* Screen = nullptr;
    ScreenFit* Fit = nullptr;
    std::function<void()> OpenWriteEditor;
    WriteQueue* EditorQueue = nullptr;
    WriteQueue OwnQueue;
};
