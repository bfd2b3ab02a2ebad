#include "platform/forms/numbers.h"

#include <charconv>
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

} // namespace quillet
