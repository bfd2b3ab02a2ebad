/*
 * Keeps the lines of a CR LF text in a treap held in a vector and linked by index, whose nodes
 * carry subtree totals of length, line count and longest line, so lookups descend by offset or by
 * line count. Unedited lines of the original bytes go in as runs, whose inner line starts come
 * from ByteText groups read on demand and cached in four rotating slots. appendLines() turns a
 * range of the text into items and build() makes a subtree of them. replace() splits out the lines
 * an edit can reach, frees them, rebuilds them from the new text and merges the three parts back.
 * Removed nodes and runs go to free lists for reuse.
 */
#include "platform/textview/lineindex.h"

#include "platform/text/bytetext.h"
#include "platform/text/piecetext.h"

#include <algorithm>

namespace quillet {

LineIndex::LineIndex()
{
    // An empty text is one empty line of length 0, so the tree is never empty and lineCount() is
    // at least 1.
    m_root = newNode({ 0, -1 });
}

LineIndex::LineIndex(const PieceText& text)
    : m_original(text.original())
{
    std::vector<Item> items;
    // Room for lines of typical length at once, rather than growing through copies; a file's
    // text held as its bytes takes a run a chunk.
    if (!m_original)
        items.reserve(std::size_t(text.length() / 48 + 1));
    appendLines(text, 0, text.length(), true, items);
    m_nodes.reserve(items.size());
    // build() needs at least one item; the open last line always supplies it.
    m_root = build(items);
}

void LineIndex::appendLines(
    const PieceText& text, qsizetype from, qsizetype to, bool lastIsOpen, std::vector<Item>& items)
{
    qsizetype pending = 0; // the units of the line read so far
    // Whether the last unit read, possibly in an earlier span, was a CR, so a CR ending one span
    // and an LF starting the next still make a break.
    bool afterCarriageReturn = false;
    const auto endLine = [&](qsizetype length) {
        items.push_back({ length, -1 });
        pending = 0;
    };
    const auto readAdded = [&](QStringView run) {
        // Line feeds found by the vectorised search; a break is one with a CR before it, which
        // may end the run before.
        qsizetype start = 0;
        for (qsizetype feed = run.indexOf(u'\n'); feed >= 0; feed = run.indexOf(u'\n', start)) {
            const bool crBefore = feed > 0 ? run[feed - 1] == u'\r' : afterCarriageReturn;
            // The LF is counted in the line whether or not it breaks it: after a lone LF, pending
            // keeps growing.
            pending += feed + 1 - start;
            start = feed + 1;
            if (crBefore)
                endLine(pending);
        }
        // Units after the last LF carry over to the next span.
        pending += run.size() - start;
        if (!run.isEmpty())
            afterCarriageReturn = run.back() == u'\r';
    };
    // [start, end) of the original: its own breaks are the CR LF pairs inside, found by its
    // index without reading what lies between them.
    const auto readOriginal = [&](qint64 start, qint64 end) {
        const ByteText& original = *m_original;
        // A break split across two spans, which the original's index does not record as one.
        if (afterCarriageReturn && original.mid(start, 1) == QLatin1String("\n")) {
            endLine(pending + 1);
            ++start;
        }
        // Cleared before the early return: when this span was just that LF, the next span does not
        // follow a CR.
        afterCarriageReturn = false;
        if (start == end)
            return;
        // The breaks wholly inside: from the one that ends the line of `start` (the next one
        // when `start` is on its LF) to the one before the line of `end`.
        qint64 first = original.lineOf(start);
        qint64 firstEnd = original.lineStart(first + 1);
        // Example: a break at 2 and 3 gives firstEnd 4; with start 3 its CR lies outside the span,
        // so that LF is a lone character here and the next break is taken; the last line has no
        // next one to move to.
        if (first + 1 < original.lineCount() && firstEnd - 2 < start)
            firstEnd = original.lineStart(++first + 1);
        const qint64 last = original.lineOf(end);
        if (first < last) {
            // The current line ends at the first break wholly inside, with what was pending from
            // earlier spans.
            endLine(pending + firstEnd - start);
            // Lines between come in as runs; what follows the last break inside starts an
            // unfinished line.
            pending = end - appendRuns(first + 1, last, firstEnd, items);
        } else {
            // No break wholly inside: the whole span belongs to the current line.
            pending += end - start;
        }
        // An original CR at the span's end may pair with an LF at the start of the next span.
        afterCarriageReturn = original.mid(end - 1, 1) == QLatin1String("\r");
    };

    qsizetype at = 0;
    // Spans come in text order; `at` is where each starts, and only its part inside [from, to) is
    // read, as an offset into the original or a slice of the added text.
    text.forEachSpan([&](const PieceText::Span& span) {
        const qsizetype spanStart = at;
        at += span.length;
        const qsizetype begin = std::max(from, spanStart);
        const qsizetype end = std::min(to, at);
        if (begin >= end)
            return;
        if (span.inOriginal)
            readOriginal(span.start + begin - spanStart, span.start + end - spanStart);
        else
            readAdded(span.added.sliced(begin - spanStart, end - begin));
    });
    if (lastIsOpen)
        endLine(pending);
    // Without an open last line the range must end right after a break, or units would be left
    // over.
    Q_ASSERT(pending == 0);
}

qint64 LineIndex::appendRuns(qint64 first, qint64 end, qint64 start, std::vector<Item>& items)
{
    const ByteText& original = *m_original;
    // Each pass takes the lines of one group at most, so a run's breaks lie in one chunk and
    // measure() and cutRun() read one group.
    while (first < end) {
        const ByteText::LineGroup group = original.lineGroupOf(first);
        const qint64 groupEnd = group.firstLine + group.lines;
        Run run { first, start, std::min(end, groupEnd) - first, group.longest,
            group.longestLine - first };
        // A run reaching the group's end ends where the group ends; else at the start of line
        // `end`.
        const qint64 runEnd = end >= groupEnd ? group.end : originalLineStart(end);
        // The group's longest line describes the run only when the run is the whole group; a run
        // starting late or ending early is measured again.
        if (first != group.firstLine || end < groupEnd)
            measure(run);
        items.push_back({ runEnd - start, newRun(run) });
        first += run.lines;
        start = runEnd;
    }
    return start;
}

const LineIndex::GroupStarts& LineIndex::groupStartsOf(qint64 line) const
{
    // A cached group matches when the line is one of its lines; starts holds one more entry than
    // the group has lines.
    for (const GroupStarts& known : m_groupStarts) {
        if (known.firstLine >= 0 && line >= known.firstLine
            && line < known.firstLine + qint64(known.starts.size()) - 1)
            return known;
    }
    // On a miss the next slot in rotation is overwritten, so a returned reference holds only until
    // later misses come round to its slot; each caller here uses it before calling again.
    GroupStarts& made = m_groupStarts[m_nextGroupSlot];
    m_nextGroupSlot = (m_nextGroupSlot + 1) % m_groupStarts.size();
    const ByteText& original = *m_original;
    const ByteText::LineGroup group = original.lineGroupOf(line);
    made.firstLine = group.firstLine;
    made.starts.clear();
    made.starts.reserve(std::size_t(group.lines + 1));
    made.starts.push_back(group.start);
    if (group.lines > 1) {
        // The first line may start chunks before; the others lie in the chunk, read at once.
        const qint64 second = original.lineStart(group.firstLine + 1);
        made.starts.push_back(second);
        // Example: rest x\r\ny has its LF at feed 2, so the next line starts at second + 3.
        const QString rest = original.mid(second, group.end - second);
        for (qsizetype feed = rest.indexOf(u'\n'); feed >= 0;
             feed = rest.indexOf(u'\n', feed + 1)) {
            if (feed > 0 && rest[feed - 1] == u'\r') // else a lone LF, a character of its line
                made.starts.push_back(second + feed + 1);
        }
    } else {
        // A one-line group: the next start is the group's end.
        made.starts.push_back(group.end);
    }
    Q_ASSERT(qint64(made.starts.size()) == group.lines + 1);
    return made;
}

qint64 LineIndex::originalLineStart(qint64 line) const
{
    const GroupStarts& group = groupStartsOf(line);
    return group.starts[std::size_t(line - group.firstLine)];
}

void LineIndex::measure(Run& run) const
{
    const GroupStarts& group = groupStartsOf(run.firstLine);
    const auto first = std::size_t(run.firstLine - group.firstLine);
    // Lengths are differences of consecutive starts, so each includes its CR LF; the strict
    // comparison keeps the first of equal lengths.
    run.longest = 0;
    for (std::size_t line = first; line < first + std::size_t(run.lines); ++line) {
        if (group.starts[line + 1] - group.starts[line] > run.longest) {
            run.longest = group.starts[line + 1] - group.starts[line];
            run.longestAt = qint64(line - first);
        }
    }
}

int LineIndex::newRun(const Run& run)
{
    if (!m_freeRuns.empty()) {
        const int index = m_freeRuns.back();
        m_freeRuns.pop_back();
        m_runs[std::size_t(index)] = run;
        return index;
    }
    m_runs.push_back(run);
    return int(m_runs.size()) - 1;
}

int LineIndex::cutRun(int node, qsizetype lines)
{
    const int index = m_nodes[std::size_t(node)].run;
    // Copied by value: newRun() below may reallocate m_runs.
    const Run whole = m_runs[std::size_t(index)];
    Run head = whole;
    head.lines = lines;
    Run tail = whole;
    tail.firstLine += lines;
    tail.lines -= lines;
    tail.start = originalLineStart(tail.firstLine);
    // Relative to the tail's first line; it goes negative when the longest line is in the head,
    // and measure(tail) then replaces it.
    tail.longestAt -= lines;
    // Only the half that loses the longest line is read again.
    if (whole.longestAt < lines)
        measure(tail);
    else
        measure(head);
    m_runs[std::size_t(index)] = head;
    // Example: a run starting at 100 whose fourth line starts at 160, cut after 3 lines, leaves 60
    // units in this node and the rest of its length to the new one.
    const qsizetype headLength = tail.start - whole.start;
    const qsizetype tailLength = m_nodes[std::size_t(node)].length - headLength;
    m_nodes[std::size_t(node)].length = headLength;
    const int rest = newNode({ tailLength, newRun(tail) });
    // Below every node above the one cut, as a treap must be.
    Node& made = m_nodes[std::size_t(rest)];
    // x % p is below p, so the tail ranks below the cut node; std::max keeps the divisor from
    // being zero.
    made.priority %= std::max<std::uint32_t>(m_nodes[std::size_t(node)].priority, 1);
    return rest;
}

std::uint32_t LineIndex::nextPriority()
{
    // xorshift: balance needs priorities that look random, not good randomness.
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    return m_seed;
}

int LineIndex::newNode(Item item)
{
    // Aggregates start at zero until update(); left and right take their defaults of -1.
    const Node node { item.length, 0, 0, 0, nextPriority(), item.run };
    int index = 0;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
        m_nodes[std::size_t(index)] = node;
    } else {
        // push_back may move every node, so code that adds nodes holds indices, not references,
        // across the call.
        m_nodes.push_back(node);
        index = int(m_nodes.size()) - 1;
    }
    update(index);
    return index;
}

qsizetype LineIndex::ownLines(const Node& node) const
{
    return node.run < 0 ? 1 : m_runs[std::size_t(node.run)].lines;
}

qsizetype LineIndex::ownLongest(const Node& node) const
{
    return node.run < 0 ? node.length : m_runs[std::size_t(node.run)].longest;
}

void LineIndex::update(int node)
{
    Node& n = m_nodes[std::size_t(node)];
    // Reads the children's aggregates, so children are updated before their parent.
    n.total = n.length + totalOf(n.left) + totalOf(n.right);
    n.count = ownLines(n) + countOf(n.left) + countOf(n.right);
    n.longest = std::max({ ownLongest(n), longestOf(n.left), longestOf(n.right) });
}

int LineIndex::build(const std::vector<Item>& items)
{
    // The tree of random priorities over the items in order, made in one pass with a stack of
    // the right spine.
    std::vector<int> spine;
    // Example: priorities 5, 9, 3 in order: 9 pops 5 and takes it as its left child, 3 becomes 9's
    // right child, and 9 is the root; a higher priority sits above a lower one, as merge() also
    // keeps.
    for (const Item& item : items) {
        const int node = newNode(item);
        int last = -1;
        while (!spine.empty()
            && m_nodes[std::size_t(spine.back())].priority < m_nodes[std::size_t(node)].priority) {
            last = spine.back();
            spine.pop_back();
            // A popped node's right subtree is final, so its aggregates can be computed now.
            update(last);
        }
        m_nodes[std::size_t(node)].left = last;
        if (!spine.empty())
            m_nodes[std::size_t(spine.back())].right = node;
        spine.push_back(node);
    }
    // Nodes still on the spine are finished from the bottom up, the root last.
    while (spine.size() > 1) {
        update(spine.back());
        spine.pop_back();
    }
    // items must not be empty: the spine's front is the root.
    update(spine.front());
    return spine.front();
}

void LineIndex::split(int node, qsizetype lines, int& first, int& rest)
{
    if (node < 0) {
        first = rest = -1;
        return;
    }
    // By index throughout: cutting a run adds a node, which may move them all.
    const qsizetype leftCount = countOf(m_nodes[std::size_t(node)].left);
    const qsizetype own = ownLines(m_nodes[std::size_t(node)]);
    // All the wanted lines lie on the left: this node and its right side go to rest.
    if (leftCount >= lines) {
        int left = -1;
        split(m_nodes[std::size_t(node)].left, lines, first, left);
        m_nodes[std::size_t(node)].left = left;
        rest = node;
    } else if (leftCount + own <= lines) {
        int right = -1;
        split(m_nodes[std::size_t(node)].right, lines - leftCount - own, right, rest);
        m_nodes[std::size_t(node)].right = right;
        first = node;
    } else {
        // The cut falls inside this node's run.
        const int tail = cutRun(node, lines - leftCount);
        // The tail and the old right subtree both rank at or below this node, so their merge can
        // hang below any of its ancestors.
        rest = merge(tail, m_nodes[std::size_t(node)].right);
        m_nodes[std::size_t(node)].right = -1;
        first = node;
    }
    update(node);
}

int LineIndex::merge(int first, int rest)
{
    if (first < 0)
        return rest;
    if (rest < 0)
        return first;
    // The higher priority becomes the root; order holds because every line of `first` precedes
    // every line of `rest`.
    if (m_nodes[std::size_t(first)].priority > m_nodes[std::size_t(rest)].priority) {
        const int right = merge(m_nodes[std::size_t(first)].right, rest);
        m_nodes[std::size_t(first)].right = right;
        update(first);
        return first;
    }
    const int left = merge(first, m_nodes[std::size_t(rest)].left);
    m_nodes[std::size_t(rest)].left = left;
    update(rest);
    return rest;
}

// Node and run slots of the whole subtree go to the free lists; their contents stay until reuse
// overwrites them.
void LineIndex::release(int node)
{
    if (node < 0)
        return;
    release(m_nodes[std::size_t(node)].left);
    release(m_nodes[std::size_t(node)].right);
    if (m_nodes[std::size_t(node)].run >= 0)
        m_freeRuns.push_back(m_nodes[std::size_t(node)].run);
    m_free.push_back(node);
}

qsizetype LineIndex::longestLine() const
{
    return longestOf(m_root);
}

qsizetype LineIndex::longestLineNumber() const
{
    qsizetype line = 0;
    int node = m_root;
    while (node >= 0) {
        const Node& n = m_nodes[std::size_t(node)];
        // The left side is tried first, so the first line of the greatest length is found.
        if (longestOf(n.left) == n.longest) {
            node = n.left;
        } else if (ownLongest(n) == n.longest) {
            // A run's longest line lies longestAt lines into it.
            return line + countOf(n.left) + (n.run < 0 ? 0 : m_runs[std::size_t(n.run)].longestAt);
        } else {
            line += countOf(n.left) + ownLines(n);
            node = n.right;
        }
    }
    return 0;
}

qsizetype LineIndex::nextLineAtLeast(qsizetype from, qsizetype length) const
{
    return nextLineAtLeast(m_root, 0, std::max<qsizetype>(from, 0), length);
}

qsizetype LineIndex::nextLineAtLeast(
    int node, qsizetype firstLine, qsizetype from, qsizetype length) const
{
    // A subtree is skipped whole when none of its lines is long enough or all of them lie before
    // `from`.
    if (node < 0 || longestOf(node) < length || firstLine + countOf(node) <= from)
        return -1;
    const Node& n = m_nodes[std::size_t(node)];
    const qsizetype before = nextLineAtLeast(n.left, firstLine, from, length);
    if (before >= 0)
        return before;
    const qsizetype own = firstLine + countOf(n.left);
    if (ownLongest(n) >= length && own + ownLines(n) > from) {
        if (n.run < 0)
            return own;
        // Only a run holding a line that long is read, line by line.
        const Run& run = m_runs[std::size_t(n.run)];
        const GroupStarts& group = groupStartsOf(run.firstLine);
        const auto first = std::size_t(run.firstLine - group.firstLine);
        // Starts at `from` when it falls inside this run, else at the run's first line.
        for (qsizetype line = std::max<qsizetype>(from - own, 0); line < run.lines; ++line) {
            const std::size_t at = first + std::size_t(line);
            if (group.starts[at + 1] - group.starts[at] >= length)
                return own + line;
        }
    }
    return nextLineAtLeast(n.right, own + ownLines(n), from, length);
}

qsizetype LineIndex::lineCount() const
{
    return countOf(m_root);
}

qsizetype LineIndex::length() const
{
    return totalOf(m_root);
}

qsizetype LineIndex::lineOf(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, length());
    qsizetype line = 0;
    int node = m_root;
    while (node >= 0) {
        const Node& n = m_nodes[std::size_t(node)];
        const qsizetype before = totalOf(n.left);
        if (offset < before) {
            node = n.left;
        } else if (offset < before + n.length || n.right < 0) {
            line += countOf(n.left);
            if (n.run < 0)
                return line;
            // The last line of the text is never in a run, so the offset is inside this one.
            const Run& run = m_runs[std::size_t(n.run)];
            const GroupStarts& group = groupStartsOf(run.firstLine);
            const auto after = std::upper_bound(
                group.starts.begin(), group.starts.end(), run.start + offset - before);
            return line + group.firstLine + (after - group.starts.begin() - 1) - run.firstLine;
        } else {
            offset -= before + n.length;
            line += countOf(n.left) + ownLines(n);
            node = n.right;
        }
    }
    return line;
}

qsizetype LineIndex::lineStart(qsizetype line) const
{
    line = std::clamp<qsizetype>(line, 0, lineCount());
    qsizetype start = 0;
    int node = m_root;
    while (node >= 0 && line > 0) {
        const Node& n = m_nodes[std::size_t(node)];
        const qsizetype leftCount = countOf(n.left);
        const qsizetype own = ownLines(n);
        // line == leftCount still goes left: the wanted line then starts right after the left
        // subtree.
        if (line <= leftCount) {
            node = n.left;
        } else if (line < leftCount + own) {
            const Run& run = m_runs[std::size_t(n.run)];
            return start + totalOf(n.left) + originalLineStart(run.firstLine + line - leftCount)
                - run.start;
        } else {
            start += totalOf(n.left) + n.length;
            line -= leftCount + own;
            node = n.right;
        }
    }
    return start;
}

qsizetype LineIndex::lineEnd(qsizetype line) const
{
    // Two units before the next start skips the CR LF; the last line has no break.
    if (line >= lineCount() - 1)
        return length();
    return lineStart(line + 1) - 2;
}

void LineIndex::replace(
    const PieceText& text, qsizetype position, qsizetype removed, qsizetype inserted)
{
    // A different original invalidates every run, so the index is built again from scratch.
    if (text.original() != m_original) {
        *this = LineIndex(text);
        return;
    }
    // Every break the edit can make or undo lies on the lines from the one before the edit to the
    // one after its end; one more line, whose break the edit cannot reach, closes the stretch.
    const qsizetype oldLength = length();
    position = std::clamp<qsizetype>(position, 0, oldLength);
    const qsizetype editEnd = std::min(position + removed, oldLength);
    const qsizetype firstLine = lineOf(std::max<qsizetype>(position - 1, 0));
    const qsizetype lastLine = std::min(lineOf(editEnd) + 1, lineCount() - 1);
    const qsizetype stretchStart = lineStart(firstLine);
    // editEnd is clamped, so removing past the end counts only what was there.
    const qsizetype shift = inserted - (editEnd - position);
    const bool toTheEnd = lastLine == lineCount() - 1;
    // Example: in ab\r\ncd\r\nef\r\ngh (line starts 0, 4, 8, 12), one unit inserted at 5 gives
    // firstLine 1, lastLine 2 and the stretch [4, 13) of the new text.
    const qsizetype stretchEnd = toTheEnd ? text.length() : lineStart(lastLine + 1) + shift;

    int before = -1;
    int stretch = -1;
    int after = -1;
    // Every number above is read from the old tree before split() changes it; the second split
    // counts from the stretch's first line.
    split(m_root, firstLine, before, stretch);
    split(stretch, lastLine - firstLine + 1, stretch, after);
    release(stretch);
    // The stretch read again from the new text: the lines the edit made, and runs of the
    // original's lines it removed nothing from.
    std::vector<Item> items;
    // When the stretch stops short of the end, it ends after lastLine's break, so appendLines()
    // closes its last line and leaves nothing pending.
    appendLines(text, stretchStart, stretchEnd, toTheEnd, items);
    // Merging in order restores the line sequence; the new nodes' random priorities keep the tree
    // balanced.
    m_root = merge(merge(before, build(items)), after);
}

} // namespace quillet
