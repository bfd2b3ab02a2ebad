#include "clipboardtext.h"

namespace quillet {

QString ClipboardExchange::put(const QString& documentText)
{
    m_documentText = documentText;
    m_clipboardText = toClipboardForm(documentText);
    return m_clipboardText;
}

QString ClipboardExchange::take(const QString& clipboardText) const
{
    if (!m_clipboardText.isNull() && clipboardText == m_clipboardText)
        return m_documentText;
    return fromClipboardForm(clipboardText);
}

} // namespace quillet
