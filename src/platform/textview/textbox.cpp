#include "platform/textview/textbox.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace quillet {

namespace {

constexpr QChar CarriageReturn = u'\r';
constexpr QChar LineFeed = u'\n';

// Stand-ins the view shows for characters it would otherwise turn into line breaks or hide.
QChar displayStandIn(QChar c)
{
    switch (c.unicode()) {
    case u'\r':
        return QChar(0x240D);
    case u'\n':
        return QChar(0x240A);
    case 0x2028:
        return QChar(0x2424);
    case 0x2029:
        return QChar(0x00B6);
    case 0x0000:
        return QChar(0x2400);
    case 0xFDD0: // the view's frame markers
    case 0xFDD1:
    case 0xFFFC: // the view's object placeholder
        return QChar(0xFFFD);
    default:
        return c;
    }
}

// Where the view and the text part, with a few characters either side, escaped to be readable.
QString textDisagreement(
    const QString& shown, const QString& expected, qsizetype shownLength, qsizetype textLength)
{
    qsizetype at = 0;
    while (at < shown.size() && at < expected.size() && shown[at] == expected[at])
        ++at;
    auto around = [at](const QString& text) {
        QString escaped;
        for (const QChar c : text.mid(std::max<qsizetype>(at - 20, 0), 40)) {
            if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
                escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                escaped += c;
        }
        return escaped;
    };
    return QStringLiteral(
        "The text box shows something other than its text (view %1 characters, "
        "text %2 with CR LF counting two).\n  shown:    \"%3\"\n  expected: \"%4\"")
        .arg(shownLength)
        .arg(textLength)
        .arg(around(shown), around(expected));
}

} // namespace

TextBox::TextBox(QWidget* parent)
    : QPlainTextEdit(parent)
{
    // The program keeps its own undo; the view's stack would only cost memory.
    document()->setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Fixed scroll bars: a scroll bar appearing would change the width and re-lay out every line.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(document(), &QTextDocument::contentsChange, this, &TextBox::onContentsChange);
}

QString TextBox::toDisplayForm(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == CarriageReturn && i + 1 < size && text[i + 1] == LineFeed) {
            shown.append(LineFeed);
            ++i;
        } else {
            shown.append(displayStandIn(c));
        }
    }
    return shown;
}

qsizetype TextBox::toTextOffset(int documentPosition) const
{
    const int last = document()->characterCount() - 1;
    documentPosition = std::clamp(documentPosition, 0, last);
    // Every block before the position ends in one separator, which the text holds as two
    // characters.
    return documentPosition + document()->findBlock(documentPosition).blockNumber();
}

int TextBox::toDocumentPosition(qsizetype textOffset) const
{
    textOffset = std::clamp<qsizetype>(textOffset, 0, m_text.length());
    const QTextDocument* doc = document();
    // Block n starts at text offset position(n) + n: find the last block starting at or before.
    int low = 0;
    int high = doc->blockCount() - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (doc->findBlockByNumber(middle).position() + middle <= textOffset)
            low = middle;
        else
            high = middle - 1;
    }
    const QTextBlock block = doc->findBlockByNumber(low);
    // An offset between the CR and the LF of a break lands at the start of the next line.
    const qsizetype position
        = std::min<qsizetype>(textOffset - low, block.position() + block.length());
    return static_cast<int>(std::min<qsizetype>(position, doc->characterCount() - 1));
}

qsizetype TextBox::selStart() const
{
    return toTextOffset(textCursor().selectionStart());
}

qsizetype TextBox::selLength() const
{
    const QTextCursor cursor = textCursor();
    return toTextOffset(cursor.selectionEnd()) - toTextOffset(cursor.selectionStart());
}

QString TextBox::selText() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return {};
    const qsizetype start = toTextOffset(cursor.selectionStart());
    return m_text.mid(start, toTextOffset(cursor.selectionEnd()) - start);
}

void TextBox::setSelStart(qsizetype start)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(toDocumentPosition(std::max<qsizetype>(start, 0)));
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextBox::setSelLength(qsizetype length)
{
    select(selStart(), length);
}

void TextBox::select(qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, m_text.length());
    const qsizetype end
        = std::clamp<qsizetype>(start + std::max<qsizetype>(length, 0), 0, m_text.length());
    QTextCursor cursor = textCursor();
    cursor.setPosition(toDocumentPosition(start));
    cursor.setPosition(toDocumentPosition(end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextBox::setSelText(const QString& text)
{
    const QTextCursor cursor = textCursor();
    const qsizetype start = toTextOffset(cursor.selectionStart());
    replace(start, toTextOffset(cursor.selectionEnd()) - start, text);
}

void TextBox::setText(const QString& text)
{
    setText(PieceText(text));
}

void TextBox::setText(const PieceText& text)
{
    if (m_text == text)
        return;
    m_text = text;
    showWholeText();
    checkViewMatchesText(0, 0);
    emit changed();
}

void TextBox::showWholeText()
{
    // The view gets the text in slices within one edit block: one layout pass as for a single
    // insertion, without holding a second full-size copy of a large document.
    constexpr qsizetype Slice = 1 << 20;
    m_applying = true;
    document()->clear();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    QString shown;
    shown.reserve(Slice + 1);
    bool pendingCarriageReturn = false;
    m_text.forEachRun(0, m_text.length(), [&](QStringView run) {
        for (const QChar c : run) {
            if (pendingCarriageReturn) {
                pendingCarriageReturn = false;
                if (c == LineFeed) {
                    shown.append(LineFeed);
                    continue;
                }
                shown.append(displayStandIn(CarriageReturn));
            }
            if (c == CarriageReturn)
                pendingCarriageReturn = true;
            else
                shown.append(displayStandIn(c));
        }
        if (shown.size() >= Slice) {
            cursor.insertText(shown);
            shown.clear();
        }
    });
    if (pendingCarriageReturn)
        shown.append(displayStandIn(CarriageReturn));
    cursor.insertText(shown);
    cursor.endEditBlock();
    m_applying = false;
    setTextCursor(QTextCursor(document()));
}

void TextBox::replace(qsizetype start, qsizetype count, const QString& text)
{
    const qsizetype caret = start + text.size();
    if (count == text.size() && m_text.mid(start, count) == text) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(toDocumentPosition(caret));
        setTextCursor(cursor);
        return;
    }

    // Widen the range so that it neither splits a CR LF pair nor leaves a CR and an LF side by side
    // that the view would still show as two characters.
    qsizetype first = start;
    qsizetype last = start + count;
    QString replacement = text;
    const qsizetype length = m_text.length();
    auto charAt = [&](qsizetype i) { return i >= 0 && i < length ? m_text.at(i) : QChar(); };
    if (charAt(first - 1) == CarriageReturn && charAt(first) == LineFeed) {
        --first;
        replacement.prepend(CarriageReturn);
    }
    if (last > first && charAt(last - 1) == CarriageReturn && charAt(last) == LineFeed) {
        ++last;
        replacement.append(LineFeed);
    }
    const QChar before = charAt(first - 1);
    const QChar after = charAt(last);
    if (before == CarriageReturn
        && (replacement.isEmpty() ? after : replacement.front()) == LineFeed) {
        --first;
        replacement.prepend(CarriageReturn);
    }
    if (after == LineFeed && !replacement.isEmpty() && replacement.back() == CarriageReturn) {
        ++last;
        replacement.append(LineFeed);
    }

    const int documentFirst = toDocumentPosition(first);
    const int documentLast = toDocumentPosition(last);
    m_applying = true;
    QTextCursor edit(document());
    edit.setPosition(documentFirst);
    edit.setPosition(documentLast, QTextCursor::KeepAnchor);
    const QString shown = toDisplayForm(replacement);
    edit.insertText(shown);
    m_applying = false;
    m_text.replace(first, last - first, replacement);
    checkViewMatchesText(documentFirst, documentFirst + int(shown.size()));

    QTextCursor cursor = textCursor();
    cursor.setPosition(toDocumentPosition(caret));
    setTextCursor(cursor);
    ensureCursorVisible();
    emit changed();
}

void TextBox::onContentsChange(int position, int /*charsRemoved*/, int charsAdded)
{
    // Only replace() edits the view. Anything else reporting a change here (the widget re-laying
    // out an input method's preedit reports the block as changed) must have left it as it was.
    if (!m_applying)
        checkViewMatchesText(position, position + charsAdded);
}

void TextBox::checkViewMatchesText(int documentFirst, int documentLast)
{
    const QTextDocument* doc = document();
    const int shownLength = doc->characterCount() - 1;
    documentFirst = std::clamp(documentFirst - 1, 0, shownLength);
    documentLast = std::clamp(documentLast + 1, documentFirst, shownLength);
    // Each line break of the view is a CR LF pair of the text.
    const bool lengthsAgree = qsizetype(shownLength) + doc->blockCount() - 1 == m_text.length();
    QString shown;
    QString expected;
    if (lengthsAgree) {
        QTextCursor range(document());
        range.setPosition(documentFirst);
        range.setPosition(documentLast, QTextCursor::KeepAnchor);
        shown = range.selectedText().replace(QChar::ParagraphSeparator, LineFeed);
        const qsizetype textFirst = toTextOffset(documentFirst);
        expected = toDisplayForm(m_text.mid(textFirst, toTextOffset(documentLast) - textFirst));
        if (shown == expected)
            return;
    }
    const QString report = textDisagreement(shown, expected, shownLength, m_text.length());
#ifdef QUILLET_STRICT_TEXT_CHECKS
    qFatal("%s", qPrintable(report));
#else
    // The text is the document; the view follows it.
    qWarning("%s", qPrintable(report));
    const qsizetype start = selStart();
    const qsizetype selected = selLength();
    showWholeText();
    select(start, selected);
#endif
}

} // namespace quillet
