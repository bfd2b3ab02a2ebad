// Lines too long to shape in one go are shaped in pieces. A user must never see where: every
// caret stop, word step, word deletion, caret position, double-clicked word and typed character
// near a cut is held to the same line laid out whole by QTextLayout. The caret stays in sight in
// such lines, and lines in any script keep to their own rows.
#include "platform/textview/lineindex.h"
#include "platform/textview/textbox.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <optional>

using namespace quillet;

namespace {

// A proportional face, so that widths differ from character to character as they do for most
// users; tabs stop every eight average widths of it.
QFont viewFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(15);
    return font;
}

QString repeated(const QString& unit, qsizetype times)
{
    QString text;
    text.reserve(unit.size() * times);
    for (qsizetype i = 0; i < times; ++i)
        text += unit;
    return text;
}

// Words of the given units joined by `separator` until the text has at least `length` characters.
QString wordsOf(const QStringList& words, QChar separator, qsizetype length)
{
    QString text;
    for (qsizetype i = 0; text.size() < length; ++i)
        text += words[i % words.size()] + separator;
    return text;
}

QString escaped(QStringView text)
{
    QString shown;
    for (const QChar c : text)
        shown += c.unicode() >= 0x20 && c.unicode() < 0x7F
            ? QString(c)
            : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    return shown;
}

QString row()
{
    return QStringLiteral("[%1]").arg(QString::fromUtf8(QTest::currentDataTag()));
}

// Where two texts part, with a little of each around it.
QString whereTheyDiffer(const QString& actual, const QString& expected)
{
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const qsizetype from = std::max<qsizetype>(at - 6, 0);
    return QStringLiteral("from column %1 the view's text reads \"%2\", expected \"%3\"")
        .arg(at)
        .arg(escaped(QStringView(actual).mid(from, 16)),
            escaped(QStringView(expected).mid(from, 16)));
}

// The line laid out whole: the reference for where everything in it is.
class WholeLine
{
public:
    // `startX` is how far past a tab stop the text starts, for the tab stops of a part of a line.
    WholeLine(const QString& text, const QFont& font, std::optional<bool> rightToLeft = {},
        qreal startX = 0)
        : m_text(text)
        , m_layout(text, font)
        , m_rightToLeft(rightToLeft.value_or(text.isRightToLeft()))
    {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTabStopDistance(8 * QFontMetricsF(font).averageCharWidth());
        option.setTextDirection(m_rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        if (startX > 0) {
            // A layout counts tab stops from its own start: they move back by where it starts.
            const qreal stop = std::round(option.tabStopDistance() * 64) / 64;
            QList<QTextOption::Tab> stops;
            for (qreal at = stop - startX; at < 1e5; at += stop)
                stops.append(QTextOption::Tab(at, QTextOption::LeftTab));
            option.setTabs(stops);
        }
        m_layout.setTextOption(option);
        m_layout.setCacheEnabled(true);
        m_layout.beginLayout();
        QTextLine line = m_layout.createLine();
        line.setPosition(QPointF(0, 0));
        line.setLineWidth(4e6);
        m_layout.endLayout();
    }

    const QString& text() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    // Right and Left follow the line's direction: on a right-to-left line Right goes back.
    bool rightToLeft() const { return m_rightToLeft; }

    qsizetype next(qsizetype column, QTextLayout::CursorMode mode) const
    {
        return m_layout.nextCursorPosition(int(column), mode);
    }
    qsizetype previous(qsizetype column, QTextLayout::CursorMode mode) const
    {
        return m_layout.previousCursorPosition(int(column), mode);
    }
    qsizetype stepRight(qsizetype column, QTextLayout::CursorMode mode) const
    {
        return m_rightToLeft ? previous(column, mode) : next(column, mode);
    }
    qsizetype stepLeft(qsizetype column, QTextLayout::CursorMode mode) const
    {
        return m_rightToLeft ? next(column, mode) : previous(column, mode);
    }
    qreal x(qsizetype column) const { return m_layout.lineAt(0).cursorToX(int(column)); }
    qsizetype cursorAt(qreal x) const { return m_layout.lineAt(0).xToCursor(x); }
    qsizetype stopAtOrBefore(qsizetype column) const
    {
        column = std::clamp<qsizetype>(column, 0, length());
        while (column > 0 && !m_layout.isValidCursorPosition(int(column)))
            --column;
        return column;
    }
    // The caret stops in [from, to].
    QList<qsizetype> stops(qsizetype from, qsizetype to) const
    {
        QList<qsizetype> found;
        for (qsizetype at = stopAtOrBefore(from); at <= std::min(to, length());
             at = next(at, QTextLayout::SkipCharacters)) {
            if (at >= from)
                found << at;
            if (at == length())
                break;
        }
        return found;
    }
    // The word a double-click at caret position `column` takes, by the rule of the toolkit's own
    // text widgets.
    std::pair<qsizetype, qsizetype> wordUnderCursor(qsizetype column) const
    {
        if (!m_document) {
            m_document.emplace();
            m_document->setPlainText(m_text);
        }
        QTextCursor cursor(&*m_document);
        cursor.setPosition(int(column));
        cursor.select(QTextCursor::WordUnderCursor);
        return { cursor.selectionStart(), cursor.selectionEnd() };
    }

private:
    QString m_text;
    QTextLayout m_layout;
    bool m_rightToLeft;
    mutable std::optional<QTextDocument> m_document;
};

// The regions checked stop by stop: around the cuts at about 2,048 and 4,096 characters, and the
// line's two ends.
QList<std::pair<qsizetype, qsizetype>> regions(qsizetype length)
{
    QList<std::pair<qsizetype, qsizetype>> found
        = { { 0, 40 }, { 1900, 2200 }, { 3950, 4250 }, { length - 40, length } };
    for (auto& [from, to] : found)
        to = std::min(to, length);
    return found;
}

// A few caret stops on both sides of each cut, for the checks that edit or click.
QList<qsizetype> probes(const WholeLine& whole)
{
    QList<qsizetype> found;
    for (const qsizetype column : { 1995, 2000 })
        found << whole.stopAtOrBefore(column);
    for (const qsizetype cut : { 2048, 4096 }) {
        for (const qsizetype delta : { -53, -8, -2, -1, 0, 1, 2, 3, 8, 53 }) {
            const qsizetype column = whole.stopAtOrBefore(cut + delta);
            if (column > 0 && column < whole.length() && !found.contains(column))
                found << column;
        }
    }
    return found;
}

struct Shown
{
    explicit Shown(const QString& text)
    {
        box.setFont(viewFont());
        box.resize(900, 240);
        box.setText(text);
        box.show();
        QApplication::setActiveWindow(&box);
        box.setFocus();
    }
    QWidget* viewport() const { return box.viewport(); }
    // Whether the caret position at `offset` is on the screen, once the screen is drawn: drawing
    // measures what was only estimated before, and the caret must be in view after that.
    bool inView(qsizetype offset) const
    {
        QApplication::processEvents();
        return viewport()->rect().contains(box.caretRect(offset).toRect());
    }
    TextBox box;
};

void addLongLines()
{
    QTest::addColumn<QString>("line");
    // Each flag is a pair of regional indicators, two surrogate pairs: a stop every 4 characters,
    // offset by the two letters in front.
    QTest::newRow("flags") << QStringLiteral("ab")
            + repeated(QStringLiteral("\U0001F1E9\U0001F1EA"), 1500);
    QTest::newRow("skin tones") << QStringLiteral("ab")
            + repeated(QStringLiteral("\U0001F44B\U0001F3FD"), 1500);
    QTest::newRow("zwj families") << repeated(
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 "), 500);
    const QStringList latin = { QStringLiteral("lorem"), QStringLiteral("ipsum"),
        QStringLiteral("dolor"), QStringLiteral("sit"), QStringLiteral("amet"),
        QStringLiteral("consectetur"), QStringLiteral("adipiscing"), QStringLiteral("elit") };
    // Exactly 2,048 Latin characters, the last a blank, then a Hebrew word.
    QString before = wordsOf(latin, u' ', 2047).left(2047) + u' ';
    before[2046] = u'x'; // one blank, not two, before the Hebrew
    QTest::newRow("latin then hebrew") << before
            + QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ")
            + wordsOf(latin, u' ', 2400);
    QTest::newRow("hebrew") << repeated(
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, \u05D3\u05D1\u05E8 "),
        400);
    QTest::newRow("tabs") << repeated(QStringLiteral("a\t"), 3000);
    QTest::newRow("tab-separated rows") << wordsOf(
        { QStringLiteral("username"), QStringLiteral("password"), QStringLiteral("comment"),
            QStringLiteral("id"), QStringLiteral("a longer cell of words"), QStringLiteral("x") },
        u'\t', 6000);
    QTest::newRow("cjk") << repeated(
        QStringLiteral("\u4E2D\u6587\u7684\u4E00\u884C\uFF0C\u6F22\u5B57\u3068\u65E5\u672C\u8A9E"
                       "\u306E\u30C6\u30AD\u30B9\u30C8\u3002"),
        300);
    QByteArray bytes(4500, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919 + 13) % 251);
    QTest::newRow("base64 token") << QString::fromLatin1(bytes.toBase64());
    QTest::newRow("combining accents")
        << repeated(QStringLiteral("e\u0301a\u0300\u0323 cafe\u0301 n\u0303o\u0308 "), 300);
    // Clusters longer than the few characters a step looks at: a regional indicator carrying a
    // hundred marks, cut or not.
    QTest::newRow("regional indicators with marks") << QStringLiteral("ab")
            + repeated(
                QStringLiteral("x\U0001F1E9") + QString(100, QChar(0x0301)) + QStringLiteral(" "),
                60);
}

// Lines whose directions mix in runs longer than a piece.
void addMixedLines()
{
    QTest::addColumn<QString>("line");
    QString hebrew = QStringLiteral("Latin ");
    for (int word = 1; word <= 1000; ++word)
        hebrew += QStringLiteral("\u05E9\u05DC\u05D5\u05DD %1 ").arg(word);
    QTest::newRow("latin then 1,000 hebrew words") << hebrew;
    QString latin = QStringLiteral("\u05E9\u05DC\u05D5\u05DD ");
    for (int word = 1; word <= 1000; ++word)
        latin += QStringLiteral("hello %1 ").arg(word);
    QTest::newRow("hebrew then 1,000 latin words") << latin;
    QString both;
    for (int part = 0; part < 6; ++part)
        both += repeated(part % 2 ? QStringLiteral("\u05D3\u05D1\u05E8 ") : QStringLiteral("word "),
            400 + 97 * part);
    QTest::newRow("long runs of both") << both;
}

} // namespace

class LongLinesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void caretStepsAreTheWholeLines_data() { addLongLines(); }
    void caretStepsAreTheWholeLines();
    void wordStepsAreTheWholeLines_data() { addLongLines(); }
    void wordStepsAreTheWholeLines();
    void wordDeletionsTakeTheWholeLinesWords_data() { addLongLines(); }
    void wordDeletionsTakeTheWholeLinesWords();
    void caretPositionsAreTheWholeLines_data() { addLongLines(); }
    void caretPositionsAreTheWholeLines();
    void doubleClickSelectsTheWholeLinesWord_data() { addLongLines(); }
    void doubleClickSelectsTheWholeLinesWord();
    void typingNextToACutKeepsClustersWhole_data() { addLongLines(); }
    void typingNextToACutKeepsClustersWhole();
    void jumpsAndTypingKeepTheCaretInView_data() { addLongLines(); }
    void jumpsAndTypingKeepTheCaretInView();
    void aMatchFarIntoALineOfTabsIsShown();
    void aLineOfAnyScriptKeepsToItsRow_data();
    void aLineOfAnyScriptKeepsToItsRow();
    void linesOfMixedScriptsDoNotOverlap();
    void directionsMixAsInTheWholeLine_data() { addMixedLines(); }
    void directionsMixAsInTheWholeLine();
    void identicalLongLinesLineUp_data();
    void identicalLongLinesLineUp();
    void theRangeEndsAtTheWidestLinesEnd();
};

void LongLinesTest::initTestCase()
{
    // Double-clicks here come quickly one after another; a short interval keeps each its own.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(20);
}

// Walks the caret by Right through each region and by Left back, checking each stop, the one
// that leaves the region included.
static QString stepProblem(Shown& shown, const WholeLine& whole, Qt::KeyboardModifiers modifiers,
    QTextLayout::CursorMode mode, const QString& name)
{
    for (const auto& [from, to] : regions(whole.length())) {
        for (const Qt::Key key : { Qt::Key_Right, Qt::Key_Left }) {
            const bool right = key == Qt::Key_Right;
            qsizetype at = whole.stopAtOrBefore(right != whole.rightToLeft() ? from : to);
            shown.box.setCaret(at);
            for (int guard = 0; guard < 1000; ++guard) {
                const qsizetype expected
                    = right ? whole.stepRight(at, mode) : whole.stepLeft(at, mode);
                if (expected == at)
                    break;
                QTest::keyClick(&shown.box, key, modifiers);
                if (shown.box.caret() != expected)
                    return QStringLiteral(
                        "%1 %2%3 from column %4 went to %5, the whole line's stop is %6")
                        .arg(row(), name, right ? QStringLiteral("Right") : QStringLiteral("Left"))
                        .arg(at)
                        .arg(shown.box.caret())
                        .arg(expected);
                if (expected < from || expected > to)
                    break;
                at = expected;
            }
        }
    }
    return {};
}

void LongLinesTest::caretStepsAreTheWholeLines()
{
    QFETCH(QString, line);
    Shown shown(line);
    const WholeLine whole(line, shown.box.font());
    const QString problem = stepProblem(shown, whole, {}, QTextLayout::SkipCharacters, QString());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void LongLinesTest::wordStepsAreTheWholeLines()
{
    QFETCH(QString, line);
    Shown shown(line);
    const WholeLine whole(line, shown.box.font());
    const QString problem = stepProblem(
        shown, whole, Qt::ControlModifier, QTextLayout::SkipWords, QStringLiteral("Ctrl+"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void LongLinesTest::wordDeletionsTakeTheWholeLinesWords()
{
    QFETCH(QString, line);
    Shown shown(line);
    const WholeLine whole(line, shown.box.font());
    for (const qsizetype at : probes(whole)) {
        const qsizetype wordStart = whole.previous(at, QTextLayout::SkipWords);
        shown.box.setText(line);
        shown.box.setCaret(at);
        QTest::keyClick(&shown.box, Qt::Key_Backspace, Qt::ControlModifier);
        const QString afterBackspace = line.left(wordStart) + line.mid(at);
        QVERIFY2(shown.box.text() == afterBackspace,
            qPrintable(QStringLiteral("%1 Ctrl+Backspace at column %2 should take back to %3 (%4)")
                           .arg(row())
                           .arg(at)
                           .arg(wordStart)
                           .arg(whereTheyDiffer(shown.box.text(), afterBackspace))));

        const qsizetype wordEnd = whole.next(at, QTextLayout::SkipWords);
        shown.box.setText(line);
        shown.box.setCaret(at);
        QTest::keyClick(&shown.box, Qt::Key_Delete, Qt::ControlModifier);
        const QString afterDelete = line.left(at) + line.mid(wordEnd);
        QVERIFY2(shown.box.text() == afterDelete,
            qPrintable(QStringLiteral("%1 Ctrl+Delete at column %2 should take up to %3 (%4)")
                           .arg(row())
                           .arg(at)
                           .arg(wordEnd)
                           .arg(whereTheyDiffer(shown.box.text(), afterDelete))));
    }
}

void LongLinesTest::caretPositionsAreTheWholeLines()
{
    QFETCH(QString, line);
    Shown shown(line);
    const WholeLine whole(line, shown.box.font());
    // The caret rectangle is in the viewport's coordinates, so each column is measured from a
    // reference column on the screen with it, kept as long as it stays in view: across a cut
    // when the cut is on the screen.
    // The layout keeps the tab stop distance in 64ths of a pixel.
    const qreal stop = std::round(8 * QFontMetricsF(shown.box.font()).averageCharWidth() * 64) / 64;
    for (const auto& [from, to] : regions(whole.length())) {
        const QList<qsizetype> stops = whole.stops(from, to);
        if (stops.isEmpty())
            continue;
        // The toolkit's own layout shapes at most 4,096 characters at a time, and draws a cluster
        // across that boundary in two halves: the region is measured from a layout of the line
        // from the region on, which holds it whole, with the tab stops where they are.
        const qsizetype base = stops.first();
        const WholeLine part(line.mid(base), shown.box.font(), whole.rightToLeft(),
            whole.rightToLeft() ? 0 : std::fmod(whole.x(base), stop));
        auto partX = [&](qsizetype column) { return part.x(column - base); };
        qsizetype reference = stops.first();
        qsizetype previous = reference;
        for (const qsizetype at : stops) {
            shown.box.ensureVisible(at);
            if (!shown.inView(reference))
                reference = shown.inView(previous) ? previous : at;
            const qreal shift = shown.box.caretRect(reference).left() - partX(reference);
            const qreal viewX = shown.box.caretRect(at).left() - shift;
            QVERIFY2(std::abs(viewX - partX(at)) < 1,
                qPrintable(QStringLiteral("%1 column %2 is at x %3 in the view, at %4 in the whole "
                                          "line (both measured from column %5)")
                               .arg(row())
                               .arg(at)
                               .arg(viewX - partX(reference))
                               .arg(partX(at) - partX(reference))
                               .arg(reference)));
            previous = at;
        }
    }
}

void LongLinesTest::doubleClickSelectsTheWholeLinesWord()
{
    QFETCH(QString, line);
    Shown shown(line);
    const WholeLine whole(line, shown.box.font());
    for (const qsizetype at : probes(whole)) {
        // A quarter into the character after `at`: the click puts the caret at `at`, so after a
        // word, on the near half of the blank that follows it.
        const qsizetype after = whole.next(at, QTextLayout::SkipCharacters);
        shown.box.ensureVisible(after);
        shown.box.ensureVisible(at);
        const QRectF here = shown.box.caretRect(at);
        const QRectF there = shown.box.caretRect(after);
        const QPoint click(
            qRound(here.left() * 0.75 + there.left() * 0.25), qRound(here.center().y()));
        // Where directions meet, one x stands for two caret positions; a click there belongs to
        // the one the layout hands back, which is not `at`.
        if (whole.cursorAt(click.x() - here.left() + whole.x(at)) != at)
            continue;
        QTest::mouseDClick(shown.viewport(), Qt::LeftButton, {}, click);
        QTest::qWait(QApplication::doubleClickInterval() + 10);
        const auto [start, end] = whole.wordUnderCursor(at);
        QVERIFY2(shown.box.selectionStart() == start && shown.box.selectionEnd() == end,
            qPrintable(
                QStringLiteral("%1 a double-click at column %2 selected [%3, %4) \"%5\", the word "
                               "there is [%6, %7) \"%8\"")
                    .arg(row())
                    .arg(at)
                    .arg(shown.box.selectionStart())
                    .arg(shown.box.selectionEnd())
                    .arg(escaped(shown.box.selText().left(40)))
                    .arg(start)
                    .arg(end)
                    .arg(escaped(
                        QStringView(line).mid(start, std::min<qsizetype>(end - start, 40))))));
    }
}

void LongLinesTest::typingNextToACutKeepsClustersWhole()
{
    QFETCH(QString, line);
    Shown shown(line);
    const WholeLine whole(line, shown.box.font());
    for (const qsizetype cut : { 2048, 4096 }) {
        for (const qsizetype at : whole.stops(cut - 6, cut + 6)) {
            // The caret comes to `at` by a key, as a user's does.
            const qsizetype from = whole.stepLeft(at, QTextLayout::SkipCharacters);
            shown.box.setText(line);
            shown.box.setCaret(from);
            QTest::keyClick(&shown.box, Qt::Key_Right);
            QTest::keyClicks(&shown.box, QStringLiteral("x"));
            const QString expected = line.left(at) + u'x' + line.mid(at);
            QVERIFY2(shown.box.text() == expected,
                qPrintable(QStringLiteral("%1 Right from column %2 and typing x: %3")
                               .arg(row())
                               .arg(from)
                               .arg(whereTheyDiffer(shown.box.text(), expected))));
        }
    }
}

void LongLinesTest::jumpsAndTypingKeepTheCaretInView()
{
    QFETCH(QString, line);
    Shown shown(line);
    const WholeLine whole(line, shown.box.font());
    auto caretShown = [&](const QString& after) {
        const qsizetype caret = shown.box.caret();
        if (shown.inView(caret))
            return QString();
        const QRectF rect = shown.box.caretRect(caret);
        return QStringLiteral("%1 after %2 the caret at column %3 is at x %4, y %5, outside the "
                              "viewport %6 x %7")
            .arg(row(), after)
            .arg(caret)
            .arg(rect.left())
            .arg(rect.top())
            .arg(shown.viewport()->width())
            .arg(shown.viewport()->height());
    };
    // Jumps as Find and Go To make them, far both ways.
    const qsizetype length = whole.length();
    for (const qsizetype target : { length / 2, length, qsizetype(100), qsizetype(4100),
             qsizetype(2050), length - 700, qsizetype(0), length * 3 / 4 }) {
        const qsizetype at = whole.stopAtOrBefore(target);
        shown.box.setCaret(at);
        shown.box.ensureCaretVisible();
        const QString problem = caretShown(QStringLiteral("a jump to column %1").arg(at));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    // Left and Right near a cut.
    shown.box.setCaret(whole.stopAtOrBefore(4110));
    shown.box.ensureCaretVisible();
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(&shown.box, i < 20 ? Qt::Key_Left : Qt::Key_Right);
        const QString problem = caretShown(QStringLiteral("Left or Right"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    // Typing at the far end, and in the middle.
    QTest::keyClick(&shown.box, Qt::Key_End);
    QTest::keyClicks(&shown.box, QStringLiteral("Z"));
    QString problem = caretShown(QStringLiteral("typing at the end"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    shown.box.setCaret(whole.stopAtOrBefore(length * 3 / 5));
    shown.box.ensureCaretVisible();
    for (int i = 0; i < 5; ++i) {
        QTest::keyClicks(&shown.box, QStringLiteral("Z"));
        problem = caretShown(QStringLiteral("typing in the middle"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

void LongLinesTest::aMatchFarIntoALineOfTabsIsShown()
{
    const QString line = repeated(QStringLiteral("a\t"), 24576) + QStringLiteral("xyNEEDLE")
        + repeated(QStringLiteral("b\t"), 4000);
    const qsizetype needle = line.indexOf(QStringLiteral("NEEDLE"));
    Shown shown(line);
    // What Find does with a match: selects it and shows it.
    shown.box.setSelection(needle, needle + 6);
    shown.box.ensureCaretVisible();
    QVERIFY2(shown.inView(needle + 6) && shown.inView(needle),
        qPrintable(QStringLiteral("the match at columns %1-%2 is at x %3-%4, the viewport %5 wide")
                       .arg(needle)
                       .arg(needle + 6)
                       .arg(shown.box.caretRect(needle).left())
                       .arg(shown.box.caretRect(needle + 6).left())
                       .arg(shown.viewport()->width())));
    // The match and the characters before it are drawn where the whole line has them.
    const WholeLine whole(line, shown.box.font());
    const qreal drawn
        = shown.box.caretRect(needle + 6).left() - shown.box.caretRect(needle - 2).left();
    const qreal expected = whole.x(needle + 6) - whole.x(needle - 2);
    QVERIFY2(std::abs(drawn - expected) < 1,
        qPrintable(QStringLiteral("\"xyNEEDLE\" is %1 px wide in the view, %2 in the whole line")
                       .arg(drawn)
                       .arg(expected)));
    QTest::keyClicks(&shown.box, QStringLiteral("Z"));
    QCOMPARE(shown.box.text().mid(needle - 2, 4), QStringLiteral("xyZb"));
    QVERIFY2(shown.inView(shown.box.caret()),
        qPrintable(QStringLiteral("after typing Z the caret is at x %1")
                       .arg(shown.box.caretRect(shown.box.caret()).left())));
}

void LongLinesTest::aLineOfAnyScriptKeepsToItsRow_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("latin accents")
        << QStringLiteral("\u00C5ngstr\u00F6m \u00C9\u00CE\u00D5 \u01FA\u01FC gjpqy \u00FF\u0327");
    QTest::newRow("chinese") << QStringLiteral(
        "\u4E2D\u6587\u7684\u4E00\u884C\uFF0C\u6C49\u5B57\u5728"
        "\u8FD9\u91CC\u3002");
    QTest::newRow("emoji") << QStringLiteral(
        "\U0001F600 \U0001F44B\U0001F3FD \U0001F1E9\U0001F1EA emoji");
    QTest::newRow("devanagari") << QStringLiteral(
        "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E "
        "\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F \u0930\u0942\u092A");
    QTest::newRow("arabic") << QStringLiteral(
        "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
}

// The rows of the viewport that hold ink: any pixel but the background's.
static std::pair<int, int> inkRows(const QImage& image, QRgb background)
{
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return { top, bottom };
}

void LongLinesTest::aLineOfAnyScriptKeepsToItsRow()
{
    QFETCH(QString, line);
    // The line between two empty ones: any ink outside its own rows is its own, spilt over.
    TextBox box;
    box.setFont(viewFont());
    box.resize(600, 200);
    box.setText(QStringLiteral("\r\n") + line + QStringLiteral("\r\n"));
    box.show();
    box.clearFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setCaret(2 + line.size() / 2);

    // The rows of the viewport that belong to each line, as a click sees them.
    QWidget* viewport = box.viewport();
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < viewport->height(); ++y) {
        if (box.lines().lineOf(box.offsetAt(QPointF(20, y))) == 1) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    QVERIFY2(top >= 0, qPrintable(row() + QStringLiteral(" no row of the viewport is the line's")));

    const QImage shot = viewport->grab().toImage();
    const QRgb background = shot.pixel(viewport->width() - 1, viewport->height() - 1);
    const auto [inkTop, inkBottom] = inkRows(shot, background);
    QVERIFY2(inkTop >= top && inkBottom <= bottom,
        qPrintable(QStringLiteral("%1 the line's ink runs from y %2 to %3, its rows are %4 to %5")
                       .arg(row())
                       .arg(inkTop)
                       .arg(inkBottom)
                       .arg(top)
                       .arg(bottom)));

    // Nothing of a glyph is cut off: the ink is as tall as where the line is drawn whole.
    QTextLayout layout(line, box.font());
    layout.beginLayout();
    QTextLine whole = layout.createLine();
    whole.setLineWidth(2000);
    layout.endLayout();
    QImage reference(
        int(whole.naturalTextWidth()) + 40, int(whole.height()) * 4, QImage::Format_RGB32);
    reference.fill(Qt::white);
    {
        QPainter painter(&reference);
        painter.setPen(Qt::black);
        layout.draw(&painter, QPointF(20, whole.height() * 1.5));
    }
    const auto [referenceTop, referenceBottom] = inkRows(reference, qRgb(255, 255, 255));
    QVERIFY2(inkBottom - inkTop >= referenceBottom - referenceTop - 1,
        qPrintable(QStringLiteral("%1 the view draws %2 rows of ink, the line has %3")
                       .arg(row())
                       .arg(inkBottom - inkTop + 1)
                       .arg(referenceBottom - referenceTop + 1)));

    // The caret covers its own line and no other.
    const QRectF caret = box.caretRect(box.caret());
    QVERIFY2(caret.top() >= top && caret.bottom() <= bottom + 1,
        qPrintable(QStringLiteral("%1 the caret spans y %2 to %3, the line's rows are %4 to %5")
                       .arg(row())
                       .arg(caret.top())
                       .arg(caret.bottom())
                       .arg(top)
                       .arg(bottom)));
}

void LongLinesTest::linesOfMixedScriptsDoNotOverlap()
{
    const QStringList lines = { QStringLiteral("Latin \u00C5\u00C9 gjpqy"),
        QStringLiteral("\u4E2D\u6587\u7684\u4E00\u884C"),
        QStringLiteral("\U0001F600 \U0001F44B\U0001F3FD emoji"),
        QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E"),
        QStringLiteral("Latin again") };
    Shown shown(lines.join(QStringLiteral("\r\n")));
    for (qsizetype line = 0; line + 1 < lines.size(); ++line) {
        const QRectF upper = shown.box.caretRect(shown.box.lines().lineStart(line));
        const QRectF lower = shown.box.caretRect(shown.box.lines().lineStart(line + 1));
        QVERIFY2(upper.bottom() <= lower.top() + 0.01,
            qPrintable(QStringLiteral("line %1 reaches down to y %2, line %3 starts at y %4")
                           .arg(line)
                           .arg(upper.bottom())
                           .arg(line + 1)
                           .arg(lower.top())));
    }
}

void LongLinesTest::directionsMixAsInTheWholeLine()
{
    QFETCH(QString, line);
    Shown shown(line);
    QVERIFY(QTest::qWaitForWindowExposed(&shown.box));
    const WholeLine whole(line, shown.box.font());
    // The line opens showing its start, on whichever side that is.
    QVERIFY2(shown.inView(0),
        qPrintable(QStringLiteral("%1 the line opens with its start at x %2")
                       .arg(row())
                       .arg(shown.box.caretRect(0).left())));
    // Where a column stands from another 40 columns before it, both on the screen, is where the
    // whole line has it. Only columns inside a word are compared: where directions meet one
    // column has two places, and either is right.
    auto insideWord = [&](qsizetype column) {
        return column > 0 && column < line.size() && line[column - 1].isLetter()
            && line[column].isLetter();
    };
    int compared = 0;
    for (qsizetype at = 47; at < line.size(); at += 3) {
        const qsizetype from = at - 40;
        if (!insideWord(at) || !insideWord(from))
            continue;
        shown.box.ensureVisible(at);
        if (!shown.inView(at) || !shown.inView(from))
            continue;
        const qreal viewDistance
            = shown.box.caretRect(at).left() - shown.box.caretRect(from).left();
        const qreal wholeDistance = whole.x(at) - whole.x(from);
        QVERIFY2(std::abs(viewDistance - wholeDistance) < 1.5,
            qPrintable(QStringLiteral("%1 column %2 stands %3 px from column %4 in the view, %5 "
                                      "in the whole line")
                           .arg(row())
                           .arg(at)
                           .arg(viewDistance)
                           .arg(from)
                           .arg(wholeDistance)));
        ++compared;
    }
    QVERIFY(compared > 50);
}

void LongLinesTest::identicalLongLinesLineUp_data()
{
    QTest::addColumn<qsizetype>("length");
    // Whether the lines line up at once, or once the view has been idle: a key and its paint
    // measure some thousands of characters at most.
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("12,000 characters") << qsizetype(12000) << true;
    QTest::newRow("30,000 characters") << qsizetype(30000) << false;
    QTest::newRow("2,000,000 characters") << qsizetype(2000000) << false;
    QTest::newRow("5,000,000 characters") << qsizetype(5000000) << false;
}

void LongLinesTest::identicalLongLinesLineUp()
{
    // Three identical lines, each far longer than the screen: the lines not holding the caret are
    // measured up to the screen too, so their characters stand under the caret line's, and Down
    // keeps the caret's column, from the middle of the lines and from their ends. What a key
    // or a paint measures is bounded; lines longer than that line up once the view has been idle.
    QFETCH(qsizetype, length);
    QFETCH(bool, atOnce);
    const QString line = wordsOf({ QStringLiteral("lorem"), QStringLiteral("ipsum"),
                                     QStringLiteral("WIDE"), QStringLiteral("ill") },
        u' ', length);
    Shown shown(QStringList(3, line).join(QStringLiteral("\r\n")));
    QVERIFY(QTest::qWaitForWindowExposed(&shown.box));
    const LineIndex& lines = shown.box.lines();
    for (const qsizetype column : { length / 2 + 1, line.size() }) {
        shown.box.setCaret(column);
        shown.box.ensureCaretVisible();
        QVERIFY(shown.inView(column));
        if (!atOnce)
            QTRY_VERIFY_WITH_TIMEOUT(!shown.box.measuringLongLines(), 120000);
        for (const qsizetype other : { 1, 2 }) {
            const qreal x = shown.box.caretRect(lines.lineStart(other) + column).left();
            QVERIFY2(std::abs(x - shown.box.caretRect(column).left()) < 0.5,
                qPrintable(QStringLiteral("%1 column %2 of line %3 stands at x %4, of line 0 at %5")
                               .arg(row())
                               .arg(column)
                               .arg(other)
                               .arg(x)
                               .arg(shown.box.caretRect(column).left())));
        }
        QTest::keyClick(&shown.box, Qt::Key_Down);
        QCOMPARE(shown.box.caret() - lines.lineStart(1), column);
        QTest::keyClick(&shown.box, Qt::Key_Down);
        QCOMPARE(shown.box.caret() - lines.lineStart(2), column);
    }
}

void LongLinesTest::theRangeEndsAtTheWidestLinesEnd()
{
    // The longest line in characters is not the widest: a shorter line of wide characters, far
    // below the screen, is. Once the view has been idle, the horizontal range ends where that
    // line ends, as the line laid out whole has it, without the caret ever going there.
    const QString narrow = repeated(QStringLiteral("il"), 4500);
    const QString wide = repeated(QStringLiteral("\u4E2D\u6587"), 2500);
    QStringList text(100, QStringLiteral("short"));
    text << narrow;
    text += QStringList(100, QStringLiteral("short"));
    text << wide << QStringLiteral("short");
    Shown shown(text.join(QStringLiteral("\r\n")));
    QVERIFY(QTest::qWaitForWindowExposed(&shown.box));
    const qreal wholeWidth = WholeLine(wide, shown.box.font()).x(wide.size());
    QVERIFY(wholeWidth > WholeLine(narrow, shown.box.font()).x(narrow.size()));
    QTRY_VERIFY_WITH_TIMEOUT(!shown.box.measuringLongLines(), 60000);
    QVERIFY2(std::abs(shown.box.contentWidth() - wholeWidth) < 1,
        qPrintable(QStringLiteral("the view counts its lines %1 px wide, the widest is %2 px")
                       .arg(shown.box.contentWidth())
                       .arg(wholeWidth)));
    // Scrolled right as far as the bar goes, the wide line's end is at the view's right edge.
    QScrollBar* bar = shown.box.horizontalScrollBar();
    bar->setValue(bar->maximum());
    const qsizetype end = shown.box.lines().lineEnd(201);
    const qreal endX = shown.box.caretRect(end).left();
    const int right = shown.viewport()->width();
    QVERIFY2(endX <= right && endX > right - 12,
        qPrintable(QStringLiteral("at the range's end the widest line ends at x %1 of %2")
                       .arg(endX)
                       .arg(right)));
}

QTEST_MAIN(LongLinesTest)
#include "tst_longlines.moc"
