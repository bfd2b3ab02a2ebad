#pragma once

// Short texts built from input bytes, with the characters that line breaks and the view's own
// markers are made of far more often than chance would give them.

#include "fuzzcheck.h"

#include <QString>

namespace quillet {

inline QChar fuzzCharacter(std::uint8_t byte)
{
    static constexpr char16_t alphabet[] = { u'a', u'b', u'\r', u'\n', u'\r', u'\n', u' ', u'\t',
        0x2028, 0x2029, 0x0000, 0xFDD0, 0xFFFC, 0x00A0, 0xD800, 0xDC00 };
    return QChar(alphabet[byte % std::size(alphabet)]);
}

// A length byte, then that many characters (at most 15).
inline QString fuzzText(FuzzInput& input)
{
    const int length = input.byte() % 16;
    QString text;
    for (int i = 0; i < length; ++i)
        text.append(fuzzCharacter(input.byte()));
    return text;
}

// An offset that may fall a little outside [0, length].
inline qsizetype fuzzOffset(FuzzInput& input, qsizetype length)
{
    return static_cast<qsizetype>(input.byte()) % (length + 5) - 2;
}

} // namespace quillet
