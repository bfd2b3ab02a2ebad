#pragma once

#include <Qt>
#include <QtGlobal>

#include <vector>

namespace quillet {

class PieceText;

// Where a long line is cut into the pieces the view shapes one at a time. A cut never falls inside
// a grapheme cluster (a flag, an emoji with its skin tone, a ZWJ sequence, a letter with its
// marks), and it falls right after a tab or a blank where one is near, so that neither a word nor
// a run of tab stops spans two pieces where that can be helped.
class LineCuts
{
public:
    // A line longer than this is shaped in pieces of about PieceLength characters.
    static constexpr qsizetype LongLine = 4096;
    static constexpr qsizetype PieceLength = 2048;
    // How far from the wanted cut a tab or a blank is looked for.
    static constexpr qsizetype Reach = 256;

    // The piece starts of the line [lineStart, lineStart + length) whose direction is
    // `direction`, the line's length at the end.
    static std::vector<qsizetype> of(const PieceText& text, qsizetype lineStart,
        Qt::LayoutDirection direction, qsizetype length);

    // The starts of the pieces that make up [from, to) of a line, given that `from` is a piece
    // start already, and `to` too (or the line's end): used again after an edit, for the pieces
    // it touched. The result starts with `from` and does not hold `to`.
    static std::vector<qsizetype> within(const PieceText& text, qsizetype lineStart,
        Qt::LayoutDirection direction, qsizetype from, qsizetype to);
};

} // namespace quillet
