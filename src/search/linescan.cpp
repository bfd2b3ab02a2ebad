/*
 * Reads the Go To box's text as a 32-bit line number and finds the offset where that line starts
 * in the document text by counting CR LF pairs.
 */
#include "linescan.h"

#include "searchtext.h"

#include "platform/forms/conversions.h"

namespace quillet {

std::optional<qint32> readLineNumber(QStringView text)
{
    return toInt32(readLenientNumber(text));
}

LineStart locateLine(QStringView text, QStringView lineNumberText)
{
    if (text.size() > MaxSearchableLength)
        return { LineStart::TooLong };
    const std::optional<qint32> target = readLineNumber(lineNumberText);
    // A number beyond 32 bits is beyond every line an accepted text can have.
    if (!target)
        return { LineStart::BeyondLastLine };
    if (*target == 0)
        return { LineStart::InvalidNumber };
    if (*target < 0)
        return { LineStart::BeyondLastLine };

    qint32 line = 1;
    qsizetype lineStart = 0;
    // In "a\r\nb", target 2 finds the pair at 1 and returns offset 3. Target 3 finds no further
    // pair and is reported as beyond the last line.
    while (line < *target) {
        const qsizetype lineBreak = text.indexOf(u"\r\n", lineStart);
        if (lineBreak < 0)
            return { LineStart::BeyondLastLine };
        lineStart = lineBreak + 2;
        ++line;
    }
    return { LineStart::Found, lineStart };
}

} // namespace quillet
