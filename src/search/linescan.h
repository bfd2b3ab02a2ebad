#pragma once

#include <QStringView>

#include <optional>

namespace quillet {

// Where Go To Line lands, or why it cannot.
struct LineStart
{
    enum Outcome { Found, TooLong, InvalidNumber, BeyondLastLine };
    Outcome outcome = Found;
    qsizetype offset = 0; // 0-based, a line break counting two; only for Found
};

// The line number in the box, read leniently and rounded; nothing when it does not fit 32 bits.
std::optional<qint32> readLineNumber(QStringView text);

// The start of line `lineNumberText` in `text`. Only a CR LF pair ends a line: line N begins just
// after the (N - 1)-th pair, and a text ending with one has an empty last line.
LineStart locateLine(QStringView text, QStringView lineNumberText);

} // namespace quillet
