#pragma once

#include "platform/textview/clipboardform.h"

#include <QString>

namespace quillet {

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
