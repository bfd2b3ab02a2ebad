#include "platform/textview/linecuts.h"

#include "platform/text/piecetext.h"

#include <QTextBoundaryFinder>

namespace quillet {

namespace {

// Context a grapheme boundary needs after the position judged: a cluster's marks and joiners.
constexpr qsizetype ClusterReach = 64;

bool isRegionalIndicatorHalf(QChar c)
{
    // U+1F1E6..U+1F1FF, as UTF-16.
    return c.unicode() == 0xD83C || (c.unicode() >= 0xDDE6 && c.unicode() <= 0xDDFF);
}

// The first cluster boundary at or after `wanted`, judged from `from`, a boundary; `to` where
// there is none before it.
qsizetype clusterBoundaryAtOrAfter(
    const PieceText& text, qsizetype lineStart, qsizetype from, qsizetype wanted, qsizetype to)
{
    // Regional indicators pair up counting from the start of their run, the only rule that looks
    // far back; everything else is decided by a few characters around the position.
    qsizetype windowStart = std::max(from, wanted - ClusterReach);
    while (windowStart > from && isRegionalIndicatorHalf(text.at(lineStart + windowStart - 1)))
        windowStart = std::max(from, windowStart - ClusterReach);
    // A window never starts or ends between the halves of a character.
    if (windowStart > from && text.at(lineStart + windowStart).isLowSurrogate())
        --windowStart;
    qsizetype windowEnd = std::min(to, wanted + ClusterReach);
    if (windowEnd < to && text.at(lineStart + windowEnd).isLowSurrogate())
        ++windowEnd;
    const QString window = text.mid(lineStart + windowStart, windowEnd - windowStart);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, window);
    clusters.setPosition(wanted - windowStart);
    if (clusters.isAtBoundary())
        return wanted;
    const qsizetype next = clusters.toNextBoundary();
    if (next < 0 || windowStart + next >= windowEnd)
        return to;
    return windowStart + next;
}

// The strong direction of a character, or Auto for one without.
Qt::LayoutDirection strongDirection(QChar c)
{
    switch (c.direction()) {
    case QChar::DirL:
        return Qt::LeftToRight;
    case QChar::DirR:
    case QChar::DirAL:
        return Qt::RightToLeft;
    default:
        return Qt::LayoutDirectionAuto;
    }
}

// Right after the nearest tab to `wanted` within reach, else the nearest blank, else the nearest
// place at all, where the text on both sides runs in the line's own direction: a cut inside a run
// of the other direction would show its two parts in the wrong order.
qsizetype preferredCut(const PieceText& text, qsizetype lineStart, Qt::LayoutDirection direction,
    qsizetype low, qsizetype wanted, qsizetype high)
{
    const qsizetype from = std::max(low, wanted - LineCuts::Reach);
    const qsizetype to = std::min(high, wanted + LineCuts::Reach);
    const QString around = text.mid(lineStart + from, to - from);
    const auto size = around.size();
    // The strong direction last seen before each place, and first seen after it.
    std::vector<Qt::LayoutDirection> before(std::size_t(size) + 1, Qt::LayoutDirectionAuto);
    std::vector<Qt::LayoutDirection> after(std::size_t(size) + 1, Qt::LayoutDirectionAuto);
    for (qsizetype i = 0; i < size; ++i) {
        const Qt::LayoutDirection strong = strongDirection(around[i]);
        before[std::size_t(i) + 1]
            = strong == Qt::LayoutDirectionAuto ? before[std::size_t(i)] : strong;
    }
    for (qsizetype i = size - 1; i >= 0; --i) {
        const Qt::LayoutDirection strong = strongDirection(around[i]);
        after[std::size_t(i)]
            = strong == Qt::LayoutDirectionAuto ? after[std::size_t(i) + 1] : strong;
    }
    auto inLineDirection = [&](qsizetype place) {
        const Qt::LayoutDirection left = before[std::size_t(place)];
        const Qt::LayoutDirection right = after[std::size_t(place)];
        return (left == Qt::LayoutDirectionAuto || left == direction)
            && (right == Qt::LayoutDirectionAuto || right == direction);
    };
    qsizetype bestTab = -1;
    qsizetype bestBlank = -1;
    qsizetype bestAny = -1;
    auto nearer = [&](qsizetype candidate, qsizetype best) {
        return best < 0 || std::abs(candidate - wanted) < std::abs(best - wanted);
    };
    for (qsizetype i = 0; i < size; ++i) {
        const qsizetype place = from + i + 1;
        if (place <= low || place >= high || !inLineDirection(i + 1))
            continue;
        if (around[i] == u'\t' && nearer(place, bestTab))
            bestTab = place;
        else if (around[i] == u' ' && nearer(place, bestBlank))
            bestBlank = place;
        else if (nearer(place, bestAny))
            bestAny = place;
    }
    if (bestTab >= 0)
        return bestTab;
    if (bestBlank >= 0)
        return bestBlank;
    if (bestAny >= 0)
        return bestAny;
    return wanted;
}

} // namespace

std::vector<qsizetype> LineCuts::within(const PieceText& text, qsizetype lineStart,
    Qt::LayoutDirection direction, qsizetype from, qsizetype to)
{
    std::vector<qsizetype> starts { from };
    // The last piece takes what is left when that is less than a piece and a half.
    while (to - starts.back() > PieceLength + PieceLength / 2) {
        const qsizetype previous = starts.back();
        // Pieces stay between half and one and a half of their length, wherever the blank is.
        const qsizetype low = previous + PieceLength / 2;
        const qsizetype wanted = previous + PieceLength;
        const qsizetype cut = clusterBoundaryAtOrAfter(text, lineStart, previous,
            preferredCut(text, lineStart, direction, low, wanted, to), to);
        if (cut >= to)
            break;
        starts.push_back(cut);
    }
    return starts;
}

std::vector<qsizetype> LineCuts::of(
    const PieceText& text, qsizetype lineStart, Qt::LayoutDirection direction, qsizetype length)
{
    std::vector<qsizetype> starts;
    if (length > LongLine)
        starts = within(text, lineStart, direction, 0, length);
    else
        starts.push_back(0);
    starts.push_back(length);
    return starts;
}

} // namespace quillet
