// The write editor as a person sees it, measured on pictures of it under
// the program's fonts and visual style: the grid's header row is a fixed
// row in the window's font that takes no clicks and whose column borders
// stay where they are, the lists show readable rows and their arrow, and a
// disabled length can still be read.
#include <QHeaderView>
#include <QPainter>
#include <QTableWidget>
#include <cstdio>
#include <memory>

#include "support/MessageBoxRecorder.h"
#include "support/Pictures.h"
#include "writeeditor/ModbusWrite.h"

using namespace Pictures;

namespace {
constexpr int F05 = 0, F16 = 3;
// The grid's line colour in the visual style.
const QRgb GridLine = qRgb(0xC9, 0xB8, 0xDE);

void Choose(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Presses, holds as a person does, and lets go.
void Click(QWidget* widget, QPoint from, QPoint to)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    QTest::qWait(100);
    QTest::mouseMove(widget, to);
    QTest::qWait(20);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}
}  // namespace

class WriteLookTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MessageBoxRecorder> Boxes;
    std::unique_ptr<TForm1> Form;

    QTableWidget* Grid() const { return Form->findChild<QTableWidget*>("ModbusWriteData"); }
    QComboBox* Combo(const char* name) const { return Form->findChild<QComboBox*>(name); }
    QHeaderView* Header() const { return Grid()->horizontalHeader(); }
    QImage Picture() const { return Form->grab().toImage(); }

    // A header section in the window's coordinates.
    QRect HeaderArea(int column) const
    {
        QHeaderView* header = Header();
        const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                            header->height());
        return QRect(header->viewport()->mapTo(Form.get(), section.topLeft()), section.size());
    }

    // Where the grid's column lines cross the first item row, from the
    // left edge of the grid: the right-hand end of each column.
    QList<int> ColumnEnds() const
    {
        QTableWidget* grid = Grid();
        const QImage picture = grid->viewport()->grab().toImage();
        const int y = grid->visualRect(grid->model()->index(0, 0)).bottom() - 2;
        QList<int> ends;
        for (int x = 0; x < picture.width(); ++x) {
            if (Distance(picture.pixel(x, y), GridLine) <= 8) ends << x;
        }
        return ends;
    }

private slots:
    void initTestCase()
    {
        MessageBoxRecorder boxes;
        QVERIFY(UseTheProgramsLook());
        TForm1::SetSetupWriteGridPause(0);
    }

    void init()
    {
        Boxes = std::make_unique<MessageBoxRecorder>();
        Form = std::make_unique<TForm1>();
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
    }

    void cleanup()
    {
        QVERIFY(Boxes->Empty());
        Form.reset();
        Boxes.reset();
    }

    void headerRowInTheWindowsFont_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("Address") << 0 << "Address";
        QTest::newRow("Value") << 1 << "Value";
    }

    // The heading's ink has the size of the same text drawn in the
    // window's font (Tahoma 8 pt), not in the application's.
    void headerRowInTheWindowsFont()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        const QRect area = HeaderArea(column);
        const QRect shown = InkBounds(Picture(), area.adjusted(0, 0, -2, -2));

        QImage reference(area.size(), QImage::Format_RGB32);
        reference.fill(Qt::white);
        {
            QPainter painter(&reference);
            painter.setFont(Form->font());
            painter.setPen(Qt::black);
            painter.drawText(reference.rect().adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        const QRect expected = InkBounds(reference, reference.rect());
        const QString figures = QString("\"%1\" drawn %2 x %3 px; in %4 %5 pt it is %6 x %7 px")
                                    .arg(text)
                                    .arg(shown.width())
                                    .arg(shown.height())
                                    .arg(Form->font().family())
                                    .arg(Form->font().pointSize())
                                    .arg(expected.width())
                                    .arg(expected.height());
        std::printf("%s\n", qPrintable(figures));
        QVERIFY2(std::abs(shown.width() - expected.width()) <= 1, qPrintable(figures));
        QVERIFY2(std::abs(shown.height() - expected.height()) <= 1, qPrintable(figures));
    }

    void headerRowTakesNoClicks_data()
    {
        QTest::addColumn<int>("column");
        QTest::newRow("Address") << 0;
        QTest::newRow("Value") << 1;
    }

    // A click on a heading changes nothing in the grid: no column is
    // selected, no cell becomes current. (Its frame may show the focus.)
    void headerRowTakesNoClicks()
    {
        QFETCH(int, column);
        QTableWidget* grid = Grid();
        grid->clearSelection();
        grid->setCurrentIndex(QModelIndex());
        const QImage before = grid->grab().toImage();
        QHeaderView* header = Header();
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        Click(header->viewport(), middle, middle);
        const QImage after = grid->grab().toImage();

        int changed = 0;
        const int frame = qRound(grid->frameWidth() * after.devicePixelRatio());
        for (int y = frame; y < after.height() - frame; ++y) {
            for (int x = frame; x < after.width() - frame; ++x) {
                changed += Distance(before.pixel(x, y), after.pixel(x, y)) > 16;
            }
        }
        const QString figures = QString("%1 pixels of the grid changed").arg(changed);
        QVERIFY2(changed == 0, qPrintable(figures));
    }

    void valueColumnKeepsItsWidth_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<int>("border");  // the column whose right-hand border is dragged
        QTest::addColumn<int>("by");
        QTest::addColumn<int>("valueWidth");
        QTest::newRow("function 16, the border between the columns") << F16 << 0 << 40 << 150;
        QTest::newRow("function 16, the value column's end") << F16 << 1 << -60 << 150;
        QTest::newRow("function 05, the border between the columns") << F05 << 0 << -30 << 60;
        QTest::newRow("function 05, the value column's end") << F05 << 1 << 90 << 60;
    }

    // The columns as the picture shows them, before and after a drag at a
    // border in the header row: the address column 64 px, the value column
    // as its function sets it.
    void valueColumnKeepsItsWidth()
    {
        QFETCH(int, function);
        QFETCH(int, border);
        QFETCH(int, by);
        QFETCH(int, valueWidth);
        Choose(Combo("WriteModbusFunction"), function);
        const QList<int> expected = {63, 63 + valueWidth};
        QCOMPARE(ColumnEnds(), expected);

        QHeaderView* header = Header();
        const QPoint grip(header->sectionViewportPosition(border) + header->sectionSize(border) - 1,
                          header->height() / 2);
        Click(header->viewport(), grip, grip + QPoint(by, 0));
        const QList<int> ends = ColumnEnds();
        QStringList shown;
        for (int end : ends) shown << QString::number(end);
        const QString figures = QString("column lines at x = %1 after the drag, %2 expected")
                                    .arg(shown.join(", "))
                                    .arg(QStringList{"63", QString::number(63 + valueWidth)}.join(", "));
        QVERIFY2(ends == expected, qPrintable(figures));
    }

    void listsShowReadableRows_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("functions") << "WriteModbusFunction";
        QTest::newRow("formats") << "DataFormat";
    }

    void listsShowReadableRows()
    {
        QFETCH(QString, list);
        QComboBox* box = Combo(qPrintable(list));
        const ListRows rows = DroppedListRows(box);
        const QString figures = rows.Describe(box->count());
        std::printf("%s: %s\n", qPrintable(list), qPrintable(figures));
        QVERIFY2(rows.Lines == box->count(), qPrintable(figures));
        QVERIFY2(rows.Gap >= 2, qPrintable(figures));
    }

    // A single write has the length 1, shown in a disabled edit box.
    void disabledLengthStaysReadable()
    {
        Choose(Combo("WriteModbusFunction"), F05);
        QWidget* length = Form->findChild<QLineEdit*>("WriteLength");
        QVERIFY(!length->isEnabled());
        const double contrast = TextContrast(Picture(), TextArea(length));
        const QString figures = QString("\"1\" at %1 : 1 against its ground").arg(contrast, 0, 'f', 2);
        QVERIFY2(contrast >= 3.0, qPrintable(figures));
    }

    // Both lists show a down arrow in their button, in the style's ink,
    // greyed when disabled, at the scale the test runs at
    // (write_look_test_scale2 runs this case with QT_SCALE_FACTOR=2).
    void dropDownsShowTheirArrow()
    {
        QStringList figures;
        const QStringList faults =
            DropDownArrowFaults(Form.get(), qRgb(0x2B, 0x1A, 0x40), qRgb(0x6A, 0x5A, 0x80), 8, figures);
        std::printf("%s\n", qPrintable(figures.join("\n")));
        QVERIFY2(figures.size() == 4, qPrintable(figures.join("\n")));
        QVERIFY2(faults.isEmpty(), qPrintable("no arrow: " + faults.join("\n")));
    }
};

QTEST_MAIN(WriteLookTest)
#include "WriteLookTest.moc"
