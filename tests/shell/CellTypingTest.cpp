// Keys typed into a value cell of the write editor land in that cell,
// however the cell was reached: the editor opened by "Write Data To Slave"
// while a poller polls a real slave, the mouse and the keyboard driven
// through the editor's window as a person drives them (press and release,
// keys going wherever the focus is), and "Send Data" writing what the cell
// then shows.
#include <QMessageBox>
#include <QTableWidget>
#include <QWindow>
#include <memory>

#include "platform/threads/QtGuiDispatcher.h"
#include "platform/widgets/QtMessageBox.h"
#include "shell/RunFixture.h"
#include "support/ModalBoxCloser.h"
#include "support/TestSlave.h"

namespace {
using Writes = std::vector<TestSlave::RecordedWrite>;

// How the cell is reached before the keys are typed.
enum class Way { OneClick, DoubleClick, ClickOnHighlighted, ArrowKey, Tab, AfterABox };

const char* WayName(Way way)
{
    switch (way) {
    case Way::OneClick: return "one click";
    case Way::DoubleClick: return "double click";
    case Way::ClickOnHighlighted: return "click on the highlighted cell";
    case Way::ArrowKey: return "arrow key";
    case Way::Tab: return "Tab";
    case Way::AfterABox: return "right after a box";
    }
    return "";
}

QWindow* WindowOf(QWidget* widget)
{
    return widget->window()->windowHandle();
}

QPoint InWindow(QWidget* widget, const QPoint& point)
{
    return widget->mapTo(widget->window(), point);
}

// Pressed, held a moment and let go, as a person clicks.
void Click(QWidget* widget, const QPoint& at)
{
    QTest::mousePress(WindowOf(widget), Qt::LeftButton, {}, InWindow(widget, at));
    QTest::qWait(100);
    QTest::mouseRelease(WindowOf(widget), Qt::LeftButton, {}, InWindow(widget, at));
}

// Keys through the window, to whatever has the focus; no event loop runs
// between them, as when a person types fast.
void Type(QWidget* window, const QString& keys)
{
    for (QChar key : keys) {
        QTest::keyClick(WindowOf(window), key.toLatin1());
    }
}

void Press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(WindowOf(window), key, modifiers);
}

QPoint CellCentre(QTableWidget* grid, int row)
{
    return grid->visualRect(grid->model()->index(row - 1, 1)).center();
}
}  // namespace
Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Writes)

class CellTypingTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestSlave> Slave;
    std::unique_ptr<QuorvaneWindows> Windows;
    std::unique_ptr<PollerStop> StopAtEnd;

private slots:
    void initTestCase()
    {
        PrepareRunTest();
        InstallQtMessageBoxes();
        Slave = std::make_unique<TestSlave>();
        QVERIFY2(Slave->Ready(), Slave->Error().c_str());
        StopRequested = false;
        Windows = std::make_unique<QuorvaneWindows>();
        QVERIFY(AgreeToTheNotice(*Windows));
        StopAtEnd = std::make_unique<PollerStop>();
        QVERIFY(StartPolling(Windows->MainForm(), true, Slave->PortText(), {}, "50"));
    }

    void cleanupTestCase()
    {
        StopAtEnd.reset();
        Windows.reset();
        Slave.reset();
    }

    void keysLandInTheCell_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QStringList>("presets");  // FillWriteEditor
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<Writes>("sent");

        const struct {
            const char* Name;
            const char* Format;
            const char* Keys;
            std::uint16_t Value;
        } formats[] = {{"signed", "D0", "-1234", 0xFB2E}, {"unsigned", "D1", "4444", 4444}};
        for (Way way : {Way::OneClick, Way::DoubleClick, Way::ClickOnHighlighted, Way::ArrowKey,
                        Way::Tab, Way::AfterABox}) {
            for (const auto& format : formats) {
                // 06: one register at 7; 16: two at 20, the arrow key going
                // down to the second.
                QTest::addRow("06 %s, %s", format.Name, WayName(way))
                    << way << QStringList{"F1", format.Format, "S7"} << 1 << format.Keys
                    << Writes{{1, 6, 6, {format.Value}}};
                const int row = way == Way::ArrowKey ? 2 : 1;
                std::vector<std::uint16_t> values = {0, 0};
                values[row - 1] = format.Value;
                QTest::addRow("16 %s, %s", format.Name, WayName(way))
                    << way << QStringList{"F3", "L2", format.Format, "S20"} << row << format.Keys
                    << Writes{{1, 16, 19, values}};
            }
        }
    }

    void keysLandInTheCell()
    {
        QFETCH(Way, way);
        QFETCH(QStringList, presets);
        QFETCH(int, row);
        QFETCH(QString, keys);
        QFETCH(Writes, sent);
        FillWriteEditor(Windows->Form1(), presets);
        ModalBoxCloser closer(ModalBoxCloser::Close::ReturnKey);
        const std::size_t before = Slave->Writes().size();
        QString cell;
        QStringList boxes;
        const bool ran = InWriteEditor(*Windows, [&](TForm1& editor) {
            auto* grid = Control<QTableWidget>(editor, "ModbusWriteData");
            QPushButton* send = Control<QPushButton>(editor, "ModbusWrite");
            QWidget* viewport = grid->viewport();
            // No cell is current yet, as when the window first comes up.
            grid->setCurrentIndex(QModelIndex());
            grid->clearSelection();
            switch (way) {
            case Way::OneClick:
                Click(viewport, CellCentre(grid, row));
                break;
            case Way::DoubleClick:
                QTest::mouseDClick(WindowOf(viewport), Qt::LeftButton, {},
                                   InWindow(viewport, CellCentre(grid, row)));
                break;
            case Way::ClickOnHighlighted:
                // Escape leaves the cell highlighted with no editor on it.
                Click(viewport, CellCentre(grid, row));
                Press(&editor, Qt::Key_Escape);
                Click(viewport, CellCentre(grid, row));
                break;
            case Way::ArrowKey:
                Click(viewport, CellCentre(grid, 1));
                Press(&editor, Qt::Key_Down);
                break;
            case Way::Tab:
                // Out to the start address, then on over the format list
                // to the grid, the first control of the window.
                Click(viewport, CellCentre(grid, row));
                Click(Control<QLineEdit>(editor, "WriteStartAddress"), {5, 5});
                Press(&editor, Qt::Key_Tab);
                Press(&editor, Qt::Key_Tab);
                break;
            case Way::AfterABox:
                Click(viewport, CellCentre(grid, row));
                Type(&editor, "x");
                if (!QTest::qWaitFor([&] { return !closer.Closed().isEmpty() && !ModalBoxCloser::BoxShown(); },
                                     10000)) {
                    return;
                }
                boxes = closer.Closed();
                break;
            }
            Type(&editor, keys);
            QCoreApplication::processEvents();
            cell = editor.CellText(1, row);
            Click(send, send->rect().center());
            (void)QTest::qWaitFor([&] { return Slave->Writes().size() > before; }, 10000);
            // A write that should not come has its time too.
            QTest::qWait(200);
        });
        QVERIFY2(ran, "the write editor did not come up");
        QCOMPARE(cell, keys);
        if (way == Way::AfterABox) {
            QCOMPARE(boxes, QStringList{"Error ! |  Please insert correct " +
                                        QString(presets.contains("D0") ? "unsigned integer value (-32768..32767)"
                                                                       : "unsigned integer value (0..65535)")});
        } else {
            QVERIFY2(closer.Closed().isEmpty(), qPrintable(closer.Closed().join("; ")));
        }
        const Writes all = Slave->Writes();
        QVERIFY((Writes(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()) == sent));
    }
};

QTEST_MAIN(CellTypingTest)
#include "CellTypingTest.moc"
