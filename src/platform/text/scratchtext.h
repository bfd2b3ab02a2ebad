#pragma once

#include <QString>

namespace quillet {

// A hidden single-line buffer whose text can be set, selected in part and read back.
class ScratchText
{
public:
    QString text() const { return m_text; }
    void setText(const QString& text)
    {
        m_text = text;
        m_selStart = 0;
        m_selLength = 0;
    }
    void setSelStart(qsizetype start)
    {
        m_selStart = std::clamp<qsizetype>(start, 0, m_text.size());
        m_selLength = 0;
    }
    void setSelLength(qsizetype length)
    {
        m_selLength = std::clamp<qsizetype>(length, 0, m_text.size() - m_selStart);
    }
    QString selText() const { return m_text.mid(m_selStart, m_selLength); }

private:
    QString m_text;
    qsizetype m_selStart = 0;
    qsizetype m_selLength = 0;
};

} // namespace quillet
