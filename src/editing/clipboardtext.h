#pragma once

#include <QString>

namespace quillet {

// The document holds CR LF line breaks; the desktop's other programs expect LF on the clipboard.
// Copy turns CR LF into LF. Paste turns LF, alone or after a CR, into CR LF and keeps a lone CR,
// which other programs no longer use as a line break.
QString toClipboardForm(const QString& documentText);
QString fromClipboardForm(const QString& clipboardText);

// Remembers what this program last put on the clipboard, so that pasting it back gives exactly
// the characters that were copied, even those the two forms cannot tell apart (a lone LF, a CR
// before a line break).
class ClipboardExchange
{
public:
    // The clipboard form of `documentText`, remembered.
    QString put(const QString& documentText);
    // The document form of what the clipboard holds.
    QString take(const QString& clipboardText) const;

private:
    QString m_documentText;
    QString m_clipboardText;
};

} // namespace quillet
