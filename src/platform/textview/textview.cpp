#include "platform/textview/textview.h"

#include "platform/textview/clipboardform.h"
#include "platform/textview/deferredmimedata.h"
#include "platform/textview/displayform.h"
#include "platform/textview/textviewaccessible.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

// The space around the text, as text areas on this desktop have it.
constexpr qreal Margin = 4;
constexpr qreal MaximumScroll = 1 << 30;
// Long lines are measured in the background this many pieces a turn of the event loop, and only
// up to this length: beyond it the widths of what was never seen stay estimates.
constexpr qsizetype PiecesMeasuredATurn = 8;
constexpr qsizetype LongestLineMeasured = 1 << 20;

} // namespace

TextView::TextView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_layouts(m_text, m_lines)
    , m_caret(m_text, m_lines)
{
    installTextViewAccessibility();
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(20);
    connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, this,
        [this] { restartCaretBlink(); });
    updateFontMetrics();
}

TextView::~TextView() = default;

void TextView::updateFontMetrics()
{
    m_layouts.setFont(font());
    m_lineHeight = m_layouts.lineHeight();
    updateScrollBars();
    viewport()->update();
}

void TextView::followLineHeight()
{
    if (m_layouts.lineHeight() == m_lineHeight)
        return;
    m_lineHeight = m_layouts.lineHeight();
    updateScrollBars();
    viewport()->update();
}

QString TextView::toDisplayForm(QStringView text)
{
    return quillet::toDisplayForm(text);
}

void TextView::setSelection(qsizetype anchor, qsizetype caret)
{
    if (!m_caret.select(anchor, caret))
        return;
    viewport()->update();
    restartCaretBlink();
    announceSelectionMoved(*this);
    emit selectionMoved();
}

void TextView::replace(qsizetype start, qsizetype count, const QString& text)
{
    start = std::clamp<qsizetype>(start, 0, m_text.length());
    count = std::clamp<qsizetype>(count, 0, m_text.length() - start);
    if (count == text.size() && m_text.mid(start, count) == text) {
        setCaret(start + text.size());
        ensureCaretVisible();
        return;
    }
    const qsizetype firstLine = m_lines.lineOf(start);
    const qsizetype lastLine = m_lines.lineOf(start + count);
    const qsizetype linesBefore = m_lines.lineCount();
    const QString removed = accessibilityActive() ? m_text.mid(start, count) : QString();

    m_text.replace(start, count, text);
    m_lines.replace(m_text, start, count, text.size());

    // A break before the edit may have been joined or split too: its line goes with the rest.
    if (firstLine == lastLine && linesBefore == m_lines.lineCount()
        && m_lines.lineOf(start + text.size()) == firstLine)
        m_layouts.lineChanged(firstLine, start - m_lines.lineStart(firstLine), count, text.size());
    else
        m_layouts.forgetFrom(std::max<qsizetype>(firstLine - 1, 0));
    m_caret.collapseTo(start + text.size());
    m_preedit.clear();
    updateScrollBars();
    viewport()->update();
    restartCaretBlink();
    ensureCaretVisible();
    announceTextReplaced(*this, start, removed, text);
    emit textReplaced(start, count, text.size());
    emit selectionMoved();
}

void TextView::resetText(const PieceText& text)
{
    const qsizetype removed = m_text.length();
    m_text = text;
    m_lines = LineIndex(m_text);
    m_layouts.setFont(font());
    m_lineHeight = m_layouts.lineHeight();
    m_caret.collapseTo(0);
    m_preedit.clear();
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    restartCaretBlink();
    announceTextReset(*this);
    emit textReplaced(0, removed, m_text.length());
    emit selectionMoved();
}

void TextView::continueText(const PieceText& text)
{
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    const qsizetype anchor = m_caret.anchor();
    const qsizetype caret = m_caret.caret();
    m_text = text;
    m_lines = LineIndex(m_text);
    m_layouts.clear();
    m_preedit.clear();
    setSelection(anchor, caret);
    updateScrollBars();
    verticalScrollBar()->setValue(top);
    horizontalScrollBar()->setValue(left);
    viewport()->update();
    announceTextReset(*this);
    emit selectionMoved();
}

QString TextView::shownLine(qsizetype line) const
{
    const qsizetype start = m_lines.lineStart(line);
    return m_layouts.shownText(line, 0, m_lines.lineEnd(line) - start);
}

QString TextView::shownText() const
{
    QString shown;
    shown.reserve(m_text.length());
    for (qsizetype line = 0; line < m_lines.lineCount(); ++line) {
        if (line > 0)
            shown.append(u'\n');
        shown.append(shownLine(line));
    }
    return shown;
}

qreal TextView::textLeft() const
{
    return Margin - horizontalScrollBar()->value();
}

qsizetype TextView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

qsizetype TextView::visibleLineCount() const
{
    return std::max<qsizetype>(qsizetype((viewport()->height() - Margin) / m_lineHeight), 1);
}

QRectF TextView::lineRect(qsizetype line) const
{
    return QRectF(0, Margin + qreal(line - firstVisibleLine()) * m_lineHeight, viewport()->width(),
        m_lineHeight);
}

qsizetype TextView::lineFromY(qreal y) const
{
    const qsizetype line = firstVisibleLine() + qsizetype(std::floor((y - Margin) / m_lineHeight));
    return std::clamp<qsizetype>(line, 0, m_lines.lineCount() - 1);
}

qreal TextView::contentWidth() const
{
    const qsizetype longest = m_lines.longestLineNumber();
    const qreal unseen = m_layouts.isCached(longest)
        ? 0
        : qreal(m_lines.lineEnd(longest) - m_lines.lineStart(longest))
            * m_layouts.averageCharWidth();
    return std::max(m_layouts.widestCached(), unseen);
}

bool TextView::longLinesToMeasure() const
{
    auto* self = const_cast<TextView*>(this);
    for (const qsizetype line : { m_lines.lineOf(m_caret.caret()), m_lines.longestLineNumber() }) {
        if (m_lines.lineEnd(line) - m_lines.lineStart(line) <= LongestLineMeasured
            && !self->m_layouts.isMeasured(line))
            return true;
    }
    return false;
}

void TextView::measureLongLines()
{
    // What is measured left of the caret moves it: the view moves with it, so nothing jumps.
    const qsizetype caretLine = m_lines.lineOf(m_caret.caret());
    const qreal caretBefore = caretRect(m_caret.caret()).left();
    for (const qsizetype line : { caretLine, m_lines.longestLineNumber() }) {
        if (m_lines.lineEnd(line) - m_lines.lineStart(line) <= LongestLineMeasured
            && m_layouts.measureSome(line, PiecesMeasuredATurn))
            break;
    }
    const qreal moved = caretRect(m_caret.caret()).left() - caretBefore;
    updateScrollBars();
    if (moved != 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(std::round(moved)));
    followLineHeight();
    if (!longLinesToMeasure())
        m_measuring.stop();
}

void TextView::updateScrollBars()
{
    const qsizetype visible = visibleLineCount();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, int(std::max<qsizetype>(m_lines.lineCount() - visible, 0)));
    vertical->setPageStep(int(visible));
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    // A scroll bar counts in int: a line wider than that can be scrolled as far as it reaches.
    const qreal widest = std::min<qreal>(contentWidth() + 2 * Margin + 1, MaximumScroll);
    const int wanted = int(std::ceil(widest)) - width;
    // The range ends at the widest line's end: a wider window or a shorter text pulls the view
    // back rather than show blank space.
    horizontal->setRange(0, std::max(wanted, 0));
    horizontal->setPageStep(width);
}

qsizetype TextView::offsetAt(QPointF viewportPoint, bool onCharacter) const
{
    auto* self = const_cast<TextView*>(this);
    const qsizetype line = lineFromY(viewportPoint.y());
    const qreal x = viewportPoint.x() - textLeft();
    const LineLayouts::Piece piece = self->m_layouts.pieceAtX(line, x);
    const int column = piece.layout->lineAt(0).xToCursor(x - piece.x,
        onCharacter ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters);
    return m_lines.lineStart(line) + piece.start + column;
}

QRectF TextView::caretRect(qsizetype offset) const
{
    auto* self = const_cast<TextView*>(this);
    offset = snapped(offset);
    const qsizetype line = m_lines.lineOf(offset);
    const qsizetype start = m_lines.lineStart(line);
    const qsizetype column = std::min(offset, m_lines.lineEnd(line)) - start;
    const LineLayouts::Piece piece = self->m_layouts.pieceAt(line, column);
    const qreal x
        = textLeft() + piece.x + piece.layout->lineAt(0).cursorToX(int(column - piece.start));
    return QRectF(x, lineRect(line).top(), caretWidth(), m_lineHeight);
}

void TextView::ensureCaretVisible()
{
    ensureVisible(m_caret.caret());
}

void TextView::ensureVisible(qsizetype offset)
{
    const qsizetype line = m_lines.lineOf(snapped(offset));
    const qsizetype first = firstVisibleLine();
    const qsizetype visible = visibleLineCount();
    QScrollBar* vertical = verticalScrollBar();
    if (line < first)
        vertical->setValue(int(line));
    else if (line >= first + visible)
        vertical->setValue(int(line - visible + 1));

    // What is shown around the position is measured first, so that drawing it moves nothing.
    const qsizetype start = m_lines.lineStart(line);
    m_layouts.measureAround(
        line, std::min(snapped(offset), m_lines.lineEnd(line)) - start, viewport()->width());
    followLineHeight();
    updateScrollBars();
    QScrollBar* horizontal = horizontalScrollBar();
    const qreal x = caretRect(offset).left() - textLeft();
    const qreal width = viewport()->width() - 2 * Margin - 1;
    int value = horizontal->value();
    if (x < value)
        value = int(std::floor(std::clamp<qreal>(x - width / 4, 0, MaximumScroll)));
    else if (x > value + width)
        value = int(std::ceil(std::clamp<qreal>(x - width * 3 / 4, 0, MaximumScroll)));
    if (value > horizontal->maximum())
        horizontal->setMaximum(value);
    horizontal->setValue(value);
}

int TextView::caretWidth() const
{
    return std::max(style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this), 1);
}

void TextView::restartCaretBlink()
{
    m_caretShown = true;
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flashTime > 0)
        m_blink.start(flashTime / 2, this);
    else
        m_blink.stop();
    updateCaret();
}

void TextView::updateCaret()
{
    viewport()->update(caretRect(m_caret.caret()).toAlignedRect().adjusted(-2, -1, 2, 1));
}

void TextView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_caretShown = !m_caretShown;
        updateCaret();
    } else if (event->timerId() == m_autoScroll.timerId()) {
        autoScrollStep();
    } else if (event->timerId() == m_measuring.timerId()) {
        measureLongLines();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void TextView::focusInEvent(QFocusEvent* event)
{
    restartCaretBlink();
    QAbstractScrollArea::focusInEvent(event);
}

void TextView::focusOutEvent(QFocusEvent* event)
{
    m_blink.stop();
    m_caretShown = false;
    updateCaret();
    QAbstractScrollArea::focusOutEvent(event);
}

void TextView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateFontMetrics();
    QAbstractScrollArea::changeEvent(event);
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TextView::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    viewport()->update();
}

QMimeData* TextView::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(m_text.mid(selectionStart(), selectionEnd() - selectionStart()));
    return data;
}

void TextView::offerSelection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!hasSelection() || !clipboard->supportsSelection())
        return;
    // Made when another program asks for it: a selection of megabytes, extended a key at a time,
    // would otherwise be copied at every key.
    static const QStringList formats
        = std::unique_ptr<QMimeData>(newDocumentMimeData(QString()))->formats();
    const qsizetype start = selectionStart();
    const qsizetype length = selectionEnd() - start;
    clipboard->setMimeData(new DeferredMimeData(formats,
                               [text = m_text, start, length] {
                                   return newDocumentMimeData(text.mid(start, length));
                               }),
        QClipboard::Selection);
}

void TextView::setDropMarker(std::optional<qsizetype> offset)
{
    if (offset)
        offset = snapped(*offset);
    if (offset == m_dropMarker)
        return;
    m_dropMarker = offset;
    viewport()->update();
}

bool TextView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys that edit or move in the text are the text's, before any shortcut of the window.
        auto* key = static_cast<QKeyEvent*>(event);
        if (isTextEditingKey(*key)) {
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool TextView::focusNextPrevChild(bool /*next*/)
{
    // Tab types a tab here, as in any text area.
    return false;
}

} // namespace quillet
