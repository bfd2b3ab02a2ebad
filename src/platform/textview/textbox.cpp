/*
 * Maps TextBox's selection properties onto TextView's caret, selection and replace(). After each
 * replacement it checks that what the view shows over the inserted range matches the text, and
 * only then emits changed(). The selection setters clamp offsets into the text and scroll the
 * caret into view. setText compares the new text first, so an equal text is not reset.
 */
#include "platform/textview/textbox.h"

#include <algorithm>

namespace quillet {

namespace {

QString escaped(const QString& text)
{
    QString shown;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace

TextBox::TextBox(QWidget* parent)
    : TextView(parent)
{
    // Fixed scroll bars: the text area keeps its size whatever it shows.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &TextView::textReplaced, this, &TextBox::onTextReplaced);
}

QString TextBox::selText() const
{
    return content().mid(selStart(), selLength());
}

void TextBox::setSelStart(qsizetype start)
{
    // A negative start becomes 0; an upper limit is left to setCaret.
    setCaret(std::max<qsizetype>(start, 0));
    ensureCaretVisible();
}

void TextBox::setSelLength(qsizetype length)
{
    select(selStart(), length);
}

void TextBox::select(qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, this->length());
    // For example, with length() 10, select(8, 5) gives start 8 and end 10, so the selection is
    // [8, 10); a negative length selects nothing at `start`.
    const qsizetype end
        = std::clamp<qsizetype>(start + std::max<qsizetype>(length, 0), 0, this->length());
    setSelection(start, end);
    ensureCaretVisible();
}

void TextBox::setSelText(const QString& text)
{
    replace(selStart(), selLength(), text);
}

void TextBox::setText(const QString& text)
{
    setText(PieceText(text));
}

void TextBox::setText(const PieceText& text)
{
    // An equal text returns early, so the view is not reset.
    if (content() == text)
        return;
    resetText(text);
}

void TextBox::onTextReplaced(qsizetype start, qsizetype /*removed*/, qsizetype inserted)
{
    // Only the inserted range is checked, because the removed characters are no longer in the
    // text.
    checkViewMatchesText(start, start + inserted);
    emit changed();
}

void TextBox::checkViewMatchesText(qsizetype first, qsizetype last)
{
    const QString disagreement = viewDisagreement(first, last);
    if (disagreement.isEmpty())
        return;
    const QString report = QStringLiteral("The text box shows something other than its text: %1")
                               .arg(escaped(disagreement));
#ifdef QUILLET_STRICT_TEXT_CHECKS
    qFatal("%s", qPrintable(report));
#else
    // The text is the document; the view follows it.
    qWarning("%s", qPrintable(report));
    // Outside strict builds the mismatch is only logged, and the view is built again from the
    // text.
    rebuildView();
#endif
}

} // namespace quillet
