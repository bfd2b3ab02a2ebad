/*
 * Tests the program's text and number conversions: lenient and strict reading of numbers, rounding
 * half to even, rounding then range checking into 16 and 32 bit integers, locale time and date
 * text that must parse back, and twip to pixel scaling. Each check is a pair of slots: the _data
 * slot builds a table of named rows, and the slot of the same name fetches one row at a time and
 * compares what the function returns with the expected column. The QTest::toString specialisations
 * let QCOMPARE print an optional on failure, empty ones as "nothing".
 */
#include "platform/forms/conversions.h"

#include <QDateTime>
#include <QTest>
#include <QWidget>

#include <climits>
#include <limits>

using namespace quillet;

// QTest::addColumn and QFETCH need a registered metatype, so without these the optional columns in
// the tables below would not compile.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<qint16>)
Q_DECLARE_METATYPE(std::optional<qint32>)

namespace QTest {
// QCOMPARE prints both sides through toString when they differ; the string is made with qstrdup
// because QTest frees it with delete[].
template <> char* toString(const std::optional<double>& value)
{
    return value ? toString(*value) : qstrdup("nothing");
}
template <> char* toString(const std::optional<qint16>& value)
{
    // The braces widen qint16 to int, for which QTest already has a toString, and would reject a
    // narrowing conversion at compile time.
    return value ? toString(int { *value }) : qstrdup("nothing");
}
template <> char* toString(const std::optional<qint32>& value)
{
    return value ? toString(int { *value }) : qstrdup("nothing");
}
} // namespace QTest

class TestConversions : public QObject
{
    Q_OBJECT

private slots:
    void lenientReadingTakesTheLeadingNumber_data();
    void lenientReadingTakesTheLeadingNumber();
    void lenientReadingSaturatesOutOfRange_data();
    void lenientReadingSaturatesOutOfRange();
    void strictReadingNeedsTheWholeText_data();
    void strictReadingNeedsTheWholeText();
    void roundingSendsHalvesToEven_data();
    void roundingSendsHalvesToEven();
    void int16ConversionRoundsThenRangeChecks_data();
    void int16ConversionRoundsThenRangeChecks();
    void int32ConversionRoundsThenRangeChecks_data();
    void int32ConversionRoundsThenRangeChecks();
    void timeTextHasNoZoneAndReadsBack_data();
    void timeTextHasNoZoneAndReadsBack();
    void dateTextReadsBack_data();
    void dateTextReadsBack();
    void twipsToPixelsRoundsToNearest_data();
    void twipsToPixelsRoundsToNearest();
    void pixelsSurviveTheRoundTripThroughTwips();
    void widgetOverloadUsesTheWidgetsDpi();
};

void TestConversions::lenientReadingTakesTheLeadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::addRow("integer") << "42" << 42.0;
    QTest::addRow("leading zeros") << "007" << 7.0;
    QTest::addRow("fraction") << "12.5" << 12.5;
    QTest::addRow("fraction without integer part") << ".5" << 0.5;
    QTest::addRow("point without fraction") << "5." << 5.0;
    QTest::addRow("plus sign") << "+7" << 7.0;
    // Space, tab and newline are skipped everywhere, even between digits, so " 1 2\t3\n4 " reads
    // as 1234; the row at "carriage return is no blank" shows that \r is not among them and ends
    // the number.
    QTest::addRow("blanks anywhere are ignored") << " 1 2\t3\n4 " << 1234.0;
    QTest::addRow("blank between sign and digits") << "- 5" << -5.0;
    QTest::addRow("blanks inside the exponent") << "2 e + 2" << 200.0;
    QTest::addRow("exponent") << "1.5E3" << 1500.0;
    QTest::addRow("negative exponent") << "25e-1" << 2.5;
    // An E counts as an exponent only when digits follow it, after an optional sign; otherwise
    // reading stops in front of the E and keeps what came before, here 2.
    QTest::addRow("E without digits is not an exponent") << "2E" << 2.0;
    QTest::addRow("E and sign without digits") << "2e+x" << 2.0;
    QTest::addRow("second point ends the number") << "1.2.3" << 1.2;
    // Reading stops at the first character that cannot continue the number, so only the leading
    // "1" of "1,5" counts.
    QTest::addRow("comma is no decimal point") << "1,5" << 1.0;
    QTest::addRow("text after the number is ignored") << "12abc" << 12.0;
    QTest::addRow("carriage return is no blank") << "1\r2" << 1.0;
    // No number at the front gives 0 rather than a failure, so text that reads as nothing cannot
    // be told from text reading "0".
    QTest::addRow("no number in front") << "abc12" << 0.0;
    QTest::addRow("empty") << "" << 0.0;
    QTest::addRow("lone sign") << "-" << 0.0;
    QTest::addRow("lone point") << "." << 0.0;
    QTest::addRow("sign, point and exponent without digits") << "-.e5" << 0.0;
    QTest::addRow("digits of other scripts do not count")
        << QString::fromUtf16(u"\u0661\u0662") << 0.0;
}

void TestConversions::lenientReadingTakesTheLeadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(readLenientNumber(text), expected);
}

// Values beyond the double range saturate instead of failing: overflow gives plus or minus
// infinity and underflow gives 0. A 1 followed by 400 zeros is 1e400, past the largest double of
// about 1.8e308, so it reads as infinity, while the same digits with "e-400" must read as exactly
// 1.0, so a long run of digits must not overflow before the exponent is applied.
void TestConversions::lenientReadingSaturatesOutOfRange_data()
{
    const double infinity = std::numeric_limits<double>::infinity();
    const QString manyZeros(400, u'0');

    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::addRow("huge exponent") << "1e99999999999999999999" << infinity;
    QTest::addRow("huge negative") << "-1e400" << -infinity;
    QTest::addRow("tiny") << "1e-400" << 0.0;
    QTest::addRow("zero with huge exponent") << "0e99999" << 0.0;
    QTest::addRow("400 digits") << "1" + manyZeros << infinity;
    QTest::addRow("400 zeros after the point") << "0." + manyZeros + "1" << 0.0;
    QTest::addRow("long digits brought into range by the exponent")
        << "1" + manyZeros + "e-400" << 1.0;
    QTest::addRow("a million digits") << QString(1'000'000, u'9') << infinity;
}

void TestConversions::lenientReadingSaturatesOutOfRange()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(readLenientNumber(text), expected);
}

// Unlike the lenient reader, a strict read gives no value unless the whole text, trimmed at both
// ends, is one number; trimming here also drops \r and \n, but blanks inside the text still fail.
void TestConversions::strictReadingNeedsTheWholeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("expected");

    QTest::addRow("integer") << "12" << std::optional(12.0);
    QTest::addRow("leading zeros") << "007" << std::optional(7.0);
    QTest::addRow("one point zero") << "1.0" << std::optional(1.0);
    QTest::addRow("signed exponent") << "-2.5e2" << std::optional(-250.0);
    QTest::addRow("blanks around are trimmed") << " \t14 \r\n" << std::optional(14.0);
    QTest::addRow("blank inside") << "1 2" << std::optional<double>();
    QTest::addRow("text after the number") << "12abc" << std::optional<double>();
    QTest::addRow("E without digits") << "2E" << std::optional<double>();
    QTest::addRow("comma") << "1,5" << std::optional<double>();
    QTest::addRow("word") << "abc" << std::optional<double>();
    QTest::addRow("lone point") << "." << std::optional<double>();
    QTest::addRow("blanks only") << "  " << std::optional<double>();
    QTest::addRow("empty") << "" << std::optional<double>();
}

void TestConversions::strictReadingNeedsTheWholeText()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, expected);
    QCOMPARE(readStrictNumber(text), expected);
}

// Halves go to the even neighbour: 8.5 gives 8 and 9.5 gives 10. The row at 0.49999999999999994,
// the largest double below a half, expects 0, while floor(x + 0.5) would give 1, because the sum
// rounds up to 1.0. At 2^52 + 1 = 4503599627370497, adding 0.5 rounds the sum up to 2^52 + 2, so
// that row expects the odd integer back unchanged.
void TestConversions::roundingSendsHalvesToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    QTest::addRow("8.5 down to even") << 8.5 << 8.0;
    QTest::addRow("9.5 up to even") << 9.5 << 10.0;
    QTest::addRow("-2.5 to even") << -2.5 << -2.0;
    QTest::addRow("-3.5 to even") << -3.5 << -4.0;
    QTest::addRow("below a half") << 2.4999 << 2.0;
    QTest::addRow("largest double below a half") << 0.49999999999999994 << 0.0;
    QTest::addRow("above a half") << 2.5000001 << 3.0;
    QTest::addRow("half where doubles are half apart") << 4503599627370495.5 << 4503599627370496.0;
    QTest::addRow("odd integer beyond 2^52") << 4503599627370497.0 << 4503599627370497.0;
    QTest::addRow("infinity") << std::numeric_limits<double>::infinity()
                              << std::numeric_limits<double>::infinity();
}

void TestConversions::roundingSendsHalvesToEven()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(roundHalfEven(value), expected);
}

// The value is rounded half to even before the range check: 32767.5 rounds to 32768, one past the
// top, so it gives no value, while -32768.5 rounds to the even -32768, which is still in range.
// Infinity and NaN give no value.
void TestConversions::int16ConversionRoundsThenRangeChecks_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<std::optional<qint16>>("expected");

    QTest::addRow("half to even") << 10.5 << std::optional<qint16>(10);
    QTest::addRow("negative half to even") << -0.5 << std::optional<qint16>(0);
    QTest::addRow("top") << 32767.4 << std::optional<qint16>(32767);
    QTest::addRow("top half rounds out of range") << 32767.5 << std::optional<qint16>();
    QTest::addRow("bottom half rounds to even, in range")
        << -32768.5 << std::optional<qint16>(-32768);
    QTest::addRow("below bottom") << -32768.6 << std::optional<qint16>();
    QTest::addRow("far out") << 1e10 << std::optional<qint16>();
    QTest::addRow("infinity") << std::numeric_limits<double>::infinity() << std::optional<qint16>();
    QTest::addRow("nan") << std::numeric_limits<double>::quiet_NaN() << std::optional<qint16>();
}

void TestConversions::int16ConversionRoundsThenRangeChecks()
{
    QFETCH(double, value);
    QFETCH(std::optional<qint16>, expected);
    QCOMPARE(toInt16(value), expected);
}

void TestConversions::int32ConversionRoundsThenRangeChecks_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<std::optional<qint32>>("expected");

    QTest::addRow("half to even") << 2147483646.5 << std::optional<qint32>(2147483646);
    QTest::addRow("top half rounds out of range") << 2147483647.5 << std::optional<qint32>();
    QTest::addRow("bottom half rounds to even, in range")
        << -2147483648.5 << std::optional<qint32>(INT_MIN);
    QTest::addRow("beyond 16 bits") << 40000.0 << std::optional<qint32>(40000);
    QTest::addRow("nan") << std::numeric_limits<double>::quiet_NaN() << std::optional<qint32>();
}

void TestConversions::int32ConversionRoundsThenRangeChecks()
{
    QFETCH(double, value);
    QFETCH(std::optional<qint32>, expected);
    QCOMPARE(toInt32(value), expected);
}

// Locales whose long time format puts the zone in each of the places it can stand.
static void addLocaleRows()
{
    QTest::addColumn<QLocale>("locale");
    // The system locale comes first, so the runner's own locale is checked along with the fixed
    // ones.
    QTest::addRow("system") << QLocale::system();
    QTest::addRow("zone after a blank") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::addRow("zone first") << QLocale(QLocale::Chinese, QLocale::HongKong);
    QTest::addRow("zone after a comma") << QLocale(QLocale::Belarusian, QLocale::Belarus);
    QTest::addRow("zone in brackets") << QLocale(QLocale::Catalan, QLocale::Spain);
    QTest::addRow("quoted text before the time")
        << QLocale(QLocale::NorwegianNynorsk, QLocale::Norway);
    QTest::addRow("quoted text between the fields") << QLocale(QLocale::French, QLocale::Canada);
}

void TestConversions::timeTextHasNoZoneAndReadsBack_data()
{
    addLocaleRows();
}

void TestConversions::timeTextHasNoZoneAndReadsBack()
{
    QFETCH(QLocale, locale);
    // The hour 13 is past noon, so a 12-hour format reads back as 13 only if its morning/afternoon
    // marker survives the removal of the zone.
    const QTime time(13, 4, 5);
    const QString text = longTimeText(time, locale);

    // The abbreviation comes from the machine's current date and time. An empty one fails the row,
    // because with nothing to look for, the absence check below would prove nothing.
    const QString zone = QDateTime::currentDateTime().timeZoneAbbreviation();
    QVERIFY2(!zone.isEmpty() && !text.contains(zone), qPrintable(text));
    QCOMPARE(text, text.trimmed());
    // Dropping the zone must not leave empty brackets, a trailing comma or outside blanks, for any
    // of the zone positions that addLocaleRows covers.
    QVERIFY2(
        !text.contains(u"()") && !text.contains(u"[]") && !text.endsWith(u','), qPrintable(text));
    QCOMPARE(locale.toTime(text, longTimeFormat(locale)), time);
}

void TestConversions::dateTextReadsBack_data()
{
    addLocaleRows();
}

void TestConversions::dateTextReadsBack()
{
    QFETCH(QLocale, locale);
    // A day above 12 shows a day and month swapped; a year of the 1900s survives two-digit years.
    const QDate date(1987, 11, 23);
    const QString text = shortDateText(date, locale);
    // The text is parsed with the same locale's short date format and must give back the exact
    // date.
    QCOMPARE(locale.toDate(text, shortDateFormat(locale)), date);
}

// Pixels are twips times dpi divided by 1440, rounded to the nearest: 7 twips at 96 dpi is 0.467,
// giving 0, and 8 twips is 0.533, giving 1. A dpi of zero or NaN counts as 96, a result too large
// for an int clamps to INT_MAX, and NaN twips give 0.
void TestConversions::twipsToPixelsRoundsToNearest_data()
{
    QTest::addColumn<double>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");

    QTest::addRow("one inch at 96 dpi") << 1440.0 << 96.0 << 96;
    QTest::addRow("one inch at 120 dpi") << 1440.0 << 120.0 << 120;
    QTest::addRow("15 twips make a pixel at 96 dpi") << 15.0 << 96.0 << 1;
    QTest::addRow("under half a pixel") << 7.0 << 96.0 << 0;
    QTest::addRow("over half a pixel") << 8.0 << 96.0 << 1;
    QTest::addRow("negative") << -1440.0 << 96.0 << -96;
    QTest::addRow("zero dpi counts as 96") << 1440.0 << 0.0 << 96;
    QTest::addRow("nan dpi counts as 96")
        << 1440.0 << std::numeric_limits<double>::quiet_NaN() << 96;
    QTest::addRow("huge clamps") << 1e300 << 96.0 << INT_MAX;
    QTest::addRow("nan twips") << std::numeric_limits<double>::quiet_NaN() << 96.0 << 0;
}

void TestConversions::twipsToPixelsRoundsToNearest()
{
    QFETCH(double, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(twipsToPixels(twips, dpi), pixels);
}

void TestConversions::pixelsSurviveTheRoundTripThroughTwips()
{
    // 157.5 is not a whole dpi, so it checks that going from pixels to twips and back is exact
    // even when a pixel is not a whole number of twips.
    for (const double dpi : { 72.0, 96.0, 120.0, 144.0, 157.5 }) {
        for (int pixels = -300; pixels <= 300; ++pixels)
            QCOMPARE(twipsToPixels(pixelsToTwips(pixels, dpi), dpi), pixels);
    }
    // 1440 / 96 = 15 twips for one pixel, so at this dpi the twips value is whole and can be
    // compared exactly.
    QCOMPARE(pixelsToTwips(1, 96.0), 15.0);
}

void TestConversions::widgetOverloadUsesTheWidgetsDpi()
{
    // 1000 twips is not a whole number of pixels at 96 dpi, so a wrong DPI shows in the result.
    const QWidget widget;
    // The widget overloads are expected to use the mean of the horizontal and vertical logical
    // dpi; a null widget falls back to the primary screen's dpi.
    const double dpi = (widget.logicalDpiX() + widget.logicalDpiY()) / 2.0;
    QCOMPARE(twipsToPixels(1000.0, &widget), twipsToPixels(1000.0, dpi));
    QCOMPARE(pixelsToTwips(10, &widget), pixelsToTwips(10, dpi));
    QCOMPARE(twipsToPixels(1000.0, nullptr), twipsToPixels(1000.0, primaryScreenLogicalDpi()));
    QVERIFY(primaryScreenLogicalDpi() > 0);
}

QTEST_MAIN(TestConversions)
#include "tst_conversions.moc"
