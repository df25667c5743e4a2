// The texts of the windows, drawn by the font engine of the screen the
// test is given (under Wine the real Windows one: scripts/wine-gui-test.sh):
// every character of every button, label and check box, and of the log's
// entries, shows all of its outline and stays within the line its font
// gives it (ink above the ascent is cut where a control or a log line
// ends: the top of a bracket), and every text fits its control, as on
// Linux (a text wider than its button is cut at both ends: an "R" shows as
// a hook, an "I" as a "[").
#include <QAbstractButton>
#include <QGlyphRun>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>
#include <map>

#include "platform/widgets/LogView.h"
#include "shell/RunFixture.h"

namespace {
// A pixel that is at least this dark (of 255) is ink.
constexpr int InkLevel = 128;
// Hinting may move an edge of the drawn glyph by a pixel from its outline.
constexpr int Slack = 1;

// The box of the dark pixels, in device pixels.
QRect InkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < InkLevel) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

enum class Drawn { AsText, AsGlyphRun, AsOutline };
// Where each character is drawn: its baseline at y 64.
constexpr QPointF Origin(32, 64);

// A character on white at the screen's scale: as the font engine draws
// text (its glyph pictures), as the log draws it (a glyph run of the raw
// font), or as its outline filled.
QImage Character(const QFont& font, QChar character, qreal scale, Drawn how)
{
    QImage image((QSizeF(96, 96) * scale).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    const QPointF origin(Origin);
    if (how == Drawn::AsOutline) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addText(origin, font, QString(character));
        painter.fillPath(path, Qt::black);
    } else if (how == Drawn::AsGlyphRun) {
        const QRawFont raw = QRawFont::fromFont(font);
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(raw.glyphIndexesForString(QString(character)));
        run.setPositions({QPointF(0, 0)});
        painter.drawGlyphRun(origin, run);
    } else {
        painter.setFont(font);
        painter.drawText(origin, QString(character));
    }
    return image;
}

QString Describe(const QRect& r)
{
    return QString("x %1..%2, y %3..%4").arg(r.left()).arg(r.right()).arg(r.top()).arg(r.bottom());
}
}  // namespace

class TextInkTest : public QObject {
    Q_OBJECT

private:
    RecordedRun Run;
    QuorvaneWindows* Windows = nullptr;

    // Each control with a text of its own, with that text.
    std::vector<std::pair<QWidget*, QString>> Texts()
    {
        std::vector<std::pair<QWidget*, QString>> texts;
        for (QWidget* window : {static_cast<QWidget*>(&Windows->MainForm()), static_cast<QWidget*>(&Windows->Form1()),
                                static_cast<QWidget*>(Windows->Form2())}) {
            for (QWidget* control : window->findChildren<QWidget*>()) {
                QString text;
                if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
                if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
                text.remove(QLatin1Char('&'));
                if (!text.trimmed().isEmpty() && control->isVisibleTo(window)) texts.emplace_back(control, text);
            }
        }
        return texts;
    }

private slots:
    void initTestCase()
    {
        Run.Start();
        Windows = Run.Windows.get();
        QVERIFY(QTest::qWaitForWindowExposed(Windows->Form2()));
    }

    void cleanupTestCase()
    {
        const std::string box = Run.End();
        QVERIFY2(box.empty(), box.c_str());
    }

    void noCharacterIsCut()
    {
        const qreal scale = Windows->MainForm().screen()->devicePixelRatio();
        // Each font and character once, with the first text it was met in.
        std::map<std::pair<QString, QChar>, std::pair<QFont, QString>> characters;
        auto add = [&](const QFont& font, const QString& text) {
            for (QChar character : text) {
                if (!character.isSpace()) characters.emplace(std::pair(font.key(), character), std::pair(font, text));
            }
        };
        for (const auto& [control, text] : Texts()) add(control->font(), text);
        // The log's entries, with their square brackets.
        add(Control<LogView>(Windows->MainForm(), "CommsStatus")->font(),
            QStringLiteral("TX: [0x01][0x03][0x00][0x00][0x00][0x64] RX: [0xAB][0xCD][0xEF]"));
        QStringList cut;
        for (const auto& [key, fontAndText] : characters) {
            const auto& [font, text] = fontAndText;
            const QRect outline = InkBox(Character(font, key.second, scale, Drawn::AsOutline));
            if (outline.isEmpty()) continue;
            // The line a control gives its text, from its font's ascent
            // above the baseline to its descent below, in device pixels.
            const QFontMetricsF metrics(font);
            const int lineTop = static_cast<int>(std::floor((Origin.y() - metrics.ascent()) * scale));
            const int lineBottom = static_cast<int>(std::ceil((Origin.y() + metrics.descent()) * scale)) - 1;
            for (Drawn how : {Drawn::AsText, Drawn::AsGlyphRun}) {
                const QRect drawn = InkBox(Character(font, key.second, scale, how));
                if (drawn.isEmpty() || drawn.left() > outline.left() + Slack || drawn.right() < outline.right() - Slack ||
                    drawn.top() > outline.top() + Slack || drawn.bottom() < outline.bottom() - Slack ||
                    drawn.top() < lineTop || drawn.bottom() > lineBottom) {
                    cut << QString("'%1' of \"%2\" (%3 %4 px%5, %6): drawn %7, outline %8, line y %9..%10")
                               .arg(key.second)
                               .arg(text)
                               .arg(font.family())
                               .arg(QFontInfo(font).pixelSize())
                               .arg(font.bold() ? " bold" : "")
                               .arg(how == Drawn::AsText ? "as text" : "as a glyph run")
                               .arg(Describe(drawn), Describe(outline))
                               .arg(lineTop)
                               .arg(lineBottom);
                }
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }

    // The text takes no more room than the control gives it: the room
    // beside a check box's box, inside a button's padding, a label's
    // contents.
    void everyTextFitsItsControl()
    {
        QStringList tight;
        for (const auto& [control, text] : Texts()) {
            QRect room = control->contentsRect();
            QStyleOptionButton option;
            option.initFrom(control);
            option.text = text;
            if (qobject_cast<QCheckBox*>(control)) {
                room = control->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, control);
            } else if (qobject_cast<QPushButton*>(control)) {
                room = control->style()->subElementRect(QStyle::SE_PushButtonContents, &option, control);
            }
            const int needed = control->fontMetrics().horizontalAdvance(text);
            if (qEnvironmentVariableIsSet("QUORVANE_TEXT_WIDTHS")) qInfo("%s: %d of %d", qPrintable(text), needed, room.width());
            if (needed > room.width()) {
                tight << QString("\"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(room.width());
            }
        }
        QVERIFY2(tight.isEmpty(), qPrintable(tight.join("\n")));
    }
};

QTEST_MAIN(TextInkTest)
#include "TextInkTest.moc"
