#pragma once

// The two texts the save-killing test alternates between. They differ in every line and in
// length, so any mix of the two, or a part of either, is told apart from both.

#include <QByteArray>

namespace quillet {

// The file's bytes for variant 0 or 1; each ends with the line break a save adds.
inline QByteArray saveVariant(int variant)
{
    const QByteArray line = variant == 0 ? QByteArrayLiteral("first version of the line, ")
                                         : QByteArrayLiteral("SECOND VERSION, A LITTLE LONGER, ");
    QByteArray bytes;
    const int lines = variant == 0 ? 20000 : 23000;
    bytes.reserve(lines * (line.size() + 8));
    for (int number = 0; number < lines; ++number)
        bytes += line + QByteArray::number(number) + "\r\n";
    return bytes;
}

} // namespace quillet
