// The log's text without a widget: its lines and where they start, its
// colour runs, the line of a position, the word and the line a click
// takes, and emptying.
#include <QTest>

#include "platform/widgets/LogText.h"

namespace {
const QColor Sky(166, 202, 240);
const QColor White(Qt::white);
const QColor Red(Qt::red);

// Each run as "colour@start".
QStringList RunList(const LogText& text)
{
    // QColor::name() gives lowercase "#rrggbb", so Sky (166, 202, 240) reads "#a6caf0"; a run that
    // starts at character 10 in white becomes "#ffffff@10".
    QStringList runs;
    for (const LogText::Run& run : text.Runs()) runs << QColor(run.Colour).name() + "@" + QString::number(run.Start);
    return runs;
}
}  // namespace

// Qt Test calls a test once for each row of the slot with the same name plus "_data". Every call
// builds its own LogText, so no row depends on another.
class LogTextTest : public QObject {
    Q_OBJECT

private slots:
    void linesAndRunsGrowWithThePieces();
    void positionsFindTheirLineAndRun_data();
    void positionsFindTheirLineAndRun();
    void wordsAndLinesAroundAPosition_data();
    void wordsAndLinesAroundAPosition();
    void clearEmptiesEverything();
};

// Pieces that end inside a line, an empty piece, a piece of several lines,
// and a piece in the colour of the one before, which continues its run.
void LogTextTest::linesAndRunsGrowWithThePieces()
{
    LogText text;
    // A log without text still counts one line, the open one that the next piece writes into.
    QCOMPARE(text.LineCount(), 1);
    text.Append({{"TX: [0x01]", Sky}, {"[0x02]\nRX: ", White}, {"", Red}, {"[0x03]\nTX: \n", Red}});
    QCOMPARE(text.Text(), QStringLiteral("TX: [0x01][0x02]\nRX: [0x03]\nTX: \n"));
    QCOMPARE(text.LineCount(), 4);
    // The first line takes 10 + 6 characters and its break sits at 16, so the next line starts at
    // 17.
    QCOMPARE(text.LineStart(1), 17);
    QCOMPARE(text.LineText(1), QStringLiteral("RX: [0x03]"));
    // The end of a line is the position of its break, not one past it: 17 + 10 = 27.
    QCOMPARE(text.LineEnd(1), 27);
    QCOMPARE(text.LineText(3), QString());
    QCOMPARE(RunList(text), (QStringList{"#a6caf0@0", "#ffffff@10", "#ff0000@21"}));
    // The text is 33 long and its last run is red, so the red "RX: " adds no run; white starts at
    // 33 + 4 = 37.
    text.Append({{"RX: ", Red}, {"[0x04]\n", White}});
    QCOMPARE(text.LineCount(), 5);
    QCOMPARE(text.LineText(3), QStringLiteral("RX: [0x04]"));
    QCOMPARE(RunList(text), (QStringList{"#a6caf0@0", "#ffffff@10", "#ff0000@21", "#ffffff@37"}));
}

void LogTextTest::positionsFindTheirLineAndRun_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("colour");
    // "TX: [0x01]\n" sky, "RX: [0x02]\n" white, "" at the end.
    QTest::newRow("first character") << 0 << 0 << "#a6caf0";
    QTest::newRow("line break of the first line") << 10 << 0 << "#a6caf0";
    QTest::newRow("start of the second line") << 11 << 1 << "#ffffff";
    QTest::newRow("last character") << 21 << 1 << "#ffffff";
    // Position 22 equals the text's length: it lies on the empty last line, yet still gets the
    // colour of the last run.
    QTest::newRow("the end: the open last line") << 22 << 2 << "#ffffff";
}

void LogTextTest::positionsFindTheirLineAndRun()
{
    QFETCH(int, position);
    QFETCH(int, line);
    QFETCH(QString, colour);
    LogText text;
    text.Append({{"TX: [0x01]\n", Sky}, {"RX: [0x02]\n", White}});
    QCOMPARE(text.LineOf(position), line);
    QCOMPARE(QColor(text.RunAt(position)->Colour).name(), colour);
}

void LogTextTest::wordsAndLinesAroundAPosition_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("line");
    // "TX: [0x01][0x03] 0001\nRX: \n"
    QTest::newRow("the digits of a byte") << 7 << "0x01" << "TX: [0x01][0x03] 0001\n";
    QTest::newRow("a bracket alone") << 4 << "[" << "TX: [0x01][0x03] 0001\n";
    QTest::newRow("the prefix") << 1 << "TX" << "TX: [0x01][0x03] 0001\n";
    QTest::newRow("a number at the line's end") << 20 << "0001" << "TX: [0x01][0x03] 0001\n";
    // A break belongs to the line it ends but to no word, so here the word is empty while the line
    // is not.
    QTest::newRow("the line break: nothing") << 21 << "" << "TX: [0x01][0x03] 0001\n";
    QTest::newRow("a space") << 3 << " " << "TX: [0x01][0x03] 0001\n";
    QTest::newRow("the second line") << 23 << "RX" << "RX: \n";
    QTest::newRow("the open last line: nothing") << 27 << "" << "";
}

void LogTextTest::wordsAndLinesAroundAPosition()
{
    QFETCH(int, position);
    QFETCH(QString, word);
    QFETCH(QString, line);
    LogText text;
    text.Append({{"TX: [0x01][0x03] 0001\n", Sky}, {"RX: \n", Red}});
    const auto [wordFrom, wordTo] = text.WordAt(position);
    // The second value is one past the last character: for position 7 the word is 5 to 9, four
    // characters.
    QCOMPARE(text.Text().mid(wordFrom, wordTo - wordFrom), word);
    const auto [lineFrom, lineTo] = text.LineAt(position);
    // Unlike LineText, LineAt includes the line break.
    QCOMPARE(text.Text().mid(lineFrom, lineTo - lineFrom), line);
}

void LogTextTest::clearEmptiesEverything()
{
    LogText text;
    text.Append({{"TX: [0x01]\n", Sky}, {"RX: \n", Red}});
    text.Clear();
    QVERIFY(text.IsEmpty());
    QCOMPARE(text.LineCount(), 1);
    QCOMPARE(text.LineText(0), QString());
    QVERIFY(text.Runs().empty());
    // Red was also the last colour before clearing, so a run left over would be continued instead
    // of starting at 0.
    text.Append({{"RX: \n", Red}});
    QCOMPARE(RunList(text), QStringList{"#ff0000@0"});
}

QTEST_APPLESS_MAIN(LogTextTest)
#include "LogTextTest.moc"
