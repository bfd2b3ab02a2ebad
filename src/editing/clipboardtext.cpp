#include "clipboardtext.h"

#include "platform/files/documentcodec.h"

namespace quillet {

QString ClipboardExchange::put(const QString& documentText)
{
    m_documentText = documentText;
    m_clipboardText = toClipboardForm(documentText);
    return m_clipboardText;
}

QString ClipboardExchange::take(const QString& clipboardText) const
{
    // A byte stand-in comes back as U+FFFD, as from anywhere else: never a stray byte.
    if (!m_clipboardText.isNull() && clipboardText == m_clipboardText)
        return withoutByteStandIns(m_documentText);
    return fromClipboardForm(clipboardText);
}

} // namespace quillet
