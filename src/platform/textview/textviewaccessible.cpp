#include "platform/textview/textviewaccessible.h"

#include "platform/textview/textview.h"
#include "platform/textview/typedtext.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quillet {

namespace {

// How far either side of an offset characters, words and sentences are looked for, so that a
// long line or a large text is never copied whole to find one word.
constexpr qsizetype BoundaryReach = 8192;
// Enough characters to hold any grapheme a reader asks the extent of.
constexpr qsizetype LongestGrapheme = 32;

// A stretch of the text; -1 at both ends where there is none.
struct Span
{
    qsizetype start = -1;
    qsizetype end = -1;
};

enum class Neighbour { Before, At, After };

// Where the items of a boundary type (characters, words, sentences) start and end in a piece of
// text. A run of spaces is an item of its own, as between words; the break opportunities inside
// it are not edges.
class ItemEdges
{
public:
    ItemEdges(QTextBoundaryFinder::BoundaryType type, const QString& text)
        : m_finder(type, text)
        , m_length(text.size())
    { }

    qsizetype atOrBefore(qsizetype position)
    {
        m_finder.setPosition(position);
        while (!isEdge()) {
            if (m_finder.toPreviousBoundary() <= 0)
                return 0;
        }
        return m_finder.position();
    }

    qsizetype after(qsizetype position)
    {
        m_finder.setPosition(position);
        do {
            const qsizetype next = m_finder.toNextBoundary();
            if (next < 0 || next >= m_length)
                return m_length;
        } while (!isEdge());
        return m_finder.position();
    }

private:
    bool isEdge() const
    {
        const qsizetype position = m_finder.position();
        return position == 0 || position == m_length
            || (m_finder.isAtBoundary()
                && (m_finder.boundaryReasons()
                    & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)));
    }

    QTextBoundaryFinder m_finder;
    qsizetype m_length;
};

// The item before, at or after `offset`, found in the stretch of text within the reach of it. An
// item longer than the reach is cut at the stretch's end; runs of spaces and blank lines, which
// are one item however many lines they take, are found whole up to it.
Span itemNear(const TextView& view, QTextBoundaryFinder::BoundaryType type, qsizetype offset,
    Neighbour neighbour)
{
    const qsizetype length = view.length();
    if (neighbour == Neighbour::At && offset == length)
        return { length, length };

    const qsizetype first = std::max<qsizetype>(offset - BoundaryReach, 0);
    const qsizetype last = std::min(offset + BoundaryReach, length);
    ItemEdges edges(type, view.content().mid(first, last - first));
    const qsizetype at = offset - first;
    const qsizetype end = last - first;

    Span item;
    switch (neighbour) {
    case Neighbour::Before:
        item.end = offset == length ? at : edges.atOrBefore(at);
        if (item.end == 0)
            return {};
        item.start = edges.atOrBefore(item.end - 1);
        break;
    case Neighbour::At:
        item.start = edges.atOrBefore(at);
        item.end = edges.after(item.start);
        break;
    case Neighbour::After:
        if (at == end)
            return {};
        item.start = edges.after(edges.atOrBefore(at));
        if (item.start == end)
            return {};
        item.end = edges.after(item.start);
        break;
    }
    return { first + item.start, first + item.end };
}

// A line of the text with its CR LF, before, at or after the line of `offset`.
Span lineNear(const TextView& view, qsizetype offset, Neighbour neighbour)
{
    const LineIndex& lines = view.lines();
    qsizetype line = lines.lineOf(offset);
    if (neighbour == Neighbour::Before)
        --line;
    else if (neighbour == Neighbour::After)
        ++line;
    if (line < 0 || line >= lines.lineCount())
        return {};
    return { lines.lineStart(line), lines.lineStart(line + 1) };
}

Span textItemNear(const TextView& view, QAccessible::TextBoundaryType boundary, qsizetype offset,
    Neighbour neighbour)
{
    if (offset == -1)
        offset = view.length();
    if (offset < 0 || offset > view.length())
        return {};
    switch (boundary) {
    case QAccessible::CharBoundary:
        return itemNear(view, QTextBoundaryFinder::Grapheme, offset, neighbour);
    case QAccessible::WordBoundary:
        return itemNear(view, QTextBoundaryFinder::Word, offset, neighbour);
    case QAccessible::SentenceBoundary:
        return itemNear(view, QTextBoundaryFinder::Sentence, offset, neighbour);
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        return lineNear(view, offset, neighbour);
    case QAccessible::NoBoundary:
        if (neighbour == Neighbour::At)
            return { 0, view.length() };
        return {};
    }
    return {};
}

// The selection as a reader is told of it: none is empty at the start.
std::pair<qsizetype, qsizetype> selectionOf(const TextView& view)
{
    if (!view.hasSelection())
        return { 0, 0 };
    return { view.selectionStart(), view.selectionEnd() };
}

// The view as an editable multi-line text to assistive technologies. Offsets are the text's own,
// a line break counting as two.
class TextViewAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit TextViewAccessible(TextView* view)
        : QAccessibleWidget(view, QAccessible::EditableText)
        , announcedCaret(view->caret())
        , announcedSelection(selectionOf(*view))
    { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.editable = true;
        state.selectableText = true;
        state.focusable = true;
        state.focused = view().hasFocus();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Over the text the view itself is what a reader finds, not the widget it draws on.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QWidget* viewport = view().viewport();
        if (QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size()).contains(x, y))
            return nullptr;
        return QAccessibleWidget::childAt(x, y);
    }

    // The name and description stay the widget's; the text is reached through the text interface,
    // never copied whole as a value.
    using QAccessibleWidget::text;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !view().hasSelection())
            return;
        *startOffset = int(view().selectionStart());
        *endOffset = int(view().selectionEnd());
    }

    int selectionCount() const override { return view().hasSelection() ? 1 : 0; }

    // The view has one selection: adding one replaces it.
    void addSelection(int startOffset, int endOffset) override
    {
        view().setSelection(startOffset, endOffset);
        view().ensureCaretVisible();
    }

    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            view().setSelection(view().caret(), view().caret());
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0) {
            view().setSelection(startOffset, endOffset);
            view().ensureCaretVisible();
        }
    }

    int cursorPosition() const override { return int(view().caret()); }

    // The caret moves into sight as a typed one does: a magnifier follows it there.
    void setCursorPosition(int position) override
    {
        view().setSelection(position, position);
        view().ensureCaretVisible();
    }

    QString text(int startOffset, int endOffset) const override
    {
        const qsizetype start = std::clamp<qsizetype>(startOffset, 0, view().length());
        const qsizetype end = std::clamp<qsizetype>(endOffset, start, view().length());
        return view().content().mid(start, end - start);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
        int* startOffset, int* endOffset) const override
    {
        return textOf(
            textItemNear(view(), boundaryType, offset, Neighbour::Before), startOffset, endOffset);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
        int* endOffset) const override
    {
        return textOf(
            textItemNear(view(), boundaryType, offset, Neighbour::At), startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
        int* startOffset, int* endOffset) const override
    {
        return textOf(
            textItemNear(view(), boundaryType, offset, Neighbour::After), startOffset, endOffset);
    }

    int characterCount() const override { return int(view().length()); }

    QRect characterRect(int offset) const override
    {
        const TextView& textView = view();
        if (offset < 0 || offset > textView.length())
            return {};
        const QRectF caret = textView.caretRect(offset);
        const LineIndex& lines = textView.lines();
        const qsizetype lineEnd = lines.lineEnd(lines.lineOf(offset));
        qreal left = caret.left();
        // A line break or the end of the text has no glyph: it is as wide as a space.
        qreal width = QFontMetricsF(textView.font()).horizontalAdvance(u' ');
        if (offset < lineEnd) {
            const QString ahead
                = textView.content().mid(offset, std::min(lineEnd - offset, LongestGrapheme));
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, ahead);
            const qsizetype next = graphemes.toNextBoundary();
            const qreal nextX = textView.caretRect(offset + std::max<qsizetype>(next, 1)).left();
            // Right to left the next position is on the left.
            left = std::min(caret.left(), nextX);
            width = std::max<qreal>(std::abs(nextX - caret.left()), 1);
        }
        const QRectF rect(left, caret.top(), width, caret.height());
        return rect.translated(textView.viewport()->mapToGlobal(QPointF(0, 0))).toAlignedRect();
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        const QWidget* viewport = view().viewport();
        const QPointF inViewport = viewport->mapFromGlobal(QPointF(point));
        if (!QRectF(viewport->rect()).contains(inViewport))
            return -1;
        return int(view().offsetAt(inViewport, true));
    }

    // Makes the range visible without touching the caret or the selection: the reader only looks.
    // Its end first, so that where both do not fit, its start wins.
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        TextView& textView = view();
        const qsizetype start = std::clamp<qsizetype>(startIndex, 0, textView.length());
        const qsizetype end = std::clamp<qsizetype>(endIndex, start, textView.length());
        textView.ensureVisible(end);
        textView.ensureVisible(start);
    }

    // One font for the whole text, in the form the toolkit's own text widgets give.
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = -1;
        if (offset < 0 || offset > view().length())
            return {};
        *startOffset = 0;
        *endOffset = characterCount();
        const QFont font = view().font();
        QStringList attributes {
            QStringLiteral("font-family:\"%1\"").arg(font.family()),
            QStringLiteral("font-size:%1pt").arg(font.pointSizeF()),
            QStringLiteral("font-weight:%1").arg(font.bold() ? u"bold" : u"normal"),
            QStringLiteral("font-style:%1").arg(font.italic() ? u"italic" : u"normal"),
        };
        if (font.underline())
            attributes << QStringLiteral("text-underline-style:solid")
                       << QStringLiteral("text-underline-type:single");
        if (font.strikeOut())
            attributes << QStringLiteral("text-line-through-type:single");
        return attributes.join(u';') + u';';
    }

    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, QString());
    }

    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }

    // A line break the reader inserts is a line break of the document, as if typed.
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        const qsizetype start = std::clamp<qsizetype>(startOffset, 0, view().length());
        const qsizetype end = std::clamp<qsizetype>(endOffset, start, view().length());
        view().replace(start, end - start, typedToDocumentText(text));
    }

    // The caret and the selection last told, so that a move of the anchor alone does not
    // announce the caret again, and a caret move alone no selection.
    qsizetype announcedCaret;
    std::pair<qsizetype, qsizetype> announcedSelection;

private:
    TextView& view() const { return *static_cast<TextView*>(widget()); }

    QString textOf(Span span, int* startOffset, int* endOffset) const
    {
        *startOffset = int(span.start);
        *endOffset = int(span.end);
        if (span.start < 0)
            return {};
        return view().content().mid(span.start, span.end - span.start);
    }
};

AnnouncementSink& announcementSink()
{
    static AnnouncementSink sink;
    return sink;
}

void announce(QAccessibleEvent& event)
{
    if (announcementSink())
        announcementSink()(event);
    else
        QAccessible::updateAccessibility(&event);
}

QAccessibleInterface* textViewInterface(const QString& /*className*/, QObject* object)
{
    if (auto* view = qobject_cast<TextView*>(object))
        return new TextViewAccessible(view);
    return nullptr;
}

TextViewAccessible* accessibleOf(TextView& view)
{
    return dynamic_cast<TextViewAccessible*>(QAccessible::queryAccessibleInterface(&view));
}

enum class CaretNews { IfMoved, Always };

// The caret and the selection, each where it changed; after an edit the caret always, as readers
// echo what was typed or deleted from where the caret ends up.
void announceCaretAndSelection(TextView& view, CaretNews caretNews)
{
    TextViewAccessible* accessible = accessibleOf(view);
    if (!accessible)
        return;
    if (caretNews == CaretNews::Always || accessible->announcedCaret != view.caret()) {
        accessible->announcedCaret = view.caret();
        QAccessibleTextCursorEvent caretMoved(&view, int(view.caret()));
        announce(caretMoved);
    }
    const std::pair<qsizetype, qsizetype> selection = selectionOf(view);
    if (accessible->announcedSelection == selection)
        return;
    accessible->announcedSelection = selection;
    QAccessibleTextSelectionEvent selectionChanged(
        &view, int(view.selectionStart()), int(view.selectionEnd()));
    selectionChanged.setCursorPosition(int(view.caret()));
    announce(selectionChanged);
}

} // namespace

void installTextViewAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(textViewInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

bool accessibilityActive()
{
    return announcementSink() || QAccessible::isActive();
}

void setAnnouncementSink(AnnouncementSink sink)
{
    announcementSink() = std::move(sink);
}

void announceTextReplaced(
    TextView& view, qsizetype start, const QString& removed, const QString& inserted)
{
    if (!accessibilityActive() || (removed.isEmpty() && inserted.isEmpty()))
        return;
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(&view, int(start), inserted);
        announce(event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(&view, int(start), removed);
        announce(event);
    } else {
        QAccessibleTextUpdateEvent event(&view, int(start), removed, inserted);
        announce(event);
    }
    announceCaretAndSelection(view, CaretNews::Always);
}

void announceTextReset(TextView& view)
{
    if (!accessibilityActive())
        return;
    // The event carries no text: the old one is gone and the new one may be 50 MB, and a reader
    // told of fewer characters than really changed would count wrong from then on. The caret
    // event after it has the reader read afresh from the top.
    QAccessibleTextUpdateEvent event(&view, 0, QString(), QString());
    announce(event);
    announceCaretAndSelection(view, CaretNews::Always);
}

void announceSelectionMoved(TextView& view)
{
    if (accessibilityActive())
        announceCaretAndSelection(view, CaretNews::IfMoved);
}

} // namespace quillet
