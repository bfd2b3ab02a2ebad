#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace quillet {

class PieceText;

// The lines of a text whose line breaks are CR LF pairs (a lone CR or LF is a character of its
// line), kept current edit by edit: the line of an offset and the offset of a line, each in
// O(log n), and an edit in O(log n) plus the length of what it inserts, however long its lines.
//
// A line's range includes its CR LF; the last line has none. An offset on a line's CR or LF is on
// that line.
class LineIndex
{
public:
    LineIndex();
    explicit LineIndex(const PieceText& text);

    qsizetype lineCount() const;
    qsizetype length() const;
    // The line holding `offset`, clamped to the text; the end of the text is on the last line.
    qsizetype lineOf(qsizetype offset) const;
    // Where a line starts; lineCount() gives the length of the text.
    qsizetype lineStart(qsizetype line) const;
    // Where a line's own characters end: before its CR LF, or at the end of the text.
    qsizetype lineEnd(qsizetype line) const;
    // The length of the longest line, its CR LF included.
    qsizetype longestLine() const;
    // The first line of that length.
    qsizetype longestLineNumber() const;

    // Follows `text`, which was just changed by replacing `removed` characters at `position` with
    // `inserted` characters.
    void replace(const PieceText& text, qsizetype position, qsizetype removed, qsizetype inserted);

private:
    // A treap keyed by line order; each node is one line's length, CR LF included.
    struct Node
    {
        qsizetype length;
        qsizetype total; // lengths of the subtree
        qsizetype count; // lines in the subtree
        qsizetype longest; // the longest line of the subtree
        std::uint32_t priority;
        int left = -1;
        int right = -1;
    };

    int newNode(qsizetype length);
    void update(int node);
    qsizetype countOf(int node) const { return node < 0 ? 0 : m_nodes[std::size_t(node)].count; }
    qsizetype longestOf(int node) const
    {
        return node < 0 ? 0 : m_nodes[std::size_t(node)].longest;
    }
    qsizetype totalOf(int node) const { return node < 0 ? 0 : m_nodes[std::size_t(node)].total; }
    // Splits the first `lines` lines of `node` from the rest.
    void split(int node, qsizetype lines, int& first, int& rest);
    int merge(int first, int rest);
    int build(const std::vector<qsizetype>& lengths);
    void release(int node);
    std::uint32_t nextPriority();

    std::vector<Node> m_nodes;
    std::vector<int> m_free;
    int m_root = -1;
    std::uint32_t m_seed = 0x9E3779B9u;
};

} // namespace quillet
