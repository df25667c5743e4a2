// The bold face the windows load, worked out on real font files: Wine's
// Tahoma Bold, whose outlines are the regular ones, comes back marked to
// be drawn emboldened, its slash, backslash and bar as wide as in the
// regular face plus what a letter gains, and otherwise unchanged; a face
// that is really bold, or a file that cannot be patched, comes back as it
// was.
#include <QFile>
#include <QPainterPath>
#include <QRawFont>
#include <QTest>
#include <QtEndian>

#include "platform/widgets/BoldFace.h"

namespace {
const QString Wine = QStringLiteral("/usr/share/wine/fonts/");
const QString DejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint16 Field(const QRawFont& font, const char* table, int offset)
{
    const QByteArray bytes = font.fontTable(table);
    if (bytes.size() < offset + 2) {
        return 0;
    }
    return qFromBigEndian<quint16>(bytes.constData() + offset);
}

// What decides how the font engine draws the face's bold text.
struct Marks {
    quint16 WeightClass;  // OS/2 usWeightClass
    bool BoldSelection;   // OS/2 fsSelection bit 5
    bool BoldStyle;       // head macStyle bit 0
};

Marks MarksOf(const QByteArray& face)
{
    const QRawFont font(face, 12);
    return {Field(font, "OS/2", 4), (Field(font, "OS/2", 62) & (1u << 5)) != 0,
            (Field(font, "head", 44) & 1u) != 0};
}

// The outline of every glyph of a text and its advances, drawn 1000 px high.
QString Drawing(const QByteArray& face, const QString& text)
{
    const QRawFont font(face, 1000);
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    QString drawing;
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const QRectF box = font.pathForGlyph(glyphs[i]).boundingRect();
        drawing += QString("%1:%2,%3,%4,%5+%6 ")
                       .arg(glyphs[i])
                       .arg(box.x())
                       .arg(box.y())
                       .arg(box.width())
                       .arg(box.height())
                       .arg(advances[i].x());
    }
    return drawing;
}
}  // namespace

class BoldFaceTest : public QObject {
    Q_OBJECT

private slots:
    void loadedFace_data()
    {
        QTest::addColumn<QString>("regular");
        QTest::addColumn<QString>("bold");  // empty: a file of text
        QTest::addColumn<int>("cutTo");  // the bold file's first bytes only; -1: whole
        QTest::addColumn<bool>("patched");
        QTest::newRow("Wine Tahoma: drawn emboldened")
            << Wine + "tahoma.ttf" << Wine + "tahomabd.ttf" << -1 << true;
        QTest::newRow("DejaVu Sans: really bold, as it is")
            << DejaVu + "DejaVuSans.ttf" << DejaVu + "DejaVuSans-Bold.ttf" << -1 << false;
        QTest::newRow("no regular face to measure against")
            << QString() << Wine + "tahomabd.ttf" << -1 << false;
        QTest::newRow("bold file cut inside its table directory")
            << Wine + "tahoma.ttf" << Wine + "tahomabd.ttf" << 100 << false;
        QTest::newRow("not a font file") << Wine + "tahoma.ttf" << QString() << -1 << false;
    }

    void loadedFace()
    {
        QFETCH(QString, regular);
        QFETCH(QString, bold);
        QFETCH(int, cutTo);
        QFETCH(bool, patched);
        for (const QString& path : {regular, bold}) {
            if (!path.isEmpty() && !QFile::exists(path)) {
                QSKIP(qPrintable(path + " is not installed"));
            }
        }
        const QByteArray regularFace = regular.isEmpty() ? QByteArray() : FileBytes(regular);
        QByteArray boldFace = bold.isEmpty()
                                  ? QByteArray("This is no TrueType file.\n").repeated(100)
                                  : FileBytes(bold);
        if (cutTo >= 0) {
            boldFace.truncate(cutTo);
        }

        const QByteArray loaded = BoldFaceToLoad(regularFace, boldFace);
        if (!patched) {
            QVERIFY(loaded == boldFace);
            return;
        }
        // Bold as it came; semi-bold with no bold flag once patched.
        const Marks before = MarksOf(boldFace);
        QCOMPARE(before.WeightClass, quint16(700));
        QVERIFY(before.BoldSelection && before.BoldStyle);
        const Marks after = MarksOf(loaded);
        QCOMPARE(after.WeightClass, quint16(600));
        QVERIFY(!after.BoldSelection && !after.BoldStyle);
        // The same outlines, at the same widths but for the few glyphs
        // whose bold width was made for a wider outline than the regular
        // one they carry: those stand as in the regular face, widened as
        // much as a letter is. No byte changes but those three fields and
        // those widths.
        QCOMPARE(loaded.size(), boldFace.size());
        const QString text = QStringLiteral("Send Data 0123456789 lW");
        QCOMPARE(Drawing(loaded, text), Drawing(boldFace, text));
        const QRawFont regularFont(regularFace, 2048), boldFont(boldFace, 2048), loadedFont(loaded, 2048);
        const auto advance = [](const QRawFont& font, const QString& character) {
            return font.advancesForGlyphIndexes(font.glyphIndexesForString(character)).front().x();
        };
        // "l" widens as the letters do.
        const qreal letter = advance(boldFont, "l") - advance(regularFont, "l");
        QString widths;
        for (const QString& character : {QStringLiteral("/"), QStringLiteral("\\"), QStringLiteral("|")}) {
            const qreal before = advance(boldFont, character), after = advance(loadedFont, character);
            const qreal regularWidth = advance(regularFont, character);
            widths += QString("%1: %2 regular, %3 bold, %4 loaded; ").arg(character).arg(regularWidth).arg(before).arg(after);
            QVERIFY2(before - regularWidth > 2 * letter, qPrintable(widths));
            QVERIFY2(qAbs(after - regularWidth - letter) <= letter / 4, qPrintable(widths));
        }
        int changed = 0;
        for (qsizetype i = 0; i < loaded.size(); ++i) {
            changed += loaded[i] != boldFace[i] ? 1 : 0;
        }
        // Two bytes per field and per width, at the most.
        QVERIFY2(changed <= 6 + 2 * 16, qPrintable(QString::number(changed) + " bytes changed; " + widths));
    }
};

QTEST_MAIN(BoldFaceTest)
#include "BoldFaceTest.moc"
