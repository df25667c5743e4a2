// The settings checks: every field's messages, the text put back, and the
// start/length cascades in which one reset runs the other field's check.
#include <QApplication>

#include "mainwindow/MainWindowFixture.h"

namespace {
// Heads the boxes of the field checks. Failed conversions come under AppTitle instead, so
// comparing whole box lines tells the two kinds apart.
const char* const Title = "Error !";
const char* const Integer = "Please insert correct integer value";
const char* const SlaveRange = "Please insert correct Slave Address (1-247)";
const char* const Sum = "Start Address + Length > 65\u00A0535";
// Failed conversions are reported under the application's title.
const char* const AppTitle = "Quorvane";

QString Error(const char* text)
{
    return BoxLine(Title, text);
}

QString BadInteger(const char* value)
{
    return BoxLine(AppTitle, std::string("'") + value + "' is not a valid integer value");
}
}  // namespace

// QObject has to be the first base, as moc requires. QtTest runs init and cleanup around every
// data row, so each row starts with a new window and an empty recorder.
class SettingsTest : public QObject, public MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName(AppTitle); }
    void init() { MakeWindow(); }
    void cleanup() { DropWindow(); }

    void fieldChecks_data();
    void fieldChecks();
    void rangeResetLaysTheGridOutForSixteen();
    void failedConversionLeavesTheGridAsItWas();
};

void SettingsTest::fieldChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("start");   // before the edit
    QTest::addColumn<QString>("length");  // before the edit
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keystrokes");  // typed key by key, else pasted whole
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("fieldAfter");
    QTest::addColumn<QString>("startAfter");
    QTest::addColumn<QString>("lengthAfter");

    // Takes the values in the order of the columns above, which the stream relies on. An empty
    // boxes list means the text is accepted without a message.
    auto row = [](const char* name, const char* field, const char* start, const char* length,
                  const QString& text, bool keys, QStringList boxes, const char* fieldAfter,
                  const char* startAfter, const char* lengthAfter) {
        QTest::newRow(name) << field << start << length << text << keys << boxes << fieldAfter
                            << startAfter << lengthAfter;
    };
    const char* S = "MbusSlaveAddress";
    row("slave 0", S, "1", "100", "0", false, {Error(SlaveRange)}, "1", "1", "100");
    row("slave 248", S, "1", "100", "248", false, {Error(SlaveRange)}, "1", "1", "100");
    row("slave 65537 pasted", S, "1", "100", "65537", false, {Error(SlaveRange)}, "1", "1", "100");
    row("slave 247", S, "1", "100", "247", false, {}, "247", "1", "100");
    row("slave 001", S, "1", "100", "001", false, {}, "001", "1", "100");
    // Each key runs the check: 6 and 65 pass, 655 is above 247 and puts 1 back. The offending key
    // comes last in each typed row, so nothing is typed after the reset.
    row("slave 655 typed: third digit", S, "1", "100", "655", true, {Error(SlaveRange)}, "1", "1", "100");
    row("slave 1a typed", S, "1", "100", "1a", true, {Error(Integer)}, "1", "1", "100");
    row("slave -1", S, "1", "100", "-1", false, {Error(Integer)}, "1", "1", "100");
    row("slave superscript two", S, "1", "100", QString::fromUtf8("\u00B2"), false, {Error(Integer)}, "1",
        "1", "100");
    row("slave cleared", S, "1", "100", "", false, {}, "", "1", "100");
    // Digits only, but too big for a 32-bit integer: the conversion fails and, unlike after a
    // range error, the text stays as entered.
    row("slave beyond 32 bits", S, "1", "100", "99999999999", false, {BadInteger("99999999999")},
        "99999999999", "1", "100");

    const char* A = "MbusStartAddress";
    const char* L = "MbusLength";
    // The sum may reach 65535 itself: 0 + 65535 passes, 1 + 65535 does not and the length falls
    // back to 16.
    row("length 65535 from 0", L, "0", "100", "65535", false, {}, "65535", "0", "65535");
    row("length 65535 from 1", L, "1", "100", "65535", false, {Error(Sum)}, "16", "1", "16");
    // The keys up to 6553 pass (6553 + 100). At 65530 the sum is 65630: the first box comes and
    // the length is set to 16, whose own check still sees 65530 + 16 = 65546 and raises the second
    // box.
    row("start 65530 typed, length 100: twice", A, "1", "100", "65530", true, {Error(Sum), Error(Sum)},
        "1", "1", "16");
    // Here the length is 16 already, so putting 16 back changes no text and runs no second check.
    row("start 65530 typed, length 16: once", A, "1", "16", "65530", true, {Error(Sum)}, "1", "1", "16");
    row("start 65519 with length 16 fits", A, "1", "16", "65519", false, {}, "65519", "65519", "16");
    row("length 0", L, "1", "100", "0", false, {}, "0", "1", "0");
    row("start abc", A, "7", "100", "abc", false, {Error(Integer)}, "1", "1", "100");
    row("length x goes to 16", L, "1", "100", "x", false, {Error(Integer)}, "16", "1", "16");
    row("length 1.5", L, "1", "100", "1.5", false, {Error(Integer)}, "16", "1", "16");
    row("start cleared", A, "3", "100", "", false, {}, "", "", "100");
    row("length cleared", L, "3", "100", "", false, {}, "", "3", "");
    row("start beyond 32 bits", A, "1", "100", "99999999999", false, {BadInteger("99999999999")},
        "99999999999", "99999999999", "100");
    row("length beyond 32 bits", L, "1", "100", "2147483648", false, {BadInteger("2147483648")},
        "2147483648", "1", "2147483648");
    // The largest signed 32-bit value still converts, so this is a range error and not a
    // conversion failure, although the sum with the length would not fit in 32 bits.
    row("start at the 32-bit top: out of range twice", A, "1", "100", "2147483647", false,
        {Error(Sum), Error(Sum)}, "1", "1", "16");
    // The check of one field converts the other as well, so the empty one is reported as '' and
    // the typed text stays.
    row("start typed while length empty", A, "1", "", "5", false, {BadInteger("")}, "5", "5", "");
    row("length typed while start empty", L, "", "100", "7", false, {BadInteger("")}, "7", "", "7");

    // In the rows from here on, a character that is not a digit brings back 1000 for the timeout
    // and the delay, 502 for the port.
    row("timeout 0", "Timeout", "1", "100", "0", false, {}, "0", "1", "100");
    row("timeout with a blank", "Timeout", "1", "100", "1 0", false, {Error(Integer)}, "1000", "1", "100");
    row("timeout cleared", "Timeout", "1", "100", "", false, {}, "", "1", "100");
    row("delay 0", "Delay", "1", "100", "0", false, {}, "0", "1", "100");
    row("delay x", "Delay", "1", "100", "x", false, {Error(Integer)}, "1000", "1", "100");
    row("port 0", "TCPPort", "1", "100", "0", false, {}, "0", "1", "100");
    row("port 99999", "TCPPort", "1", "100", "99999", false, {}, "99999", "1", "100");
    row("port -1", "TCPPort", "1", "100", "-1", false, {Error(Integer)}, "502", "1", "100");
}

void SettingsTest::fieldChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, start);
    QFETCH(QString, length);
    QFETCH(QString, text);
    QFETCH(bool, keystrokes);
    QFETCH(QStringList, boxes);
    QFETCH(QString, fieldAfter);
    QFETCH(QString, startAfter);
    QFETCH(QString, lengthAfter);

    // An emptied field is emptied last: clearing runs no check.
    SetRange(start.isEmpty() ? "1" : start, length.isEmpty() ? "1" : length);
    if (start.isEmpty()) {
        Edit("MbusStartAddress")->clear();
    }
    if (length.isEmpty()) {
        Edit("MbusLength")->clear();
    }
    // A box raised by the setup would be counted with those of the edit below.
    QVERIFY(Boxes->Empty());

    QLineEdit* edit = Edit(qPrintable(field));
    if (keystrokes) {
        // Emptied first so that the keys build the text from nothing; each key checks the prefix
        // typed so far.
        edit->clear();
        QTest::keyClicks(edit, text);
    } else {
        edit->setText(text);
    }
    QCOMPARE(BoxLines(*Boxes), boxes);
    QCOMPARE(edit->text(), fieldAfter);
    QCOMPARE(Edit("MbusStartAddress")->text(), startAfter);
    QCOMPARE(Edit("MbusLength")->text(), lengthAfter);
}

void SettingsTest::rangeResetLaysTheGridOutForSixteen()
{
    // The start is refused and the range falls back to 1 and 16. Row 0 holds the headings, so the
    // addresses fill rows 1 to 16 and row 17 must be blank.
    Edit("MbusStartAddress")->setText("65530");
    QCOMPARE(GridColumns(), 2);
    QCOMPARE(Cell(0, 1), QStringLiteral("400001"));
    QCOMPARE(Cell(0, 16), QStringLiteral("400016"));
    QCOMPARE(Cell(0, 17), QString());
    QCOMPARE(Cell(0, 0), QStringLiteral("Address"));
}

void SettingsTest::failedConversionLeavesTheGridAsItWas()
{
    Edit("MbusLength")->setText("30");
    QCOMPARE(GridColumns(), 4);
    Edit("MbusStartAddress")->setText("99999999999");
    QCOMPARE(Boxes->Texts(), std::vector<std::string>{"'99999999999' is not a valid integer value"});
    QCOMPARE(GridColumns(), 4);
    // Row 5 of the second address column: with 25 addresses in the first pair of columns, 25 + 5
    // gives the thirtieth, still there after the failed start.
    QCOMPARE(Cell(2, 5), QStringLiteral("400030"));
}

QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
