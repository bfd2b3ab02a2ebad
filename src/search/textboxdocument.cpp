/*
 * Presents the main window's TextBox as a SearchDocument by passing each call straight to the box,
 * so the replace code can work through the SearchDocument interface.
 */
#include "textboxdocument.h"

#include "platform/textview/textbox.h"

namespace quillet {

// Only a reference is held, so the box must outlive this object.
TextBoxDocument::TextBoxDocument(TextBox& text)
    : m_text(text)
{ }

qsizetype TextBoxDocument::length() const
{
    return m_text.length();
}

QString TextBoxDocument::text() const
{
    return m_text.text();
}

PieceText TextBoxDocument::content() const
{
    return m_text.content();
}

qsizetype TextBoxDocument::selStart() const
{
    return m_text.selStart();
}

QString TextBoxDocument::selText() const
{
    return m_text.selText();
}

void TextBoxDocument::select(qsizetype start, qsizetype length)
{
    m_text.select(start, length);
}

void TextBoxDocument::setSelText(const QString& text)
{
    m_text.setSelText(text);
}

} // namespace quillet
