#include "platform/forms/conversions.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace quillet {

namespace {

enum class InnerBlanks { Ignored, NotAllowed };

bool isLenientBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isTrimmedBlank(QChar c)
{
    return isLenientBlank(c) || c == u'\r';
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

struct ScannedNumber
{
    std::string ascii; // sign, digits, point and exponent without blanks, as from_chars reads them
    qsizetype end = 0; // just past the number's last character
    bool negative = false;
    // Roughly the power of ten of the leading significant digit: enough to tell an overflow from an
    // underflow when the exact value is out of a double's range.
    long long magnitude = 0;
    bool allZero = true;
};

// Scans the number at the start of `text`, or nothing when the text does not start with one.
std::optional<ScannedNumber> scanNumber(QStringView text, InnerBlanks blanks)
{
    ScannedNumber number;
    std::string& out = number.ascii;
    qsizetype pos = 0;
    const auto peek = [&]() -> char16_t {
        if (blanks == InnerBlanks::Ignored) {
            while (pos < text.size() && isLenientBlank(text[pos]))
                ++pos;
        }
        return pos < text.size() ? text[pos].unicode() : u'\0';
    };

    char16_t c = peek();
    if (c == u'+' || c == u'-') {
        number.negative = c == u'-';
        if (number.negative)
            out += '-';
        ++pos;
    }

    qsizetype digits = 0;
    qsizetype significantIntegerDigits = 0;
    qsizetype leadingFractionZeros = 0;
    while (isAsciiDigit(c = peek())) {
        out += static_cast<char>(c);
        ++pos;
        ++digits;
        if (c != u'0' || !number.allZero) {
            number.allZero = false;
            ++significantIntegerDigits;
        }
    }
    if (c == u'.') {
        out += '.';
        ++pos;
        while (isAsciiDigit(c = peek())) {
            out += static_cast<char>(c);
            ++pos;
            ++digits;
            if (number.allZero) {
                if (c == u'0')
                    ++leadingFractionZeros;
                else
                    number.allZero = false;
            }
        }
    }
    if (digits == 0)
        return std::nullopt;
    number.magnitude
        = significantIntegerDigits > 0 ? significantIntegerDigits - 1 : -(leadingFractionZeros + 1);
    number.end = pos;

    // An "E" with no digits after it is not part of the number: "2E" reads as 2.
    if (c == u'e' || c == u'E') {
        const std::size_t mantissaLength = out.size();
        out += 'e';
        ++pos;
        c = peek();
        bool negativeExponent = false;
        if (c == u'+' || c == u'-') {
            negativeExponent = c == u'-';
            out += static_cast<char>(c);
            ++pos;
        }
        // Saturated: a billion is far past any double's range either way.
        constexpr long long exponentCap = 1'000'000'000;
        long long exponent = 0;
        bool anyDigit = false;
        while (isAsciiDigit(c = peek())) {
            out += static_cast<char>(c);
            ++pos;
            anyDigit = true;
            exponent = std::min(exponentCap, exponent * 10 + (c - u'0'));
        }
        if (anyDigit) {
            number.magnitude += negativeExponent ? -exponent : exponent;
            number.end = pos;
        } else {
            out.resize(mantissaLength);
        }
    }
    return number;
}

double valueOf(const ScannedNumber& number)
{
    double value = 0;
    const char* begin = number.ascii.data();
    const char* end = begin + number.ascii.size();
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        if (number.allZero || number.magnitude < 0)
            value = 0.0;
        else
            value = std::numeric_limits<double>::infinity();
        if (number.negative)
            value = -value;
    }
    return value;
}

template <typename Int> std::optional<Int> toInteger(double value)
{
    if (std::isnan(value))
        return std::nullopt;
    const double rounded = roundHalfEven(value);
    if (rounded < static_cast<double>(std::numeric_limits<Int>::min())
        || rounded > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(rounded);
}

double usableDpi(double logicalDpi)
{
    return std::isfinite(logicalDpi) && logicalDpi > 0 ? logicalDpi : 96.0;
}

double widgetDpi(const QWidget* widget)
{
    if (!widget)
        return primaryScreenLogicalDpi();
    return (widget->logicalDpiX() + widget->logicalDpiY()) / 2.0;
}

} // namespace

double readLenientNumber(QStringView text)
{
    const auto number = scanNumber(text, InnerBlanks::Ignored);
    return number ? valueOf(*number) : 0.0;
}

std::optional<double> readStrictNumber(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isTrimmedBlank(text[first]))
        ++first;
    while (last > first && isTrimmedBlank(text[last - 1]))
        --last;
    const QStringView trimmed = text.sliced(first, last - first);
    const auto number = scanNumber(trimmed, InnerBlanks::NotAllowed);
    if (!number || number->end != trimmed.size())
        return std::nullopt;
    return valueOf(*number);
}

double roundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    // value - trunc(value) is exact, so a tie is recognised exactly.
    if (std::fabs(value - std::trunc(value)) == 0.5)
        return 2.0 * std::round(value / 2.0);
    return std::round(value);
}

std::optional<qint16> toInt16(double value)
{
    return toInteger<qint16>(value);
}

std::optional<qint32> toInt32(double value)
{
    return toInteger<qint32>(value);
}

QString longTimeFormat(const QLocale& locale)
{
    // The zone with what only belongs to it: its brackets, a comma before it ("HH:mm:ss, t") and
    // the blanks around it, so that "h:mm:ss AP t" becomes "h:mm:ss AP" and "t HH:mm:ss"
    // "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral(R"(\s*,?\s*[(\[]?t+[)\]]?\s*)"));
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    qsizetype pos = 0;
    while (pos < format.size()) {
        if (format[pos] == u'\'') {
            // Quoted literal text ("'kl'.") may hold a "t" of its own and stays as it is.
            const qsizetype close = format.indexOf(u'\'', pos + 1);
            const qsizetype end = close < 0 ? format.size() : close + 1;
            result += format.sliced(pos, end - pos);
            pos = end;
        } else {
            qsizetype end = format.indexOf(u'\'', pos);
            if (end < 0)
                end = format.size();
            result += format.sliced(pos, end - pos).replace(zone, QStringLiteral(" "));
            pos = end;
        }
    }
    return result.trimmed();
}

QString longTimeText(const QTime& time)
{
    return longTimeText(time, QLocale::system());
}

QString longTimeText(const QTime& time, const QLocale& locale)
{
    return locale.toString(time, longTimeFormat(locale));
}

QString shortDateFormat(const QLocale& locale)
{
    return locale.dateFormat(QLocale::ShortFormat);
}

QString shortDateText(const QDate& date)
{
    return shortDateText(date, QLocale::system());
}

QString shortDateText(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, shortDateFormat(locale));
}

int twipsToPixels(double twips, double logicalDpi)
{
    const double pixels = std::round(twips * usableDpi(logicalDpi) / 1440.0);
    if (std::isnan(pixels))
        return 0;
    return static_cast<int>(
        std::clamp(pixels, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

double pixelsToTwips(int pixels, double logicalDpi)
{
    return pixels * 1440.0 / usableDpi(logicalDpi);
}

int twipsToPixels(double twips, const QWidget* widget)
{
    return twipsToPixels(twips, widgetDpi(widget));
}

double pixelsToTwips(int pixels, const QWidget* widget)
{
    return pixelsToTwips(pixels, widgetDpi(widget));
}

int twipsToPixels(double twips)
{
    return twipsToPixels(twips, primaryScreenLogicalDpi());
}

double pixelsToTwips(int pixels)
{
    return pixelsToTwips(pixels, primaryScreenLogicalDpi());
}

double primaryScreenLogicalDpi()
{
    // Without an application object there is no screen list to ask.
    if (!qGuiApp)
        return 96.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

} // namespace quillet
