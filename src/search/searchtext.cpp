/*
 * Lower-cases text one unit at a time and finds a string from a 1-based position. Ignoring case is
 * done by comparing lower-cased copies.
 */
#include "searchtext.h"

namespace quillet {

QString lowerCaseEachUnit(QStringView text)
{
    QString lower(text.size(), Qt::Uninitialized);
    QChar* out = lower.data();
    for (const QChar unit : text)
        *out++ = unit.toLower();
    return lower;
}

qint32 findFrom(QStringView in, QStringView what, qint32 start)
{
    if (what.isEmpty())
        return 0;
    // A start of 1 or less searches from 0. A start of 5 searches from 0-based 4.
    const qsizetype from = std::max<qint32>(start, 1) - 1;
    // A start past the end returns 0 without searching.
    if (from >= in.size())
        return 0;
    const qsizetype at = in.indexOf(what, from, Qt::CaseSensitive);
    // A match at 0-based 0 is reported as 1.
    return at < 0 ? 0 : static_cast<qint32>(at + 1);
}

qint32 findFrom(QStringView in, QStringView what, qint32 start, CaseMatching matching)
{
    if (matching == CaseMatching::MatchCase)
        return findFrom(in, what, start);
    return findFrom(lowerCaseEachUnit(in), lowerCaseEachUnit(what), start);
}

} // namespace quillet
