#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QtGlobal>

#include <optional>

class QWidget;

namespace quillet {

// Number, time and size conversions with the exact semantics the program's logic was written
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

// The locale's long time format with its time-zone part removed: the status bar and the Time/Date
// command show a wall-clock time, and a zone name there would only be noise.
QString longTimeFormat(const QLocale& locale = QLocale::system());
QString longTimeText(const QTime& time);
QString longTimeText(const QTime& time, const QLocale& locale);

QString shortDateFormat(const QLocale& locale = QLocale::system());
QString shortDateText(const QDate& date);
QString shortDateText(const QDate& date, const QLocale& locale);

// Twips are 1/1440 inch. A DPI that is not a positive finite number counts as 96, so that a
// headless or misconfigured screen still gives sane sizes. Pixels are rounded to the nearest and
// clamped to the int range.
int twipsToPixels(double twips, double logicalDpi);
double pixelsToTwips(int pixels, double logicalDpi);

// From the widget's screen (the mean of its two logical DPIs); a null widget uses the primary
// screen.
int twipsToPixels(double twips, const QWidget* widget);
double pixelsToTwips(int pixels, const QWidget* widget);

// From the primary screen's logical DPI, or 96 where there is no screen.
int twipsToPixels(double twips);
double pixelsToTwips(int pixels);
double primaryScreenLogicalDpi();

} // namespace quillet
