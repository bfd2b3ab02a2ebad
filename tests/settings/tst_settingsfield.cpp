/*
 * Checks how the first field of settings content is read and interpreted: readFirstField looks
 * only at the first line, takes its first comma-separated field and classifies it as a number,
 * text or empty, and fieldIsOne and fontSizeFromField turn such a field into an on/off flag and a
 * font size. The data rows pin each rule at its edges: quoting, blanks, line ends, rounding and
 * range limits.
 */
#include "settings/settingsfield.h"

#include <QTest>

using namespace quillet;
using Kind = SettingsField::Kind;

// Lets addColumn and QFETCH carry SettingsField::Kind values.
Q_DECLARE_METATYPE(SettingsField::Kind)

class TestSettingsField : public QObject
{
    Q_OBJECT

private slots:
    void firstFieldFollowsTheListInputRule_data();
    void firstFieldFollowsTheListInputRule();
    void zeroLengthContentHasNoField();
    void flagIsOnOnlyWhenItsValueIsOne_data();
    void flagIsOnOnlyWhenItsValueIsOne();
    void flagWithoutFailureOutputStillReadsAsOff();
    void fontSizeIsTheLeadingNumberWithinRange_data();
    void fontSizeIsTheLeadingNumberWithinRange();
};

// A field ends at a comma or line end; unquoted blanks around it are dropped, a quote keeps
// everything up to the closing quote or the line end, and a field is a number only when it holds
// nothing but the number.
void TestSettingsField::firstFieldFollowsTheListInputRule_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");

    QTest::addRow("number") << "20\r\n" << Kind::Number << 20.0 << "20";
    QTest::addRow("leading zeros read as the number, text kept") << "007\r\n"
                                                                 << Kind::Number << 7.0 << "007";
    // The text keeps the leading zero that a panel string such as "011100" needs; the number does
    // not.
    QTest::addRow("panel string keeps its leading zero as text")
        << "011100\r\n"
        << Kind::Number << 11100.0 << "011100";
    QTest::addRow("one point zero") << "1.0\r\n" << Kind::Number << 1.0 << "1.0";
    QTest::addRow("leading spaces and tabs skipped") << " \t14\r\n" << Kind::Number << 14.0 << "14";
    QTest::addRow("face name with trailing blanks") << "Courier New \t\r\n"
                                                    << Kind::Text << 0.0 << "Courier New";
    QTest::addRow("comma ends the field") << "12,5\r\n" << Kind::Number << 12.0 << "12";
    QTest::addRow("only the first line counts") << "1\r\n0\r\n" << Kind::Number << 1.0 << "1";
    QTest::addRow("lone LF ends the line") << "abc\ndef" << Kind::Text << 0.0 << "abc";
    QTest::addRow("lone CR ends the line") << "abc\rdef" << Kind::Text << 0.0 << "abc";
    QTest::addRow("no line end") << "Arial" << Kind::Text << 0.0 << "Arial";
    QTest::addRow("word") << "bold\r\n" << Kind::Text << 0.0 << "bold";
    QTest::addRow("number followed by letters") << "12abc\r\n" << Kind::Text << 0.0 << "12abc";
    // A blank inside makes the whole field text, though each part alone is a number.
    QTest::addRow("blank inside a number") << "1 2\r\n" << Kind::Text << 0.0 << "1 2";
    QTest::addRow("quoted field holds commas") << "\"a, b\"\r\n" << Kind::Text << 0.0 << "a, b";
    QTest::addRow("quoted number stays text") << "\"1\"\r\n" << Kind::Text << 0.0 << "1";
    QTest::addRow("quoted field keeps its blanks")
        << " \"  x  \" junk" << Kind::Text << 0.0 << "  x  ";
    QTest::addRow("unterminated quote runs to the line end")
        << "\"Arial, Bold\r\nnext" << Kind::Text << 0.0 << "Arial, Bold";
    QTest::addRow("empty quotes are empty text") << "\"\"\r\n" << Kind::Text << 0.0 << "";
    QTest::addRow("line end only") << "\r\n" << Kind::Empty << 0.0 << "";
    QTest::addRow("blanks only") << "  \t\r\n" << Kind::Empty << 0.0 << "";
    // Content that begins with a comma has an empty first field.
    QTest::addRow("comma first") << ",1\r\n" << Kind::Empty << 0.0 << "";
}

void TestSettingsField::firstFieldFollowsTheListInputRule()
{
    QFETCH(QString, content);
    QFETCH(Kind, kind);
    QFETCH(double, number);
    QFETCH(QString, text);

    const auto field = readFirstField(content);
    QVERIFY(field);
    QCOMPARE(field->kind, kind);
    QCOMPARE(field->number, number);
    QCOMPARE(field->text, text);
}

// Zero-length content gives no field at all, unlike "\r\n", which gives an Empty one.
void TestSettingsField::zeroLengthContentHasNoField()
{
    QVERIFY(!readFirstField(u""));
    QVERIFY(!readFirstField(QStringView()));
}

// Any value equal to 1, quoted or not, is on; other numbers and an empty field are off without a
// report, while text that is not a number is off and reports Type mismatch.
void TestSettingsField::flagIsOnOnlyWhenItsValueIsOne_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("failure");

    QTest::addRow("1") << "1\r\n" << true << "";
    QTest::addRow("01") << "01\r\n" << true << "";
    QTest::addRow("1.0") << "1.0\r\n" << true << "";
    QTest::addRow("1 as an exponent") << "0.1e1\r\n" << true << "";
    QTest::addRow("quoted 1 compares as its number") << "\"1\"\r\n" << true << "";
    QTest::addRow("0") << "0\r\n" << false << "";
    QTest::addRow("2") << "2\r\n" << false << "";
    QTest::addRow("-1") << "-1\r\n" << false << "";
    QTest::addRow("empty line") << "\r\n" << false << "";
    QTest::addRow("word") << "yes\r\n" << false << "Type mismatch";
    QTest::addRow("number with text after it") << "1x\r\n" << false << "Type mismatch";
    QTest::addRow("empty quotes") << "\"\"\r\n" << false << "Type mismatch";
}

void TestSettingsField::flagIsOnOnlyWhenItsValueIsOne()
{
    QFETCH(QString, content);
    QFETCH(bool, on);
    QFETCH(QString, failure);

    const auto field = readFirstField(content);
    QVERIFY(field);
    QString reported;
    QCOMPARE(fieldIsOne(*field, &reported), on);
    QCOMPARE(reported, failure);
}

void TestSettingsField::flagWithoutFailureOutputStillReadsAsOff()
{
    const auto field = readFirstField(u"yes\r\n");
    QVERIFY(field);
    // A null failure pointer is accepted; the field still reads as off.
    QVERIFY(!fieldIsOne(*field, nullptr));
}

// Sizes 8 to 999 are kept and anything else gives 20; the lower bound is tested before rounding
// and the upper after, so 7.5 gives 20 though it would round to 8, and 999.5 rounds half to even
// to 1000 and gives 20.
void TestSettingsField::fontSizeIsTheLeadingNumberWithinRange_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("size");

    QTest::addRow("in range") << "12\r\n" << 12;
    QTest::addRow("lowest") << "8\r\n" << 8;
    QTest::addRow("highest") << "999\r\n" << 999;
    QTest::addRow("below range") << "7\r\n" << 20;
    QTest::addRow("above range") << "1000\r\n" << 20;
    QTest::addRow("negative") << "-12\r\n" << 20;
    QTest::addRow("letters") << "large\r\n" << 20;
    QTest::addRow("empty line") << "\r\n" << 20;
    QTest::addRow("twelve and a half to even") << "12.5\r\n" << 12;
    QTest::addRow("8.5 to even") << "8.5\r\n" << 8;
    QTest::addRow("9.5 to even") << "9.5\r\n" << 10;
    QTest::addRow("leading space") << " 14\r\n" << 14;
    QTest::addRow("lower bound tested before rounding, 7.9") << "7.9\r\n" << 20;
    QTest::addRow("lower bound tested before rounding, 7.5") << "7.5\r\n" << 20;
    QTest::addRow("999.4 rounds into range") << "999.4\r\n" << 999;
    QTest::addRow("999.5 rounds out of range") << "999.5\r\n" << 20;
    // Unlike the flag, the size reads the leading number even when text follows or blanks sit
    // inside it, so "1 6 x" gives 16.
    QTest::addRow("number in front of text") << "16pt\r\n" << 16;
    QTest::addRow("blanks inside the number") << "1 6 x\r\n" << 16;
    QTest::addRow("quoted number") << "\"14\"\r\n" << 14;
    QTest::addRow("too large for a double") << "1e400\r\n" << 20;
}

void TestSettingsField::fontSizeIsTheLeadingNumberWithinRange()
{
    QFETCH(QString, content);
    QFETCH(int, size);

    const auto field = readFirstField(content);
    QVERIFY(field);
    QCOMPARE(fontSizeFromField(*field), size);
}

QTEST_GUILESS_MAIN(TestSettingsField)
#include "tst_settingsfield.moc"
