#pragma once

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillet {

class ByteText;
class PieceText;

// The lines of a text whose line breaks are CR LF pairs (a lone CR or LF is a character of its
// line), kept current edit by edit: the line of an offset and the offset of a line, each in
// O(log n), and an edit in O(log n) plus the length of what it inserts, however long its lines.
//
// A line's range includes its CR LF; the last line has none. An offset on a line's CR or LF is on
// that line.
//
// The lines of a file's text held as its bytes are kept in runs, one for the lines whose breaks
// lie in one chunk of the bytes, answered by the file's own index: an unedited file costs a node
// a chunk, not a node a line. An edit inside a run cuts it in two; the lines it touches and the
// lines of added text are a node each.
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
    // The first line from `from` on at least `length` long, its CR LF included; -1 where none is.
    // Stretches of shorter lines are passed over without being read.
    qsizetype nextLineAtLeast(qsizetype from, qsizetype length) const;

    // Follows `text`, which was just changed by replacing `removed` characters at `position` with
    // `inserted` characters.
    void replace(const PieceText& text, qsizetype position, qsizetype removed, qsizetype inserted);

private:
    // Whole, unchanged lines [firstLine, firstLine + lines) of the original, whose breaks lie in
    // one chunk of it, so that cutting a run reads one chunk at most.
    struct Run
    {
        qint64 firstLine;
        qint64 start; // where the first line starts in the original
        qint64 lines;
        qint64 longest; // the longest of them, its break included
        qint64 longestAt; // the first line of that length, counted from the run's first
    };
    // A line or a run, in order, for building a tree.
    struct Item
    {
        qsizetype length;
        int run; // -1 for a line
    };

    // A treap keyed by line order; each node is one line's length, CR LF included, or a run's.
    struct Node
    {
        qsizetype length;
        qsizetype total; // lengths of the subtree
        qsizetype count; // lines in the subtree
        qsizetype longest; // the longest line of the subtree
        std::uint32_t priority;
        int run = -1; // into m_runs, or -1 for a single line
        int left = -1;
        int right = -1;
    };

    int newNode(Item item);
    int newRun(const Run& run);
    qsizetype ownLines(const Node& node) const;
    qsizetype ownLongest(const Node& node) const;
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
    int build(const std::vector<Item>& items);
    void release(int node);
    std::uint32_t nextPriority();

    // Appends the lines of [from, to) of `text` as items; the range starts a line and ends one:
    // after its break, or at the end of the text with the last line when `lastIsOpen`.
    void appendLines(const PieceText& text, qsizetype from, qsizetype to, bool lastIsOpen,
        std::vector<Item>& items);
    // Appends whole lines [first, end) of the original, the first starting at `start`, as runs.
    // Returns where the line after them starts.
    qint64 appendRuns(qint64 first, qint64 end, qint64 start, std::vector<Item>& items);
    // The starts of the lines of one group of the original (ByteText::lineGroupOf), and where
    // the line after them starts. Finding each line from the start of its chunk costs a scan of
    // the chunk; reading the chunk once serves the screen's lines.
    struct GroupStarts
    {
        qint64 firstLine = -1;
        std::vector<qint64> starts;
    };
    // The starts of the group holding the break of `line`, read now or kept from before.
    const GroupStarts& groupStartsOf(qint64 line) const;
    // Where a line of the original starts; not its last line.
    qint64 originalLineStart(qint64 line) const;
    // The longest of a run's lines and where it is, read from the original.
    void measure(Run& run) const;
    qsizetype nextLineAtLeast(
        int node, qsizetype firstLine, qsizetype from, qsizetype length) const;
    // Cuts the first `lines` lines of the run of `node` from the rest, which goes to a new node.
    int cutRun(int node, qsizetype lines);

    std::shared_ptr<const ByteText> m_original;
    std::vector<Node> m_nodes;
    std::vector<int> m_free;
    std::vector<Run> m_runs;
    std::vector<int> m_freeRuns;
    // The few groups around the screen and the last edit; the original never changes, so what
    // is kept stays true.
    mutable std::array<GroupStarts, 4> m_groupStarts;
    mutable std::size_t m_nextGroupSlot = 0;
    int m_root = -1;
    std::uint32_t m_seed = 0x9E3779B9u;
};

} // namespace quillet
