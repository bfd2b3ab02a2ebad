#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace quillet {

// Number conversions with the exact semantics the program's logic was written
// against. Decimal numbers always use "." as the decimal point, whatever the locale: the settings
// files and the size boxes are meant to read the same on every machine.
//
// Both readers accept: optional sign, digits, optional "." and digits (at least one digit in all),
// optional exponent "E"/"e" with optional sign, taken only when digits follow it. Out-of-range
// magnitudes give +-infinity (too large) or +-0 (too small) rather than failing; callers
// range-check.

// Blanks (space, tab, line feed) are ignored wherever they stand; the longest leading number counts
// and the rest is ignored; text with no number in front reads as 0.
double readLenientNumber(QStringView text);

// The whole text, blanks (space, tab, CR, LF) around it trimmed, must be a number; blanks inside
// are not allowed. Empty text is no number.
std::optional<double> readStrictNumber(QStringView text);

// Rounds to the nearest whole number, a half going to the even neighbour (8.5 -> 8, 9.5 -> 10).
// Infinities and NaN come back unchanged.
double roundHalfEven(double value);

// Round half to even, then nothing when the result does not fit (NaN never fits).
std::optional<qint16> toInt16(double value);
std::optional<qint32> toInt32(double value);

} // namespace quillet
