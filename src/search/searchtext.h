#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace quillet {

enum class CaseMatching { IgnoreCase, MatchCase };

// The longest document the search commands work on, a line break counting two.
inline constexpr qsizetype MaxSearchableLength = 65535;

// Lower-cases one UTF-16 unit at a time, so that every position in the result is the position of
// the same character in the original (a whole-string lower-casing may change the length).
QString lowerCaseEachUnit(QStringView text);

// The 1-based position of the first occurrence of `what` in `in` that begins at or after the
// 1-based `start`, or 0. An empty `what` is found nowhere, so no caller can loop on it.
qint32 findFrom(QStringView in, QStringView what, qint32 start);

// The same, comparing as `matching` says: ignoring case compares the two lower-cased unit by unit.
qint32 findFrom(QStringView in, QStringView what, qint32 start, CaseMatching matching);

} // namespace quillet
