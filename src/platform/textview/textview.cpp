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
// The most a scroll bar counts to; a wider range is counted in steps of several pixels.
constexpr qreal MaximumScrollBarValue = 1 << 30;
// Long lines are measured in the background about this many characters a turn of the event loop,
// a couple of milliseconds, so that a key waits no longer than that; and only once the user has
// paused this long, so that keys in a row never wait at all.
constexpr qsizetype MeasuredWhenIdle = 8192;
constexpr int IdlePause = 100;
// No character is wider than this many average ones, as far as the search for the widest line
// goes: a line too short to be the widest even so is never measured for it.
constexpr qreal WidestCharacter = 3;
// Lines shorter than this are measured for the range only when drawn, so that a text of many
// ordinary lines is not shaped whole in the background; the longest line always is.
constexpr qsizetype ShortestLineSought = 1024;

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
    connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, this,
        [this] { restartCaretBlink(); });
    updateFontMetrics();
}

TextView::~TextView() = default;

void TextView::updateFontMetrics()
{
    m_layouts.setFont(font());
    updateScrollBars();
    viewport()->update();
}

void TextView::followLineHeights()
{
    if (m_layouts.heightsChanged() == m_heightsSeen)
        return;
    m_heightsSeen = m_layouts.heightsChanged();
    updateScrollBars();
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
        m_layouts.linesReplaced(firstLine, lastLine, m_lines.lineCount() - linesBefore);
    if (m_lines.lineCount() != linesBefore || firstLine != lastLine)
        m_scanLine = m_scanLine < 0 ? std::max<qsizetype>(firstLine - 1, 0)
                                    : std::min(m_scanLine, std::max<qsizetype>(firstLine - 1, 0));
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
    restartWidthScan();
    m_caret.collapseTo(0);
    m_preedit.clear();
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    setScrollX(0);
    // A right-to-left line starts at its right end: the view opens there.
    m_showStartWhenSized = m_layouts.direction(0) == Qt::RightToLeft;
    if (m_showStartWhenSized)
        ensureCaretVisible();
    viewport()->update();
    restartCaretBlink();
    announceTextReset(*this);
    emit textReplaced(0, removed, m_text.length());
    emit selectionMoved();
}

void TextView::continueText(const PieceText& text)
{
    const int top = verticalScrollBar()->value();
    const qreal left = m_scrollX;
    const qsizetype anchor = m_caret.anchor();
    const qsizetype caret = m_caret.caret();
    m_text = text;
    m_lines = LineIndex(m_text);
    m_layouts.clear();
    restartWidthScan();
    m_preedit.clear();
    setSelection(anchor, caret);
    updateScrollBars();
    verticalScrollBar()->setValue(top);
    setScrollX(left);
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
    return Margin - m_scrollX;
}

qsizetype TextView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

qsizetype TextView::visibleLineCount() const
{
    // The lines from the first shown that fit whole, as far as their heights are known; past the
    // text's end, lines of the font's height.
    const qreal bottom = viewport()->height();
    qreal top = Margin;
    qsizetype count = 0;
    for (qsizetype line = firstVisibleLine(); line < m_lines.lineCount(); ++line) {
        top += lineHeightOf(line);
        if (top > bottom)
            return std::max<qsizetype>(count, 1);
        ++count;
    }
    count += qsizetype(std::max<qreal>(bottom - top, 0) / lineHeight());
    return std::max<qsizetype>(count, 1);
}

qsizetype TextView::linesFittingAtEnd() const
{
    const qreal room = viewport()->height() - Margin;
    qreal used = 0;
    qsizetype count = 0;
    for (qsizetype line = m_lines.lineCount() - 1; line >= 0; --line) {
        used += lineHeightOf(line);
        if (used > room)
            break;
        ++count;
    }
    return std::max<qsizetype>(count, 1);
}

QRectF TextView::lineRect(qsizetype line) const
{
    // Lines stand below the first one shown, whatever the heights of those above it: a line above
    // laid out in a taller face moves nothing on the screen.
    const qsizetype first = firstVisibleLine();
    const qreal normal = lineHeight();
    qreal top = Margin;
    if (line >= first)
        top += qreal(line - first) * normal + m_layouts.extraHeightBetween(first, line);
    else
        top -= qreal(first - line) * normal + m_layouts.extraHeightBetween(line, first);
    return QRectF(0, top, viewport()->width(), lineHeightOf(line));
}

qsizetype TextView::lineFromY(qreal y) const
{
    qsizetype line = firstVisibleLine();
    qreal top = Margin;
    if (y >= top) {
        for (; line + 1 < m_lines.lineCount(); ++line) {
            const int height = lineHeightOf(line);
            if (top + height > y)
                break;
            top += height;
        }
    } else {
        while (line > 0 && top > y)
            top -= lineHeightOf(--line);
    }
    return std::clamp<qsizetype>(line, 0, m_lines.lineCount() - 1);
}

qreal TextView::contentWidth() const
{
    // Until every line that may be the widest is measured, the longest counts at the font's
    // average width unless it is measured.
    const qsizetype longest = m_lines.longestLineNumber();
    const qreal unseen
        = m_widthsScanned || m_layouts.isCached(longest) || m_layouts.isWidthKnown(longest)
        ? 0
        : qreal(m_lines.lineEnd(longest) - m_lines.lineStart(longest))
            * m_layouts.averageCharWidth();
    return std::max(m_layouts.widestKnown(), unseen);
}

void TextView::restartWidthScan()
{
    m_scanLine = 0;
    m_widthsScanned = false;
}

qsizetype TextView::nextWidthToMeasure()
{
    // A line shorter than this cannot reach past the view, nor past the widest line known.
    const qreal reach = std::max(m_layouts.widestKnown(), viewport()->width() - 2 * Margin - 1);
    const qsizetype shortest = std::max(ShortestLineSought,
        qsizetype(std::floor(reach / (WidestCharacter * m_layouts.averageCharWidth()))));
    for (;;) {
        const qsizetype line = m_lines.nextLineAtLeast(m_scanLine, shortest);
        if (line < 0)
            return -1;
        if (!m_layouts.isWidthKnown(line))
            return line;
        m_scanLine = line + 1;
    }
}

bool TextView::longLinesToMeasure() const
{
    if (m_scanLine >= 0)
        return true;
    auto* self = const_cast<TextView*>(this);
    const qsizetype first = firstVisibleLine();
    const qsizetype last = std::min(first + visibleLineCount(), m_lines.lineCount() - 1);
    if (!self->m_layouts.isMeasured(m_lines.lineOf(m_caret.caret())))
        return true;
    for (qsizetype line = first; line <= last; ++line) {
        if (!self->m_layouts.isMeasured(line))
            return true;
    }
    return false;
}

void TextView::measureLongLines()
{
    // What is measured left of the caret moves it: the view moves with it, so nothing jumps.
    const qsizetype caretLine = m_lines.lineOf(m_caret.caret());
    const qreal caretBefore = caretRect(m_caret.caret()).left();
    qsizetype left = MeasuredWhenIdle;
    // The caret's line first, then the others on the screen, then the lines of the whole text
    // that may be the widest, so that the scroll range comes to end at its real end.
    left -= m_layouts.measureSome(caretLine, left);
    const qsizetype first = firstVisibleLine();
    const qsizetype last = std::min(first + visibleLineCount(), m_lines.lineCount() - 1);
    for (qsizetype line = first; line <= last && left > 0; ++line)
        left -= m_layouts.measureSome(line, left);
    if (left > 0 && m_scanLine >= 0)
        left -= m_layouts.measureSome(m_lines.longestLineNumber(), left);
    while (left > 0 && m_scanLine >= 0) {
        const qsizetype line = nextWidthToMeasure();
        if (line < 0) {
            m_scanLine = -1;
            m_widthsScanned = true;
            break;
        }
        left -= m_layouts.measureSome(line, left);
        if (m_layouts.isMeasured(line))
            m_scanLine = line + 1;
        // Measured for its width alone: off the screen, what it was laid out with goes.
        if (line < first || line > last)
            m_layouts.forgetLayouts(line);
    }
    const qreal moved = caretRect(m_caret.caret()).left() - caretBefore;
    updateScrollBars();
    if (moved != 0)
        setScrollX(m_scrollX + moved);
    followLineHeights();
    if (!longLinesToMeasure())
        m_measuring.stop();
    else if (m_measuring.isActive())
        m_measuring.start(0, this);
}

void TextView::measureWhenIdle(bool input)
{
    if (input ? m_measuring.isActive() : !m_measuring.isActive() && longLinesToMeasure())
        m_measuring.start(IdlePause, this);
}

void TextView::updateScrollBars()
{
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, int(std::max<qsizetype>(m_lines.lineCount() - linesFittingAtEnd(), 0)));
    vertical->setPageStep(int(visibleLineCount()));
    const int width = viewport()->width();
    // The range ends at the widest line's end: a wider window or a shorter text pulls the view
    // back rather than show blank space.
    m_scrollXMaximum = std::max<qreal>(std::ceil(contentWidth() + 2 * Margin + 1) - width, 0);
    setScrollX(m_scrollX);
}

void TextView::setScrollX(qreal x)
{
    x = std::clamp<qreal>(x, 0, m_scrollXMaximum);
    const bool moved = x != m_scrollX;
    m_scrollX = x;
    m_scrollXScale = std::max<qreal>(std::ceil(m_scrollXMaximum / MaximumScrollBarValue), 1);
    QScrollBar* horizontal = horizontalScrollBar();
    m_settingScrollX = true;
    horizontal->setRange(0, int(std::ceil(m_scrollXMaximum / m_scrollXScale)));
    horizontal->setPageStep(std::max(int(viewport()->width() / m_scrollXScale), 1));
    horizontal->setSingleStep(std::max(int(20 / m_scrollXScale), 1));
    horizontal->setValue(int(std::round(x / m_scrollXScale)));
    m_settingScrollX = false;
    if (moved)
        viewport()->update();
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
    return QRectF(x, lineRect(line).top(), caretWidth(), lineHeightOf(line));
}

void TextView::ensureCaretVisible()
{
    ensureVisible(m_caret.caret());
}

void TextView::ensureVisible(qsizetype offset)
{
    scrollToShow(offset, false);
}

void TextView::scrollToShow(qsizetype offset, bool minimally)
{
    const qsizetype line = m_lines.lineOf(snapped(offset));
    QScrollBar* vertical = verticalScrollBar();
    if (line < firstVisibleLine()) {
        vertical->setValue(int(line));
    } else if (lineRect(line).bottom() > viewport()->height()) {
        // The line comes in at the bottom: the lines above it that still fit are laid out on the
        // way, so that it shows whole whatever faces they need.
        const qreal room = viewport()->height() - Margin;
        qsizetype top = line;
        qreal used = m_layouts.layOutHeight(line);
        while (top > 0) {
            const int height = m_layouts.layOutHeight(top - 1);
            if (used + height > room)
                break;
            used += height;
            --top;
        }
        followLineHeights();
        vertical->setValue(int(top));
    }

    // What is shown around the position is measured first, so that drawing it moves nothing.
    startTurn(false);
    const qsizetype start = m_lines.lineStart(line);
    m_layouts.measureAround(
        line, std::min(snapped(offset), m_lines.lineEnd(line)) - start, viewport()->width());
    followLineHeights();
    updateScrollBars();
    const qreal x = caretRect(offset).left() - textLeft();
    const qreal width = viewport()->width() - 2 * Margin - 1;
    qreal value = m_scrollX;
    const qreal before = minimally ? 0 : width / 4;
    if (x < value)
        value = std::floor(std::max<qreal>(x - before, 0));
    else if (x > value + width)
        value = std::ceil(std::max<qreal>(x - width + before, 0));
    // A line not measured to its end yet may reach further than the range knows.
    m_scrollXMaximum = std::max(m_scrollXMaximum, value);
    setScrollX(value);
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
    // Lines as wide as the text area are remembered for the range; a narrower area needs the
    // lines between too.
    const qreal textWidth = viewport()->width() - 2 * Margin - 1;
    if (textWidth < m_wideFrom)
        restartWidthScan();
    m_wideFrom = textWidth;
    m_layouts.setWideFrom(textWidth);
    updateScrollBars();
    if (m_showStartWhenSized)
        ensureCaretVisible();
}

void TextView::scrollContentsBy(int dx, int /*dy*/)
{
    // The scroll bar moved by the user, or clamped to a shorter range.
    if (dx != 0 && !m_settingScrollX) {
        m_scrollX
            = std::min<qreal>(horizontalScrollBar()->value() * m_scrollXScale, m_scrollXMaximum);
        // Scrolled away by hand: a later resize leaves the view where the user put it.
        m_showStartWhenSized = false;
    }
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

bool TextView::viewportEvent(QEvent* event)
{
    // A click, a drag or the wheel may measure a line so far again, the paint after it sharing
    // its budget; a paint of its own may too, unless the last one ran out: a caret blinking on a
    // line of a gigabyte leaves it to the idle turns.
    switch (event->type()) {
    case QEvent::Paint:
        if (!m_turnStarted && !m_paintsRanOut)
            m_layouts.refillBudget();
        m_turnStarted = false;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::DragMove:
    case QEvent::Drop:
        startTurn(true);
        break;
    default:
        break;
    }
    const bool handled = QAbstractScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Paint)
        m_paintsRanOut = m_layouts.budgetSpent();
    return handled;
}

void TextView::startTurn(bool input)
{
    if (!m_turnStarted)
        m_layouts.refillBudget();
    m_turnStarted = true;
    m_paintsRanOut = false;
    if (input)
        measureWhenIdle(true);
}

bool TextView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
        startTurn(true);
        break;
    default:
        break;
    }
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
