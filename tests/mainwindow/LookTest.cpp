// The main window as a person sees it, measured on pictures of it under the
// program's fonts and visual style: bold text that is heavier than regular
// text, drop-down lists with readable rows, disabled text that can still be
// read, grid values that are cut at the cell's edge and stand on one
// line, and drop-down buttons that show their arrow (also on a screen
// scaled by 2: mainwindow_look_test_scale2 runs that case with
// QT_SCALE_FACTOR=2).
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "mainwindow/MainWindowFixture.h"
#include "platform/threads/QtGuiDispatcher.h"
#include "platform/threads/WorkerThread.h"
#include "support/Pictures.h"
#include "support/SlaveLink.h"

using namespace Pictures;

class LookTest : public QObject, public MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void boldTextIsHeavierThanRegular_data();
    void boldTextIsHeavierThanRegular();
    void slashStandsAsInTheRegularFace_data();
    void slashStandsAsInTheRegularFace();
    void listsShowReadableRows_data();
    void listsShowReadableRows();
    void disabledTextStaysReadable_data();
    void disabledTextStaysReadable();
    void longValuesAreCutAtTheCellsEdge();
    void controlCharactersStayOnOneLine();
    void dropDownsShowTheirArrow();
    void selectedLogTextStaysReadable();
    void logBytesFromPicturesLookAsGlyphs();
    void logDrawnInPartsLooksAsWhole();

private:
    QWidget* Find(const QString& what) const;
    QImage Picture() const { return Window->grab().toImage(); }
    QRect CellArea(int column, int row) const;
    void ShowValue(int column, int row, const std::string& text);
};

void LookTest::initTestCase()
{
    MessageBoxRecorder boxes;
    QVERIFY(UseTheProgramsLook());
    InstallQtGuiDispatcher();
}

void LookTest::init()
{
    MakeWindow();
    Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
}

void LookTest::cleanup()
{
    StopRequested = true;
    QTRY_VERIFY_WITH_TIMEOUT(WorkerThread::RunningCount() == 0, 20000);
    StopRequested = false;
    DropWindow();
}

// A control by its name, or a label by its text ("label:Baud Rate:").
QWidget* LookTest::Find(const QString& what) const
{
    if (what.startsWith("label:")) {
        for (QLabel* label : Window->findChildren<QLabel*>()) {
            if (label->text() == what.mid(6)) return label;
        }
        qFatal("no label %s", qPrintable(what));
    }
    return Control<QWidget>(qPrintable(what));
}

// A grid cell in the window's coordinates, without its grid lines.
QRect LookTest::CellArea(int column, int row) const
{
    QTableView* grid = Grid();
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    return QRect(grid->viewport()->mapTo(Window.get(), cell.topLeft()), cell.size())
        .adjusted(0, 0, -1, -1);
}

void LookTest::ShowValue(int column, int row, const std::string& text)
{
    Window->SetValueCell(column, row, text);
    Window->RefreshDisplay();
}

void LookTest::boldTextIsHeavierThanRegular_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("wider");  // a panel's frame runs on beside a narrower caption
    QTest::newRow("label, 8 pt") << "label:Slave Address" << true;
    QTest::newRow("label in a panel") << "label:Hardware Flow Control:" << true;
    QTest::newRow("edit box, 10 pt") << "Timeout" << true;
    QTest::newRow("combo box") << "MbusFunction" << true;
    QTest::newRow("check box") << "AllFloats" << true;
    QTest::newRow("panel caption") << "RTUConfig" << false;
    QTest::newRow("grid") << "DataView" << true;
}

// The control as the window shows it, then the same text at regular
// weight: bold carries clearly more ink, and is drawn as wide as Tahoma
// Bold, not as the narrower regular face.
void LookTest::boldTextIsHeavierThanRegular()
{
    QFETCH(QString, control);
    QFETCH(bool, wider);
    QWidget* widget = Find(control);
    // The edit field of a combo box has the box's font.
    auto* box = qobject_cast<QComboBox*>(widget);
    QWidget* drawn = box != nullptr ? box->lineEdit() : widget;
    QRect area = TextArea(widget);
    if (control == "DataView") {
        ShowValue(1, 1, "65535");
        area = CellArea(1, 1);
    }
    const QFont bold = drawn->font();
    QVERIFY(bold.bold());
    QCOMPARE(bold, widget->font());
    const QImage boldPicture = Picture();
    QFont regular = bold;
    regular.setBold(false);
    drawn->setFont(regular);
    const QImage regularPicture = Picture();
    drawn->setFont(bold);

    const double boldInk = Ink(boldPicture, area), regularInk = Ink(regularPicture, area);
    const int boldWidth = InkBounds(boldPicture, area).width();
    const int regularWidth = InkBounds(regularPicture, area).width();
    const QString figures = QString("ink %1 bold, %2 regular (%3 : 1); width %4 px bold, %5 px regular")
                                .arg(boldInk, 0, 'f', 1)
                                .arg(regularInk, 0, 'f', 1)
                                .arg(boldInk / regularInk, 0, 'f', 2)
                                .arg(boldWidth)
                                .arg(regularWidth);
    std::printf("%s: %s\n", qPrintable(control), qPrintable(figures));
    QVERIFY2(regularInk > 5, qPrintable(figures));
    QVERIFY2(boldInk >= 1.3 * regularInk, qPrintable(figures));
    QVERIFY2(!wider || boldWidth > regularWidth, qPrintable(figures));
}

void LookTest::slashStandsAsInTheRegularFace_data()
{
    QTest::addColumn<QString>("first");
    QTest::newRow("slash") << "/";
    QTest::newRow("backslash") << "\\";
    QTest::newRow("bar") << "|";
}

// A path typed into the serial port field ("/dev/ttyUSB0") in the bold
// face, beside the same text in the regular face: a slash widens no more
// than a letter does, so no gap opens after it. Measured on six pairs
// ("/d/d/d/d/d/d" against "ld" six times), each at its own fraction of a
// pixel: the widths of their ink, bold less regular, per pair.
void LookTest::slashStandsAsInTheRegularFace()
{
    QFETCH(QString, first);
    constexpr int Pairs = 6;
    QComboBox* port = Combo("COMNr");
    QLineEdit* field = port->lineEdit();
    const QFont bold = field->font();
    QVERIFY(bold.bold());
    QFont regular = bold;
    regular.setBold(false);
    const auto widening = [&](const QString& pair, QString& figures) {
        port->setEditText(pair.repeated(Pairs));
        field->setCursorPosition(0);
        const QImage boldPicture = Picture();
        field->setFont(regular);
        const QImage regularPicture = Picture();
        field->setFont(bold);
        const qreal scale = boldPicture.devicePixelRatio();
        const QRect logical = TextArea(port);
        const QRect area(QPoint(qRound(logical.left() * scale), qRound(logical.top() * scale)),
                         QPoint(qRound((logical.right() + 1) * scale) - 1,
                                qRound((logical.bottom() + 1) * scale) - 1));
        const int boldWidth = InkBounds(boldPicture, area).width();
        const int regularWidth = InkBounds(regularPicture, area).width();
        figures += QString("\"%1\" %2 px bold, %3 px regular; ").arg(pair.repeated(Pairs)).arg(boldWidth).arg(regularWidth);
        return double(boldWidth - regularWidth) / Pairs;
    };
    QString figures;
    const double slash = widening(first + "d", figures);
    const double letter = widening("ld", figures);
    const double scale = Picture().devicePixelRatio();
    figures += QString("at scale %1 a pair widens by %2 px with %3, %4 px with a letter")
                   .arg(scale)
                   .arg(slash, 0, 'f', 2)
                   .arg(first)
                   .arg(letter, 0, 'f', 2);
    std::printf("%s\n", qPrintable(figures));
    QVERIFY2(slash <= letter + 0.5 * scale, qPrintable(figures));
}

void LookTest::listsShowReadableRows_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("rowsInView");  // 0: every entry
    QTest::newRow("baud rates: all 13") << "BaudRate" << 0;
    QTest::newRow("functions") << "MbusFunction" << 0;
    QTest::newRow("formats") << "DataFormat" << 0;
    QTest::newRow("parity") << "Parity" << 0;
    QTest::newRow("stop bits") << "StopBits" << 0;
    QTest::newRow("flow control") << "HWControl" << 0;
    QTest::newRow("serial ports scroll") << "COMNr" << 16;
}

// Each entry in view is a line of text of its own, with blank pixel rows
// between it and the next: the picture of the list holds as many lines of
// text as entries are to be seen, 13 for the baud rates.
void LookTest::listsShowReadableRows()
{
    QFETCH(QString, list);
    QFETCH(int, rowsInView);
    QComboBox* box = Combo(qPrintable(list));
    const int expected = rowsInView == 0 ? box->count() : rowsInView;
    const ListRows rows = DroppedListRows(box);
    const QString figures = rows.Describe(expected);
    std::printf("%s: %s\n", qPrintable(list), qPrintable(figures));
    QVERIFY2(rows.Lines == expected, qPrintable(figures));
    QVERIFY2(rows.Gap >= 2, qPrintable(figures));
}

void LookTest::disabledTextStaysReadable_data()
{
    QTest::addColumn<QString>("link");  // "": idle, "notice": the whole window, under the start notice
    QTest::newRow("under the start notice") << "notice";
    QTest::newRow("idle") << "";
    QTest::newRow("polling over RTU") << "RTU";
    QTest::newRow("polling over TCP") << "TCP";
}

// Every disabled control with a text, in the state the window is in: the
// strongest contrast of the text against its ground is at least 3 : 1.
// (The grey address cells of the grid are drawn alike in every state.)
void LookTest::disabledTextStaysReadable()
{
    QFETCH(QString, link);
    std::unique_ptr<SlaveLink> slave;
    if (link == "notice") {
        Window->setEnabled(false);
    } else if (!link.isEmpty()) {
        slave = std::make_unique<SlaveLink>(link == "RTU");
        QVERIFY2(slave->Ready(), slave->Error().c_str());
        Check(link == "RTU" ? "ModbusRTU" : "ModbusTCP")->setChecked(true);
        Edit("TCPPort")->setText(QString::fromStdString(slave->Slave().PortText()));
        if (link == "RTU") {
            Combo("COMNr")->setEditText(QString::fromStdString(slave->MasterDevice()));
        }
        Button("Connect")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Edit("ReadCounter")->text() != "0", 10000);
    }

    const QImage picture = Picture();
    QStringList figures, unreadable;
    int labels = 0;
    for (QWidget* control : Window->findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
        else if (auto* box = qobject_cast<QComboBox*>(control)) text = box->currentText();
        else if (auto* panel = qobject_cast<QGroupBox*>(control)) text = panel->title();
        else if (auto* edit = qobject_cast<QLineEdit*>(control); edit && !qobject_cast<QComboBox*>(edit->parent()))
            text = edit->text();
        // The status texts keep their colours, green or red, in any state.
        const bool status = control->objectName().startsWith("Last");
        if (control->isEnabled() || !control->isVisible() || text.isEmpty() || status) continue;
        labels += qobject_cast<QLabel*>(control) != nullptr;
        const double contrast = TextContrast(picture, TextArea(control));
        const QString figure = QString("%1 \"%2\" %3:1").arg(control->objectName(), text).arg(contrast, 0, 'f', 2);
        figures << figure;
        if (contrast < 3.0) unreadable << figure;
    }
    if (!Grid()->isEnabled()) {
        for (int column : {0, 1}) {
            const double contrast = TextContrast(picture, CellArea(column, 0));
            const QString figure = QString("grid heading %1 %2:1").arg(Cell(column, 0)).arg(contrast, 0, 'f', 2);
            figures << figure;
            if (contrast < 3.0) unreadable << figure;
        }
    }
    std::printf("%s\n", qPrintable(figures.join("\n")));
    QVERIFY2(unreadable.isEmpty(), qPrintable("too faint: " + unreadable.join(", ")));
    // Idle, only the buttons of a run are disabled; polling, the settings
    // with the labels of the shown panel; under the notice, everything.
    const struct {
        int Controls, Labels;
    } least = link == "notice" ? decltype(least){40, 20}
              : link.isEmpty() ? decltype(least){2, 0}
                               : decltype(least){12, link == "RTU" ? 5 : 2};
    QVERIFY2(figures.size() >= least.Controls && labels >= least.Labels, qPrintable(figures.join(", ")));
}

// A value wider than its column is cut at the cell's edge, as the left part
// of the whole text: the cell looks the same as the left end of the same
// cell in a column wide enough for all of it. No "…" takes the place of
// the last digits.
void LookTest::longValuesAreCutAtTheCellsEdge()
{
    Choose(Combo("DataFormat"), 5);  // Float: 120 px value columns
    char largest[64];
    std::snprintf(largest, sizeof largest, "%f", double(FLT_MAX));
    ShowValue(1, 1, largest);
    const QRect cut = CellArea(1, 1);
    const QImage narrow = Picture().copy(cut);
    Grid()->horizontalHeader()->resizeSection(1, 600);
    const QImage wide = Picture().copy(QRect(CellArea(1, 1).topLeft(), cut.size()));

    int differing = 0;
    for (int y = 0; y < narrow.height(); ++y) {
        for (int x = 0; x < narrow.width(); ++x) {
            differing += Distance(narrow.pixel(x, y), wide.pixel(x, y)) > 16;
        }
    }
    // The text runs on up to the edge.
    const QRect edge(narrow.width() - 4, 0, 4, narrow.height());
    const double inkAtEdge = Ink(narrow, edge);
    const QString figures = QString("\"%1\" in a %2 px cell: %3 pixels differ from the whole "
                                    "text's left end; ink in the last 4 px columns %4")
                                .arg(largest)
                                .arg(cut.width() + 1)
                                .arg(differing)
                                .arg(inkAtEdge, 0, 'f', 1);
    std::printf("%s\n", qPrintable(figures));
    QVERIFY2(differing == 0, qPrintable(figures));
    QVERIFY2(inkAtEdge > 1, qPrintable(figures));
}

// Every control character a value in the ASCII format can hold, before a
// letter: the letter stays on the first line of the cell, and a line break
// or a tab is drawn as a blank, so that "\nA" looks like " A".
void LookTest::controlCharactersStayOnOneLine()
{
    Choose(Combo("DataFormat"), 3);  // ASCII
    std::vector<char> controls;
    for (char c = 1; c < 0x20; ++c) controls.push_back(c);
    controls.push_back(0x7F);
    // Column pairs hold 25 rows; the window lays out four pairs.
    const auto cellOf = [](std::size_t i) { return std::pair{1 + 2 * int(i / 25), 1 + int(i % 25)}; };
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto [column, row] = cellOf(i);
        ShowValue(column, row, std::string{controls[i], 'A'});
    }
    const auto [blankColumn, blankRow] = cellOf(controls.size());
    ShowValue(blankColumn, blankRow, " A");
    const QImage picture = Picture();
    const QImage blankThenA = picture.copy(CellArea(blankColumn, blankRow));
    const int lineHeight = QFontMetrics(Grid()->font()).height();

    QStringList faults;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const auto [column, row] = cellOf(i);
        const QRect cell = CellArea(column, row);
        const QRect ink = InkBounds(picture, cell);
        const QString name = QString("0x%1").arg(int(controls[i]), 2, 16, QLatin1Char('0'));
        if (ink.isEmpty() || ink.bottom() - cell.top() >= lineHeight) {
            faults << QString("%1: ink down to %2 px below the cell's top, one line is %3 px")
                          .arg(name)
                          .arg(ink.isEmpty() ? -1 : ink.bottom() - cell.top())
                          .arg(lineHeight);
        }
        const char c = controls[i];
        if ((c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') && picture.copy(cell) != blankThenA) {
            faults << name + ": not drawn as \" A\"";
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

// Every combo box shows a down arrow in its button, in the style's ink,
// greyed when disabled, at the scale the test runs at.
void LookTest::dropDownsShowTheirArrow()
{
    QStringList figures;
    const QStringList faults = DropDownArrowFaults(Window.get(), qRgb(0x2B, 0x1A, 0x40), qRgb(0x6A, 0x5A, 0x80), 8, figures);
    std::printf("%s\n", qPrintable(figures.join("\n")));
    QVERIFY2(figures.size() == 14, qPrintable(figures.join("\n")));
    QVERIFY2(faults.isEmpty(), qPrintable("no arrow: " + faults.join("\n")));
}

// Three log lines, sky blue, white and red, selected: each stands out from
// the selection's ground at least 4.5 : 1, and keeps its colour's kind; the
// ground is plainly apart from the log's black, where a line not selected
// still stands.
void LookTest::selectedLogTextStaysReadable()
{
    Window->AppendLog("TX: [0x01][0x03][0x00][0x00][0x00][0x0A][0xC5][0xCD]\n",
                      "RX: [0x01][0x03][0x14][0x03][0xE8][0x03][0xE9]\n", false);
    Window->AppendLog("TX: [0x01][0x03][0x00][0x00][0x00][0x0A][0xC5][0xCD]\n", "RX: \n", true);
    Window->AppendLog("TX: [0x02]\n", "RX: [0x02]\n", false);
    LogView* log = Log();
    QWidget* area = log->viewport();
    // Lines 1 to 3 (white, sky blue, red) dragged over with the mouse.
    const auto lineY = [log](int line) { return log->CharacterRect(log->LineStart(line)).center().y(); };
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(1, lineY(1)));
    QTest::mouseMove(area, QPoint(1, lineY(4)));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(1, lineY(4)));
    QCOMPARE(log->SelectionStart(), log->LineStart(1));
    QCOMPARE(log->SelectionEnd(), log->LineStart(4));

    const QImage picture = Picture();
    // A line's text in the picture: from its first character to its last.
    const auto lineArea = [&](int line) {
        const QRect first = log->CharacterRect(log->LineStart(line));
        const QRect last = log->CharacterRect(log->LineStart(line) + int(log->LineText(line).size()) - 1);
        const QRect box = first.united(last).adjusted(0, 0, -1, -1);
        return QRect(area->mapTo(Window.get(), box.topLeft()), box.size());
    };
    const struct {
        int Line;
        const char* Name;
    } lines[] = {{1, "white"}, {2, "sky blue"}, {3, "red"}};
    QStringList figures, faults;
    QRgb selectionGround = 0;
    for (const auto& [line, name] : lines) {
        const QRect text = lineArea(line);
        const QRgb ground = Ground(picture, text);
        const double contrast = TextContrast(picture, text);
        selectionGround = ground;
        figures << QString("%1 on #%2: %3 : 1").arg(name).arg(ground & RGB_MASK, 6, 16, QLatin1Char('0')).arg(contrast, 0, 'f', 2);
        if (contrast < 4.5) faults << name;
    }
    // The red line's text is still red: its strongest pixel leans to red.
    const QRect red = lineArea(3);
    QRgb strongest = Ground(picture, red);
    for (int y = red.top(); y <= red.bottom(); ++y) {
        for (int x = red.left(); x <= red.right(); ++x) {
            if (Contrast(picture.pixel(x, y), Ground(picture, red)) > Contrast(strongest, Ground(picture, red))) {
                strongest = picture.pixel(x, y);
            }
        }
    }
    const double apart = Contrast(selectionGround, qRgb(0, 0, 0));
    const QRgb unselected = Ground(picture, lineArea(0));
    figures << QString("selection ground against black %1 : 1; line not selected on #%2; strongest red pixel #%3")
                   .arg(apart, 0, 'f', 2)
                   .arg(unselected & RGB_MASK, 6, 16, QLatin1Char('0'))
                   .arg(strongest & RGB_MASK, 6, 16, QLatin1Char('0'));
    std::printf("%s\n", qPrintable(figures.join("\n")));
    QVERIFY2(faults.isEmpty(), qPrintable(figures.join("; ")));
    QVERIFY2(apart >= 1.5, qPrintable(figures.join("; ")));
    QCOMPARE(unselected & RGB_MASK, qRgb(0, 0, 0) & RGB_MASK);
    QVERIFY2(qRed(strongest) > qGreen(strongest) + 60 && qRed(strongest) > qBlue(strongest) + 60,
             qPrintable(figures.join("; ")));
}

// The log draws the bytes of its frames from pictures made once: every
// byte in each colour, at many places (the prefix before them grows by a
// narrow character a line), cut at the view's edges as the view scrolls
// sideways, next to text that only looks like a byte, and partly
// selected: the pixels are those of the bytes drawn glyph by glyph.
void LookTest::logBytesFromPicturesLookAsGlyphs()
{
    QString bytes;
    for (int value = 0; value < 256; ++value) {
        bytes += QString::asprintf("[0x%02X]", value);
    }
    for (int line = 0; line < 6; ++line) {
        const QString prefix = QString(line, QLatin1Char('i'));
        Window->AppendLog(("TX: " + prefix + bytes + "[0x1G][0x1f][0x\n").toStdString(),
                          ("RX: " + prefix + bytes + "\n").toStdString(), line % 2 == 1);
    }
    LogView* log = Log();
    QWidget* area = log->viewport();
    log->verticalScrollBar()->setValue(0);
    QScrollBar* sideways = log->horizontalScrollBar();
    QVERIFY(sideways->maximum() > area->width());
    const auto pictures = [&] {
        std::vector<QImage> taken;
        for (int x = 0; x <= sideways->maximum(); x += area->width() / 2 + 7) {
            sideways->setValue(x);
            taken.push_back(area->grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
        return taken;
    };
    for (const bool selected : {false, true}) {
        if (selected) log->Select(log->LineStart(1) + 40, log->LineStart(3) + 100);
        log->SetBytePictures(false);
        const std::vector<QImage> glyphs = pictures();
        log->SetBytePictures(true);
        const std::vector<QImage> fromPictures = pictures();
        QCOMPARE(fromPictures.size(), glyphs.size());
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            QVERIFY2(Ink(glyphs[i], glyphs[i].rect()) > 100, "the log shows text");
            QVERIFY2(fromPictures[i] == glyphs[i], qPrintable(QStringLiteral("view %1 of %2, selected %3")
                                                              .arg(i).arg(glyphs.size()).arg(selected)));
        }
    }
}

// Whatever part of the log is drawn again (a menu closed over it, a
// window moved off it), it comes out as in a drawing of the whole: a byte
// cut by the part's edge stands where it stands when drawn in one piece.
void LookTest::logDrawnInPartsLooksAsWhole()
{
    for (int line = 0; line < 8; ++line) {
        const std::string prefix(static_cast<std::size_t>(line), 'i');
        Window->AppendLog("TX: " + prefix + "[0x01][0x03][0x00][0x00][0x00][0x7D][0x85][0xEB]\n",
                          "RX: " + prefix + "[0x01][0x03][0xFA][0x1B][0xC4][0xD2][0x3E][0xA9][0x5F]\n", line == 3);
    }
    QWidget* area = Log()->viewport();
    const QImage whole = area->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(Ink(whole, whole.rect()) > 100);
    for (int left = 0; left < 90; ++left) {
        const QRect part(left, 0, 23, area->height());
        QImage drawn(area->size(), QImage::Format_RGB32);
        drawn.fill(Qt::magenta);
        area->render(&drawn, part.topLeft(), QRegion(part));
        QVERIFY2(drawn.copy(part) == whole.copy(part), qPrintable(QStringLiteral("part from x %1").arg(left)));
    }
}

QTEST_MAIN(LookTest)
#include "LookTest.moc"
