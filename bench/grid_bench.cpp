// Prints how long the main window takes to lay out its largest grid, what
// the window costs in resident memory idle and with that grid, and what one
// log entry costs in an empty and in a nearly full log.
// Run with QT_QPA_PLATFORM=offscreen where there is no display.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "mainwindow/QuorvaneMainWindow.h"

namespace {
long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class Work>
double TimeMs(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}
}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    TMainForm window;
    window.show();
    QApplication::processEvents();
    const long idle = ResidentKiB();

    auto* start = window.findChild<QLineEdit*>("MbusStartAddress");
    auto* length = window.findChild<QLineEdit*>("MbusLength");
    auto* grid = window.findChild<QTableView*>("DataView");
    start->setText("0");
    length->setText("65535");
    QApplication::processEvents();

    constexpr int Runs = 21;
    std::vector<double> relayout;
    std::vector<double> grow;
    std::vector<double> firstPaint;
    for (int run = 0; run < Runs; ++run) {
        relayout.push_back(TimeMs([&] { window.SetupDataView(); }));
        // What typing the last digit of the length costs: from four column
        // pairs to 2622, through the length's check and SetupDataView.
        length->setText("100");
        QApplication::processEvents();
        grow.push_back(TimeMs([&] { length->setText("65535"); }));
        firstPaint.push_back(TimeMs([&] { grid->viewport()->grab(); }));
    }
    const long largest = ResidentKiB();
    std::printf("largest range, start 0 length 65535 (%d columns), over %d runs:\n",
                grid->model()->columnCount(), Runs);
    std::printf("  SetupDataView on the same range: median %.3f ms, worst %.3f ms\n", Median(relayout),
                *std::max_element(relayout.begin(), relayout.end()));
    std::printf("  length 100 -> 65535 (check + SetupDataView): median %.3f ms, worst %.3f ms\n",
                Median(grow), *std::max_element(grow.begin(), grow.end()));
    std::printf("  first paint of that grid: median %.3f ms\n", Median(firstPaint));
    std::printf("resident memory: idle %ld KiB, with the largest grid %ld KiB\n", idle, largest);

    // Values written into every cell of the largest grid.
    const double fill = TimeMs([&] {
        for (int column = 1; column < grid->model()->columnCount(); column += 2) {
            for (int row = 1; row <= 25; ++row) {
                window.SetValueCell(column, row, "65535");
            }
        }
    });
    std::printf("65535 value cells written: %.1f ms, resident %ld KiB\n", fill, ResidentKiB());

    const std::string tx = "TX: [0x01][0x03][0x00][0x00][0x00][0x7D][0x85][0xEB]\n";
    const std::string rx = "RX: " + std::string(250 * 6, 'x') + "\n";
    constexpr int Entries = 200;
    // Each timed entry is also drawn into the pane at once, as if every
    // entry came with its own screen refresh: the worst case.
    const auto appendAndDraw = [&] {
        window.AppendLog(tx, rx, false);
        window.RefreshDisplay();
    };
    const double emptyLog = TimeMs([&] {
        for (int i = 0; i < Entries; ++i) appendAndDraw();
    });
    // Fill until the timed entries just fit below the limit.
    const int entry = static_cast<int>(tx.size() + rx.size());
    const int filling = (TMainForm::LogLimit - (Entries + 10) * entry) / entry - Entries;
    for (int i = 0; i < filling; ++i) {
        window.AppendLog(tx, rx, false);
    }
    window.RefreshDisplay();
    const double fullLog = TimeMs([&] {
        for (int i = 0; i < Entries; ++i) appendAndDraw();
    });
    std::printf("log entry of %zu characters: %.3f ms in an empty log, %.3f ms in a log of %d characters\n",
                tx.size() + rx.size(), emptyLog / Entries, fullLog / Entries, (Entries + filling) * entry);
    std::printf("resident memory with a full log: %ld KiB\n", ResidentKiB());
    return 0;
}
