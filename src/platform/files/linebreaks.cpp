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

QString withCrLfBreaks(QString fileText, LineBreaks breaks)
{
    if (breaks == LineBreaks::CrLf)
        return fileText;
    return fileText.replace(breakCharacter(breaks), CrLf);
}

QString withFileBreaks(QString documentText, LineBreaks breaks)
{
    if (breaks == LineBreaks::CrLf)
        return documentText;
    return documentText.replace(CrLf, QString(breakCharacter(breaks)));
}

} // namespace quillet
