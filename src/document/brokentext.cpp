// A text whose file, read on demand, another program shortened or rewrote while it was open.
#include "document/brokentext.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace quillet {

namespace {

// The document's ranges that come from the broken part of its file, in order.
std::vector<std::pair<qsizetype, qsizetype>> brokenRanges(const PieceText& text)
{
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    if (!text.original() || !text.original()->isBroken())
        return ranges;
    const qsizetype intact = text.original()->intactLength();
    qsizetype at = 0;
    text.forEachSpan([&](const PieceText::Span& span) {
        if (span.inOriginal && span.start + span.length > intact) {
            const qsizetype from = std::max(span.start, intact);
            ranges.emplace_back(at + from - span.start, span.start + span.length - from);
        }
        at += span.length;
    });
    return ranges;
}

} // namespace

bool holdsBrokenText(const PieceText& text)
{
    return !brokenRanges(text).empty();
}

PieceText intactPart(const PieceText& text)
{
    PieceText intact = text;
    const auto ranges = brokenRanges(text);
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range)
        intact.replace(range->first, range->second, {});
    return intact;
}

} // namespace quillet
