// The counters draw their frame from a picture and only their digits anew:
// side by side with a plain line edit in the program's fonts and visual
// style, both must look the same (to one step of a colour channel in the
// frame's rounded corners), whatever the number, enabled or not, focused
// (also reached with Tab, which selects the text) or not, and after the
// state changed (also on a screen scaled by 2: counter_field_test_scale2).
#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QTest>
#include <algorithm>

#include "platform/widgets/CounterField.h"
#include "support/Pictures.h"

namespace {
// How far apart two pictures of the same size are: the largest difference
// of a colour channel, less one. The frame's rounded corners are drawn
// through a picture, and their half-covered pixels may come out one step
// lighter or darker; anything misplaced differs by far more.
int LargestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return 255;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max(largest, Pictures::Distance(a.pixel(x, y), b.pixel(x, y)));
        }
    }
    return std::max(0, largest - 1);
}
}  // namespace

class CounterFieldTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void looksLikeALineEdit_data();
    void looksLikeALineEdit();
    void followsAChangeOfFont();
    void keepsItsFramePicture();

private:
    // The two fields' pictures, cut from one picture of their window.
    std::pair<QImage, QImage> Pictures() const;

    QWidget* Window = nullptr;
    QLineEdit* Plain = nullptr;
    CounterField* Counter = nullptr;
};

void CounterFieldTest::initTestCase()
{
    QVERIFY(Pictures::UseTheProgramsLook());
    Window = new QWidget;
    Window->resize(220, 60);
    QFont font(QStringLiteral("Tahoma"), 10);
    font.setBold(true);
    Plain = new QLineEdit(Window);
    Counter = new CounterField(Window);
    int x = 10;
    for (QLineEdit* field : {Plain, static_cast<QLineEdit*>(Counter)}) {
        field->setGeometry(x, 10, 71, 24);
        field->setFont(font);
        field->setReadOnly(true);
        x += 100;
    }
    Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window));
}

void CounterFieldTest::cleanupTestCase()
{
    delete Window;
}

std::pair<QImage, QImage> CounterFieldTest::Pictures() const
{
    const QImage all = Window->grab().toImage();
    const qreal scale = all.devicePixelRatio();
    const auto cut = [&](QWidget* field) {
        const QRect area(field->geometry().topLeft() * scale, field->size() * scale);
        return all.copy(area).convertToFormat(QImage::Format_RGB32);
    };
    return {cut(Plain), cut(Counter)};
}

void CounterFieldTest::looksLikeALineEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    // How the field gets the focus: not at all, from the program, or with
    // Tab from the other field (which selects the whole text).
    QTest::addColumn<QString>("focus");
    // The same pair of fields goes through every row: a row's picture also
    // shows that the counter left the previous row's state behind.
    QTest::newRow("0") << "0" << true << "";
    QTest::newRow("one digit") << "7" << true << "";
    QTest::newRow("seven digits") << "1234567" << true << "";
    QTest::newRow("disabled") << "1234567" << false << "";
    QTest::newRow("enabled again") << "89" << true << "";
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("more than fits") << "4294967295000" << true << "";
    QTest::newRow("focused") << "250" << true << "program";
    QTest::newRow("reached with Tab") << "250" << true << "Tab";
    QTest::newRow("after the focus") << "251" << true << "";
}

void CounterFieldTest::looksLikeALineEdit()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(QString, focus);
    for (QLineEdit* field : {Plain, static_cast<QLineEdit*>(Counter)}) {
        field->setText(text);
        field->setEnabled(enabled);
    }
    // One of them at a time has the focus: each is pictured with it.
    std::pair<QImage, QImage> shown;
    if (focus == "program") {
        Window->activateWindow();
        Plain->setFocus();
        QTRY_VERIFY(Plain->hasFocus());
        shown.first = Pictures().first;
        Counter->setFocus();
        QTRY_VERIFY(Counter->hasFocus());
        shown.second = Pictures().second;
    } else if (focus == "Tab") {
        // The two fields are each other's next in the Tab chain.
        Window->activateWindow();
        Counter->setFocus();
        QTRY_VERIFY(Counter->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(Plain->hasFocus());
        QVERIFY(Plain->hasSelectedText());
        shown.first = Pictures().first;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(Counter->hasFocus());
        QVERIFY(Counter->hasSelectedText());
        shown.second = Pictures().second;
    } else {
        Window->setFocus();
        shown = Pictures();
    }
    QVERIFY(!shown.first.isNull());
    // The frame and the digits are there at all.
    QVERIFY(Pictures::Ground(shown.first, shown.first.rect()) != 0);
    QCOMPARE(LargestDifference(shown.second, shown.first), 0);
}

// A new font reaches the digits, and a new size the frame.
void CounterFieldTest::followsAChangeOfFont()
{
    QFont font(QStringLiteral("Tahoma"), 8);
    for (QLineEdit* field : {Plain, static_cast<QLineEdit*>(Counter)}) {
        field->setEnabled(true);
        field->setText(QStringLiteral("4711"));
        field->setFont(font);
        field->resize(60, 20);
    }
    Window->setFocus();
    const auto [plain, counter] = Pictures();
    QCOMPARE(LargestDifference(counter, plain), 0);
}

// Counts the frames the style draws for one widget.
class FrameCountingStyle : public QProxyStyle {
public:
    explicit FrameCountingStyle(const QWidget* counted) : Counted(counted) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelLineEdit && widget == Counted) ++Frames;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    const QWidget* Counted;
    mutable int Frames = 0;
};

// A counter whose number changes draws its frame once (for its state and
// size) and then only its digits, whatever the screen's scale (also 1.25 and 1.5, where the
// frame's picture in whole pixels is not the field's size times the scale:
// counter_field_test_scale1_25, _scale1_5). The style draws the frame
// itself only without the style sheet, which draws it in its own way.
void CounterFieldTest::keepsItsFramePicture()
{
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(QString());
    {
        QWidget window;
        window.resize(120, 50);
        auto* counter = new CounterField(&window);
        counter->setGeometry(13, 11, 71, 24);
        counter->setReadOnly(true);
        FrameCountingStyle style(counter);
        counter->setStyle(&style);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setFocus();
        counter->setText(QStringLiteral("0"));
        counter->repaint();
        QTest::qWait(20);
        QVERIFY(style.Frames >= 1);
        style.Frames = 0;
        for (int count = 1; count <= 10; ++count) {
            counter->setText(QString::number(count * 997));
            counter->repaint();
        }
        const QImage picture = window.grab().toImage();
        QVERIFY(Pictures::Ink(picture, picture.rect()) > 5);
        QCOMPARE(style.Frames, 0);
        counter->setStyle(nullptr);
    }
    qApp->setStyleSheet(sheet);
}

QTEST_MAIN(CounterFieldTest)
#include "CounterFieldTest.moc"
