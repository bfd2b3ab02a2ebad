/*
 * Finds how many characters two piece texts share at their start and at their end, so an edit can
 * replace only the middle. Both walks go through forEachAlignedRun, which passes counts of runs
 * taken as equal to one callback and pairs of views to read to the other; the suffix search is
 * limited to what the prefix left of the shorter text, so the two never overlap.
 */
#include "textdifference.h"

#include <algorithm>

namespace quillet {

namespace {

// Equal blocks are compared in bulk; only the block holding the first (or last) difference is
// read character by character.
constexpr qsizetype BlockSize = 4096;

// Views at the same address match up to the shorter length without being read. Example: sizes
// 10000 and 9000 first differing at 5000: block 0–4096 matches, block 4096–8192 differs, and the
// character loop stops at 5000.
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

// Both views are first cut to their last `count` characters so that their ends line up; blocks
// then go backwards from there.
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

qsizetype commonPrefix(const PieceText& a, const PieceText& b)
{
    qsizetype matched = 0;
    a.forEachAlignedRun(
        0, b, 0, std::min(a.length(), b.length()),
        [&](qsizetype same) {
            matched += same;
            return true;
        },
        [&](QStringView x, QStringView y) {
            const qsizetype same = sameLeading(x, y);
            matched += same;
            // Returning false stops the walk at the first run that is not equal to its end.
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
        a.forEachAlignedRun(
            a.length() - matched - count, b, b.length() - matched - count, count,
            [&](qsizetype same) {
                equalTail += same;
                return true;
            },
            [&](QStringView x, QStringView y) {
                const qsizetype same = sameTrailing(x, y);
                if (same < x.size()) {
                    differs = true;
                    // A differing run restarts the tail count, so after the walk `equalTail`
                    // counts only what follows the last difference in the window.
                    equalTail = same;
                } else {
                    equalTail += same;
                }
                return true;
            });
        if (differs)
            return matched + equalTail;
        matched += count;
        // Windows grow 4096, 8192 and so on up to 1 << 20 characters; with a limit of 10000 the
        // second window is cut to 5904.
        window = std::min<qsizetype>(window * 2, qsizetype(1) << 20);
    }
    return matched;
}

} // namespace

TextDifference findDifference(const PieceText& from, const PieceText& to)
{
    TextDifference difference;
    difference.prefix = commonPrefix(from, to);
    // Example: from "abc" to "abbc": prefix 2, limit min(3, 4) − 2 = 1, suffix 1, so one character
    // was inserted.
    difference.suffix
        = commonSuffix(from, to, std::min(from.length(), to.length()) - difference.prefix);
    return difference;
}

} // namespace quillet
