#include "platform/files/linebreaks.h"

namespace quillet {

namespace {

const QString CrLf = QStringLiteral("\r\n");

QChar breakCharacter(LineBreaks breaks)
{
    return breaks == LineBreaks::Cr ? QChar(u'\r') : QChar(u'\n');
}

} // namespace

LineBreaks lineBreaksOf(QStringView fileText)
{
    const bool hasLf = fileText.contains(u'\n');
    const bool hasCr = fileText.contains(u'\r');
    if (hasLf && !hasCr)
        return LineBreaks::Lf;
    if (hasCr && !hasLf)
        return LineBreaks::Cr;
    return LineBreaks::CrLf;
}

// Both conversions build the result in one pass: QString::replace moves the rest of the text for
// each batch of matches, which grows with the square of the file's lines.
QString withCrLfBreaks(QString fileText, LineBreaks breaks)
{
    if (breaks == LineBreaks::CrLf)
        return fileText;
    const QChar lineBreak = breakCharacter(breaks);
    const qsizetype size = fileText.size();
    const qsizetype count = QStringView(fileText).count(lineBreak);
    if (count == 0)
        return fileText;
    // Grown where it is (a large block is remapped, not copied) and filled from the end, so the
    // file's text and the document's are never both in memory.
    fileText.resize(size + count);
    QChar* data = fileText.data();
    qsizetype out = size + count;
    for (qsizetype in = size; in-- > 0;) {
        if (data[in] == lineBreak) {
            data[--out] = u'\n';
            data[--out] = u'\r';
        } else {
            data[--out] = data[in];
        }
    }
    return fileText;
}

QString withFileBreaks(QString documentText, LineBreaks breaks)
{
    if (breaks == LineBreaks::CrLf)
        return documentText;
    const QChar lineBreak = breakCharacter(breaks);
    // Shrinks in place: each CR LF pair becomes one character.
    QChar* data = documentText.data();
    const qsizetype size = documentText.size();
    qsizetype out = 0;
    for (qsizetype in = 0; in < size; ++in) {
        if (data[in] == u'\r' && in + 1 < size && data[in + 1] == u'\n') {
            data[out++] = lineBreak;
            ++in;
        } else {
            data[out++] = data[in];
        }
    }
    documentText.truncate(out);
    return documentText;
}

} // namespace quillet
