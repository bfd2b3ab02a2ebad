#pragma once

#include <QtGlobal>

#include <utility>

namespace quillet {

class PieceText;

// The words of one line of the text, found as a layout of the whole line would find them, however
// long the line: each question reads a window of the line around its position and widens the
// window until the answer lies well inside it, so a word is never cut where the view cuts the line.
class LineWords
{
public:
    LineWords(const PieceText& text, qsizetype lineStart, qsizetype lineLength);

    // The word step a Ctrl+arrow takes from `column`, towards the line's end or its start.
    qsizetype next(qsizetype column) const;
    qsizetype previous(qsizetype column) const;
    // The word a double click at caret position `column` selects, as [start, end).
    std::pair<qsizetype, qsizetype> around(qsizetype column) const;

private:
    struct Window
    {
        qsizetype from;
        qsizetype to;
    };
    Window window(qsizetype column, qsizetype reach) const;
    // Whether an answer at `position` does not depend on where the window was cut.
    bool settled(const Window& window, qsizetype position) const;

    const PieceText& m_text;
    qsizetype m_lineStart;
    qsizetype m_lineLength;
};

} // namespace quillet
