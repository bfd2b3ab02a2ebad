#include "textbox.h"

#include "clipboardform.h"

#include <QMimeData>
#include <QScrollBar>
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

qsizetype TextBox::textUnitsSpanning(qsizetype textOffset, int documentChars) const
{
    // Counts the text characters that make up `documentChars` characters of the view from
    // `textOffset` on: a CR LF pair is one character there.
    const qsizetype window
        = std::min<qsizetype>(m_text.length() - textOffset, 2 * qsizetype(documentChars) + 1);
    qsizetype units = 0;
    int seen = 0;
    bool pendingCarriageReturn = false;
    m_text.forEachRun(textOffset, window, [&](QStringView run) {
        for (const QChar c : run) {
            if (seen == documentChars && !pendingCarriageReturn)
                return;
            if (pendingCarriageReturn) {
                pendingCarriageReturn = false;
                if (c == LineFeed) {
                    ++units;
                    continue;
                }
                if (seen == documentChars)
                    return;
            }
            ++units;
            ++seen;
            if (c == CarriageReturn)
                pendingCarriageReturn = true;
        }
    });
    return units;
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
    edit.insertText(toDisplayForm(replacement));
    m_applying = false;
    m_text.replace(first, last - first, replacement);

    QTextCursor cursor = textCursor();
    cursor.setPosition(toDocumentPosition(caret));
    setTextCursor(cursor);
    ensureCursorVisible();
    emit changed();
}

void TextBox::onContentsChange(int position, int charsRemoved, int charsAdded)
{
    if (m_applying)
        return;
    // The document counts its closing separator in some reports; the text has no such character.
    const int documentLength = document()->characterCount() - 1;
    position = std::clamp(position, 0, documentLength);
    charsAdded = std::clamp(charsAdded, 0, documentLength - position);

    const qsizetype start = toTextOffset(position);
    const qsizetype oldUnits = textUnitsSpanning(start, charsRemoved);
    QTextCursor range(document());
    range.setPosition(position);
    range.setPosition(position + charsAdded, QTextCursor::KeepAnchor);
    const QString shownNow = range.selectedText();
    const QString shownBefore = toDisplayForm(m_text.mid(start, oldUnits));

    // The reported range can be wider than the edit (an edit block merges its parts): only the
    // characters that really differ are taken from the view, the rest keep their true form.
    qsizetype prefix = 0;
    const qsizetype common = std::min(shownNow.size(), shownBefore.size());
    while (prefix < common && shownNow[prefix] == shownBefore[prefix])
        ++prefix;
    if (prefix == shownNow.size() && prefix == shownBefore.size())
        return;
    qsizetype suffix = 0;
    while (suffix < common - prefix
        && shownNow[shownNow.size() - 1 - suffix] == shownBefore[shownBefore.size() - 1 - suffix])
        ++suffix;

    const qsizetype prefixUnits = textUnitsSpanning(start, static_cast<int>(prefix));
    const qsizetype keptUnits
        = textUnitsSpanning(start, static_cast<int>(shownBefore.size() - suffix));
    QString inserted = shownNow.mid(prefix, shownNow.size() - prefix - suffix);
    inserted.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    const qsizetype changeAt = start + prefixUnits;
    m_text.replace(changeAt, keptUnits - prefixUnits, inserted);

    // Deleting what stood between a lone CR and a lone LF joins them into a line break, which the
    // view must then show as one. The view cannot be edited while it reports a change.
    if (inserted.isEmpty() && changeAt > 0 && changeAt < m_text.length()
        && m_text.at(changeAt - 1) == CarriageReturn && m_text.at(changeAt) == LineFeed)
        QMetaObject::invokeMethod(
            this, [this, changeAt] { rejoinLineBreak(changeAt - 1); }, Qt::QueuedConnection);
    emit changed();
}

void TextBox::rejoinLineBreak(qsizetype first)
{
    if (first < 0 || first + 1 >= m_text.length() || m_text.at(first) != CarriageReturn
        || m_text.at(first + 1) != LineFeed)
        return;
    const int documentFirst = toDocumentPosition(first);
    if (document()->characterAt(documentFirst) != displayStandIn(CarriageReturn)
        || document()->characterAt(documentFirst + 1) != displayStandIn(LineFeed))
        return;
    const int caret = textCursor().position();
    m_applying = true;
    QTextCursor edit(document());
    edit.setPosition(documentFirst);
    edit.setPosition(documentFirst + 2, QTextCursor::KeepAnchor);
    edit.insertText(QString(LineFeed));
    m_applying = false;
    QTextCursor cursor = textCursor();
    cursor.setPosition(
        std::min(caret > documentFirst ? caret - 1 : caret, document()->characterCount() - 1));
    setTextCursor(cursor);
}

QMimeData* TextBox::createMimeDataFromSelection() const
{
    // Other programs get the true characters, with the desktop's LF line breaks.
    auto* data = new QMimeData;
    data->setText(toClipboardForm(selText()));
    return data;
}

void TextBox::insertFromMimeData(const QMimeData* source)
{
    // Pastes that do not come through the Edit menu (Shift+Insert, the middle button, a drop)
    // keep a lone CR as the menu's Paste does, instead of the view turning it into a break.
    if (source->hasText())
        setSelText(fromClipboardForm(source->text()));
}

} // namespace quillet
