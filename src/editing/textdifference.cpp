#include "textdifference.h"

#include <algorithm>
#include <vector>

namespace quillet {

namespace {

// Equal blocks are compared in bulk; only the block holding the first (or last) difference is
// read character by character.
constexpr qsizetype BlockSize = 4096;

qsizetype sameLeading(QStringView a, QStringView b)
{
    const qsizetype count = std::min(a.size(), b.size());
    if (a.data() == b.data())
        return count;
    qsizetype done = 0;
    while (done < count) {
        const qsizetype block = std::min(BlockSize, count - done);
        if (a.mid(done, block) != b.mid(done, block))
            break;
        done += block;
    }
    while (done < count && a[done] == b[done])
        ++done;
    return done;
}

qsizetype sameTrailing(QStringView a, QStringView b)
{
    const qsizetype count = std::min(a.size(), b.size());
    a = a.last(count);
    b = b.last(count);
    if (a.data() == b.data())
        return count;
    qsizetype done = 0;
    while (done < count) {
        const qsizetype block = std::min(BlockSize, count - done);
        if (a.mid(count - done - block, block) != b.mid(count - done - block, block))
            break;
        done += block;
    }
    while (done < count && a[count - 1 - done] == b[count - 1 - done])
        ++done;
    return done;
}

std::vector<QStringView> runsOf(const PieceText& text, qsizetype position, qsizetype count)
{
    std::vector<QStringView> runs;
    text.forEachRun(position, count, [&](QStringView run) { runs.push_back(run); });
    return runs;
}

// Calls visit(a, b) for the aligned pieces of a[aStart, aStart + count) and b[bStart, ...), in
// order; visit returns false to stop.
template <typename Visit>
void forEachAlignedRun(const PieceText& a, qsizetype aStart, const PieceText& b, qsizetype bStart,
    qsizetype count, Visit&& visit)
{
    const std::vector<QStringView> aRuns = runsOf(a, aStart, count);
    const std::vector<QStringView> bRuns = runsOf(b, bStart, count);
    std::size_t i = 0;
    std::size_t j = 0;
    qsizetype aOffset = 0;
    qsizetype bOffset = 0;
    while (i < aRuns.size() && j < bRuns.size()) {
        const QStringView aRest = aRuns[i].mid(aOffset);
        const QStringView bRest = bRuns[j].mid(bOffset);
        const qsizetype step = std::min(aRest.size(), bRest.size());
        if (!visit(aRest.first(step), bRest.first(step)))
            return;
        aOffset += step;
        bOffset += step;
        if (aOffset == aRuns[i].size()) {
            ++i;
            aOffset = 0;
        }
        if (bOffset == bRuns[j].size()) {
            ++j;
            bOffset = 0;
        }
    }
}

qsizetype commonPrefix(const PieceText& a, const PieceText& b)
{
    qsizetype matched = 0;
    forEachAlignedRun(
        a, 0, b, 0, std::min(a.length(), b.length()), [&](QStringView x, QStringView y) {
            const qsizetype same = sameLeading(x, y);
            matched += same;
            return same == x.size();
        });
    return matched;
}

// The common suffix of at most `limit` characters, read backwards in growing windows so that a
// difference near the end costs little.
qsizetype commonSuffix(const PieceText& a, const PieceText& b, qsizetype limit)
{
    qsizetype matched = 0;
    qsizetype window = BlockSize;
    while (matched < limit) {
        const qsizetype count = std::min(window, limit - matched);
        // The last difference in the window: every aligned run after it is equal.
        qsizetype equalTail = 0;
        bool differs = false;
        forEachAlignedRun(a, a.length() - matched - count, b, b.length() - matched - count, count,
            [&](QStringView x, QStringView y) {
                const qsizetype same = sameTrailing(x, y);
                if (same < x.size()) {
                    differs = true;
                    equalTail = same;
                } else {
                    equalTail += same;
                }
                return true;
            });
        if (differs)
            return matched + equalTail;
        matched += count;
        window = std::min<qsizetype>(window * 2, qsizetype(1) << 20);
    }
    return matched;
}

} // namespace

TextDifference findDifference(const PieceText& from, const PieceText& to)
{
    TextDifference difference;
    difference.prefix = commonPrefix(from, to);
    difference.suffix
        = commonSuffix(from, to, std::min(from.length(), to.length()) - difference.prefix);
    return difference;
}

} // namespace quillet
