#include "platform/textview/lineindex.h"

#include "platform/text/piecetext.h"

#include <algorithm>

namespace quillet {

namespace {

// The lengths of the lines of [start, start + count) of `text`, each up to and including a CR LF;
// the part after the last break is the last length.
void appendLineLengths(
    const PieceText& text, qsizetype start, qsizetype count, std::vector<qsizetype>& lengths)
{
    qsizetype lineLength = 0;
    bool afterCarriageReturn = false;
    text.forEachRun(start, count, [&](QStringView run) {
        // Line feeds found by the vectorised search; a break is one with a CR before it, which
        // may end the run before.
        qsizetype from = 0;
        for (qsizetype feed = run.indexOf(u'\n'); feed >= 0; feed = run.indexOf(u'\n', from)) {
            const bool crBefore = feed > 0 ? run[feed - 1] == u'\r' : afterCarriageReturn;
            lineLength += feed + 1 - from;
            from = feed + 1;
            if (crBefore) {
                lengths.push_back(lineLength);
                lineLength = 0;
            }
        }
        lineLength += run.size() - from;
        if (!run.isEmpty())
            afterCarriageReturn = run.back() == u'\r';
    });
    lengths.push_back(lineLength);
}

} // namespace

LineIndex::LineIndex()
{
    m_root = newNode(0);
}

LineIndex::LineIndex(const PieceText& text)
{
    std::vector<qsizetype> lengths;
    // Room for lines of typical length at once, rather than growing through copies.
    lengths.reserve(std::size_t(text.length() / 48 + 1));
    appendLineLengths(text, 0, text.length(), lengths);
    m_nodes.reserve(lengths.size());
    m_root = build(lengths);
}

std::uint32_t LineIndex::nextPriority()
{
    // xorshift: balance needs priorities that look random, not good randomness.
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    return m_seed;
}

int LineIndex::newNode(qsizetype length)
{
    const Node node { length, length, 1, length, nextPriority() };
    if (!m_free.empty()) {
        const int index = m_free.back();
        m_free.pop_back();
        m_nodes[std::size_t(index)] = node;
        return index;
    }
    m_nodes.push_back(node);
    return int(m_nodes.size()) - 1;
}

void LineIndex::update(int node)
{
    Node& n = m_nodes[std::size_t(node)];
    n.total = n.length + totalOf(n.left) + totalOf(n.right);
    n.count = 1 + countOf(n.left) + countOf(n.right);
    n.longest = std::max({ n.length, longestOf(n.left), longestOf(n.right) });
}

int LineIndex::build(const std::vector<qsizetype>& lengths)
{
    // The tree of random priorities over the lines in order, made in one pass with a stack of
    // the right spine.
    std::vector<int> spine;
    for (const qsizetype length : lengths) {
        const int node = newNode(length);
        int last = -1;
        while (!spine.empty()
            && m_nodes[std::size_t(spine.back())].priority < m_nodes[std::size_t(node)].priority) {
            last = spine.back();
            spine.pop_back();
            update(last);
        }
        m_nodes[std::size_t(node)].left = last;
        if (!spine.empty())
            m_nodes[std::size_t(spine.back())].right = node;
        spine.push_back(node);
    }
    while (spine.size() > 1) {
        update(spine.back());
        spine.pop_back();
    }
    update(spine.front());
    return spine.front();
}

void LineIndex::split(int node, qsizetype lines, int& first, int& rest)
{
    if (node < 0) {
        first = rest = -1;
        return;
    }
    Node& n = m_nodes[std::size_t(node)];
    if (countOf(n.left) >= lines) {
        int left = -1;
        split(n.left, lines, first, left);
        m_nodes[std::size_t(node)].left = left;
        rest = node;
    } else {
        int right = -1;
        split(n.right, lines - countOf(n.left) - 1, right, rest);
        m_nodes[std::size_t(node)].right = right;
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

void LineIndex::release(int node)
{
    if (node < 0)
        return;
    release(m_nodes[std::size_t(node)].left);
    release(m_nodes[std::size_t(node)].right);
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
        if (longestOf(n.left) == n.longest) {
            node = n.left;
        } else if (n.length == n.longest) {
            return line + countOf(n.left);
        } else {
            line += countOf(n.left) + 1;
            node = n.right;
        }
    }
    return 0;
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
            return line + countOf(n.left);
        } else {
            offset -= before + n.length;
            line += countOf(n.left) + 1;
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
        if (line <= leftCount) {
            node = n.left;
        } else {
            start += totalOf(n.left) + n.length;
            line -= leftCount + 1;
            node = n.right;
        }
    }
    return start;
}

qsizetype LineIndex::lineEnd(qsizetype line) const
{
    if (line >= lineCount() - 1)
        return length();
    return lineStart(line + 1) - 2;
}

void LineIndex::replace(
    const PieceText& text, qsizetype position, qsizetype removed, qsizetype inserted)
{
    // Every break the edit can make or undo lies on the lines from the one before the edit to the
    // one after its end; one more line, whose break the edit cannot reach, closes the stretch.
    const qsizetype oldLength = length();
    const qsizetype editEnd = std::min(position + removed, oldLength);
    const qsizetype firstLine = lineOf(std::max<qsizetype>(position - 1, 0));
    const qsizetype lastLine = std::min(lineOf(editEnd) + 1, lineCount() - 1);
    const qsizetype stretchStart = lineStart(firstLine);
    const qsizetype shift = inserted - (editEnd - position);
    const qsizetype stretchEnd = lineStart(lastLine + 1) + shift;

    // Where each break of the stretch ends in the new text, in order: old breaks wholly before the
    // edit stay, breaks touching the inserted characters are read from the new text, and old
    // breaks wholly after the edit move with it.
    std::vector<qsizetype> breakEnds;
    for (qsizetype line = firstLine; line < lastLine; ++line) {
        const qsizetype end = lineStart(line + 1);
        if (end > position)
            break;
        breakEnds.push_back(end);
    }
    const qsizetype windowStart = std::max<qsizetype>(position - 1, 0);
    const qsizetype windowEnd = std::min(position + inserted + 1, text.length());
    std::vector<qsizetype> windowLengths;
    appendLineLengths(text, windowStart, windowEnd - windowStart, windowLengths);
    qsizetype at = windowStart;
    for (std::size_t i = 0; i + 1 < windowLengths.size(); ++i) {
        at += windowLengths[i];
        breakEnds.push_back(at);
    }
    for (qsizetype line = firstLine; line <= lastLine && line < lineCount() - 1; ++line) {
        const qsizetype end = lineStart(line + 1);
        if (end - 2 >= editEnd)
            breakEnds.push_back(end + shift);
    }

    std::vector<qsizetype> lengths;
    qsizetype previous = stretchStart;
    for (const qsizetype end : breakEnds) {
        lengths.push_back(end - previous);
        previous = end;
    }
    // What follows the last break is a line only at the end of the text; elsewhere the stretch
    // ends with the break of its last line.
    if (lastLine == lineCount() - 1)
        lengths.push_back(stretchEnd - previous);

    int before = -1;
    int stretch = -1;
    int after = -1;
    split(m_root, firstLine, before, stretch);
    split(stretch, lastLine - firstLine + 1, stretch, after);
    release(stretch);
    m_root = merge(merge(before, build(lengths)), after);
}

} // namespace quillet
