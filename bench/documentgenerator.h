#pragma once

#include <QString>

namespace quillet {

// A reproducible document of CR LF lines, 60 to 80 characters each, of about `bytes` characters.
QString generateLines(qsizetype bytes);
// One line of `bytes` characters without any line break.
QString generateSingleLine(qsizetype bytes);
// A document of `length` characters in which `word` occurs about `occurrences` times.
QString generateWithWord(qsizetype length, const QString& word, int occurrences);

} // namespace quillet
