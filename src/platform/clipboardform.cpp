/*
 * Converts line breaks in both directions between the document's CR LF form and the clipboard's LF
 * form.
 */
#include "clipboardform.h"

namespace quillet {

QString toClipboardForm(const QString& documentText)
{
    QString text = documentText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString fromClipboardForm(const QString& clipboardText)
{
    const qsizetype breaks = clipboardText.count(u'\n');
    if (breaks == 0)
        return clipboardText;
    QString text;
    // Each LF gains at most one CR, so this reserve is always enough; a LF b CR LF becomes a CR LF
    // b CR LF, with the existing pair left as it was.
    text.reserve(clipboardText.size() + breaks);
    QChar previous;
    for (const QChar c : clipboardText) {
        if (c == u'\n' && previous != u'\r')
            text.append(u'\r');
        text.append(c);
        previous = c;
    }
    return text;
}

} // namespace quillet
