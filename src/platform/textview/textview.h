#pragma once

#include "platform/text/piecetext.h"
#include "platform/textview/caretmodel.h"
#include "platform/textview/lineindex.h"
#include "platform/textview/linelayouts.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QInputMethodEvent>

class QMimeData;

namespace quillet {

// A view of a piece table that lays out only the lines on the screen. The text is the only copy
// there is: the view draws it line by line through a cache of layouts, and every change goes
// through replace(), which changes the text, its line index and what is shown together.
//
// Offsets count a line break as CR LF, two characters; a lone CR or LF is a character of its line,
// shown as a visible stand-in. The caret and the anchor of the selection are offsets that never
// fall between the CR and the LF of a break.
class TextView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    const PieceText& content() const { return m_text; }
    const LineIndex& lines() const { return m_lines; }
    qsizetype length() const { return m_text.length(); }

    qsizetype caret() const { return m_caret.caret(); }
    qsizetype anchor() const { return m_caret.anchor(); }
    qsizetype selectionStart() const { return m_caret.selectionStart(); }
    qsizetype selectionEnd() const { return m_caret.selectionEnd(); }
    bool hasSelection() const { return m_caret.hasSelection(); }
    // Selects from `anchor` to `caret`; each is clamped to the text and moved out of a break.
    void setSelection(qsizetype anchor, qsizetype caret);
    void setCaret(qsizetype caret) { setSelection(caret, caret); }

    // The one edit: replaces `count` characters at `start` with `text` and puts the caret after.
    void replace(qsizetype start, qsizetype count, const QString& text);
    // Shows a new text with the caret at its start.
    void resetText(const PieceText& text);
    // Takes the text again, now that more of it is known (the rest of a file read after its
    // first screen), keeping the caret, the selection and the scrolled place. Not an edit: no
    // textReplaced.
    void continueText(const PieceText& text);

    void ensureCaretVisible();
    // Scrolls as little as it takes to show the caret position at `offset`.
    void ensureVisible(qsizetype offset);
    // The caret position nearest to a point of the viewport, or with `onCharacter` the start of
    // the character under it.
    qsizetype offsetAt(QPointF viewportPoint, bool onCharacter = false) const;
    // Where the caret stands at `offset`, in viewport coordinates.
    QRectF caretRect(qsizetype offset) const;
    // The characters of a line as the view lays them out, stand-ins in place.
    QString shownLine(qsizetype line) const;
    // What the view shows, its lines joined by LF: the form the tests compare with the text.
    QString shownText() const;
    // The form the view shows a text in: CR LF as LF, other characters it cannot show as
    // themselves as stand-ins.
    static QString toDisplayForm(QStringView text);

    // The whole width of the text area's lines: the widest of those measured, or the longest line
    // at the font's average width while the lines that may be the widest are not all measured.
    qreal contentWidth() const;
    // The height of a line in the font alone; a line drawn in a taller face is taller.
    int lineHeight() const { return m_layouts.lineHeight(); }
    // The height of `line` as far as it has been laid out, the font's elsewhere.
    int lineHeightOf(qsizetype line) const { return m_layouts.heightOf(line); }
    qsizetype firstVisibleLine() const;
    // Whether long lines are still being measured, or will be at the user's next pause: until
    // then a part of a line too long to measure at a key may stand at an estimate.
    bool measuringLongLines() const { return m_measuring.isActive(); }
    qsizetype visibleLineCount() const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // After every change of the text: `removed` characters at `start` became `inserted` ones.
    void textReplaced(qsizetype start, qsizetype removed, qsizetype inserted);
    void selectionMoved();

protected:
    // What a selection puts on the clipboard, the X11 selection or a drag.
    virtual QMimeData* createMimeDataFromSelection() const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

    // The caret movement of a navigation key, or false for a key that moves nothing.
    bool moveByKey(QKeyEvent& event);
    // Hands the selection to the X11 selection, as the desktop expects after selecting.
    void offerSelection();
    // Where what the view holds around [first, last) (its line breaks and the layouts it drew)
    // is not the text, described for a report; empty where they agree.
    QString viewDisagreement(qsizetype first, qsizetype last) const;
    QString lineDisagreement(qsizetype line, qsizetype first, qsizetype last) const;
    // Indexes and lays out the text again from scratch.
    void rebuildView();
    // The marker of where a drop would land, or none.
    void setDropMarker(std::optional<qsizetype> offset);
    bool inTripleClickWindow(QPointF position) const;
    // Which way a step goes in the text: towards its end or its start.
    enum class Toward { End, Start };
    // The next caret position that way: one grapheme or one word.
    qsizetype stepFrom(qsizetype offset, Toward toward, CaretModel::Unit unit) const;
    // Ends an input method's composition where it is: what was composed becomes text there.
    void commitComposition();

private:
    enum class MouseUnit { Character, Word, Line };

    // Keys the text area takes before any shortcut of the window: typing, moving and editing.
    static bool isTextEditingKey(const QKeyEvent& key);

    void updateScrollBars();
    // How far the text is scrolled to the left, in pixels. The horizontal scroll bar counts in
    // int: past that it counts in steps of several pixels, and this keeps the exact place.
    qreal scrollX() const { return m_scrollX; }
    void setScrollX(qreal x);
    // Scrolls to show the caret position at `offset`; `minimally` as far as it takes and no
    // further, as a drag does, rather than bringing some of what follows into view too.
    void scrollToShow(qsizetype offset, bool minimally);
    void updateFontMetrics();
    // Takes the heights of the lines laid out since last time into the scroll range.
    void followLineHeights();
    // How many lines at the text's end fit in the view whole.
    qsizetype linesFittingAtEnd() const;
    // Measures, a little at a time, the long lines whose widths the view still guesses.
    void measureLongLines();
    bool longLinesToMeasure() const;
    // Starts measuring once the user pauses, if there is anything to measure; after `input`,
    // puts off measuring already under way until the next pause.
    void measureWhenIdle(bool input);
    // Input, or a jump: what it shows may be measured anew, once until the next paint, and after
    // `input` measuring in the background waits.
    void startTurn(bool input);
    // Looks for the widest line again from the text's start.
    void restartWidthScan();
    // The next line that may be the widest and is not measured, from m_scanLine on; -1 at the end.
    qsizetype nextWidthToMeasure();
    int caretWidth() const;
    void restartCaretBlink();
    void updateCaret();
    QRectF lineRect(qsizetype line) const;
    qreal textLeft() const;
    qsizetype snapped(qsizetype offset) const { return m_caret.snapped(offset); }
    qsizetype lineFromY(qreal y) const;
    qsizetype verticalStep(qsizetype offset, qsizetype lines) const;
    void selectByMouse(QPointF position);
    void autoScrollStep();
    void paintLine(QPainter& painter, qsizetype line, qreal top);
    void paintComposition(QPainter& painter, qsizetype line, qreal top);

    PieceText m_text;
    LineIndex m_lines;
    LineLayouts m_layouts;
    CaretModel m_caret;
    quint64 m_heightsSeen = 0;
    qreal m_scrollX = 0;
    qreal m_scrollXMaximum = 0;
    qreal m_scrollXScale = 1;
    bool m_settingScrollX = false;
    QBasicTimer m_measuring;
    // Where the search for the widest line stands, -1 when it is through; and whether it has
    // been through the whole text since it was shown.
    qsizetype m_scanLine = 0;
    bool m_widthsScanned = false;
    qreal m_wideFrom = 0;
    // Whether the last paint spent all it may measure, and whether input or a jump since then
    // has measured on a budget the next paint shares.
    bool m_paintsRanOut = false;
    bool m_turnStarted = false;

    QBasicTimer m_blink;
    bool m_caretShown = true;

    QString m_preedit;
    QList<QInputMethodEvent::Attribute> m_preeditAttributes;
    int m_preeditCaret = 0;

    std::optional<qsizetype> m_dropMarker;

    bool m_mouseSelecting = false;
    MouseUnit m_mouseUnit = MouseUnit::Character;
    // What a word or line selection by mouse started from, kept whole while the pointer moves.
    std::pair<qsizetype, qsizetype> m_mouseOrigin;
    QPointF m_lastMousePosition;
    QBasicTimer m_autoScroll;
    QPointF m_doubleClickPosition;
    // A text that opens on a right-to-left line shows that line's start once the view has its
    // size, unless the user has moved first.
    bool m_showStartWhenSized = false;
    qint64 m_doubleClickTime = 0;
};

} // namespace quillet
