// The text box as a user meets it: real keys, clicks, drags, wheel turns and input method events
// sent to the shown widget, checked against the caret, the selection and the text.
#include "platform/textview/textbox.h"

#include <QApplication>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace quillet;

namespace {

struct Shown
{
    explicit Shown(const QString& text)
    {
        box.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        box.resize(400, 200);
        box.setText(text);
        box.show();
        QApplication::setActiveWindow(&box);
        box.setFocus();
    }
    QPoint at(qsizetype offset) const { return box.caretRect(offset).center().toPoint(); }
    QWidget* viewport() const { return box.viewport(); }
    TextBox box;
};

void layOutOneLine(QTextLayout& layout);

// The first of a few scripts that falls back to a face taller than the fixed one, which the
// view is shown in; empty where none does.
QString tallerScript(int normal)
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const QString& candidate : { QStringLiteral("\u4E2D"), QStringLiteral("\u0F40\u0F74"),
             QStringLiteral("\u1000\u103C"), QStringLiteral("\u0E0D\u0E39") }) {
        QTextLayout layout(candidate, font);
        layOutOneLine(layout);
        if (std::ceil(layout.lineAt(0).ascent() + layout.lineAt(0).descent()) > normal)
            return candidate;
    }
    return {};
}

void layOutOneLine(QTextLayout& layout)
{
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

QString manyLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("line %1 of the text").arg(i);
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

class TextViewTest : public QObject
{
    Q_OBJECT
private slots:
    void keysMoveTheCaretAndSelect_data();
    void keysMoveTheCaretAndSelect();
    void clustersAndRightToLeftLines();
    void mouseSelectsByCharacterWordAndLine();
    void draggingPastTheEdgeScrollsAndSelects();
    void inputMethodComposesInPlaceAndCommitsOnce();
    void pagesWheelAndEndOfTextKeepTheCaretInView();
    void aLongLineIsLaidOutInPiecesThatJoinUp();
    void tabsAdvanceToStopsEveryEightAverageCharacters();
    void everyLineHasRoomForTheFacesItFallsBackTo();
    void aLineInATallerFaceIsTallerAlone();
    void linesStandWhereTheBareWidgetPutsThem();
    void underlineRunsThroughTabs();
    void doubleClickTakesTheWordAtTheCaretPositionOfTheClick_data();
    void doubleClickTakesTheWordAtTheCaretPositionOfTheClick();
    void aClickDuringCompositionCommitsItWhereItWasComposed();
    void ctrlArrowsFollowARightToLeftLine();
    void theScrollRangeEndsAtTheWidestLine();
};

void TextViewTest::keysMoveTheCaretAndSelect_data()
{
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("expectedAnchor");
    QTest::addColumn<int>("expectedCaret");
    // "ab" CR LF "cd ef" CR LF (empty line) CR LF "xyz": lines start at 0, 4, 11 and 13.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) { return QKeyCombination(m, k); };
    QTest::newRow("right over a line break") << 2 << 2 << key(Qt::Key_Right) << 1 << 4 << 4;
    QTest::newRow("left over a line break") << 4 << 4 << key(Qt::Key_Left) << 1 << 2 << 2;
    QTest::newRow("ctrl+right to the next word")
        << 4 << 4 << key(Qt::Key_Right, Qt::ControlModifier) << 1 << 7 << 7;
    QTest::newRow("ctrl+left to the word start")
        << 9 << 9 << key(Qt::Key_Left, Qt::ControlModifier) << 1 << 7 << 7;
    QTest::newRow("end of line") << 4 << 4 << key(Qt::Key_End) << 1 << 9 << 9;
    QTest::newRow("home of line") << 9 << 9 << key(Qt::Key_Home) << 1 << 4 << 4;
    QTest::newRow("down keeps the column") << 1 << 1 << key(Qt::Key_Down) << 1 << 5 << 5;
    QTest::newRow("down through an empty line keeps aiming")
        << 8 << 8 << key(Qt::Key_Down) << 2 << 16 << 16;
    QTest::newRow("up from the first line goes to its start")
        << 1 << 1 << key(Qt::Key_Up) << 1 << 0 << 0;
    QTest::newRow("ctrl+end") << 0 << 0 << key(Qt::Key_End, Qt::ControlModifier) << 1 << 16 << 16;
    QTest::newRow("ctrl+home") << 9 << 9 << key(Qt::Key_Home, Qt::ControlModifier) << 1 << 0 << 0;
    QTest::newRow("shift+right selects")
        << 0 << 0 << key(Qt::Key_Right, Qt::ShiftModifier) << 3 << 0 << 4;
    QTest::newRow("shift+down selects a line")
        << 4 << 4 << key(Qt::Key_Down, Qt::ShiftModifier) << 1 << 4 << 11;
    QTest::newRow("shift+ctrl+end selects to the end")
        << 5 << 5 << key(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier) << 1 << 5 << 16;
    QTest::newRow("shift+home selects back")
        << 9 << 9 << key(Qt::Key_Home, Qt::ShiftModifier) << 1 << 9 << 4;
    QTest::newRow("right ends a selection at its end")
        << 5 << 1 << key(Qt::Key_Right) << 1 << 5 << 5;
    QTest::newRow("left ends a selection at its start")
        << 1 << 5 << key(Qt::Key_Left) << 1 << 1 << 1;
    QTest::newRow("ctrl+a selects all")
        << 5 << 5 << key(Qt::Key_A, Qt::ControlModifier) << 1 << 0 << 16;
}

void TextViewTest::keysMoveTheCaretAndSelect()
{
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QKeyCombination, key);
    QFETCH(int, presses);
    QFETCH(int, expectedAnchor);
    QFETCH(int, expectedCaret);
    Shown shown(QStringLiteral("ab\r\ncd ef\r\n\r\nxyz"));
    shown.box.setSelection(anchor, caret);
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(&shown.box, key.key(), key.keyboardModifiers());
    QCOMPARE(shown.box.anchor(), qsizetype(expectedAnchor));
    QCOMPARE(shown.box.caret(), qsizetype(expectedCaret));
    QCOMPARE(shown.box.text(), QStringLiteral("ab\r\ncd ef\r\n\r\nxyz"));
}

void TextViewTest::clustersAndRightToLeftLines()
{
    // A surrogate pair and a letter with a combining accent are one step each.
    Shown shown(QStringLiteral("a\U0001F600e\u0301b\r\n\u05D0\u05D1\u05D2"));
    QList<qsizetype> stops;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(&shown.box, Qt::Key_Right);
        stops << shown.box.caret();
    }
    QCOMPARE(stops, (QList<qsizetype> { 1, 3, 5, 6, 8 }));
    // In a right-to-left line the text runs leftwards and Left moves on through it.
    QVERIFY(shown.box.caretRect(9).left() < shown.box.caretRect(8).left());
    QTest::keyClick(&shown.box, Qt::Key_Left);
    QCOMPARE(shown.box.caret(), 9);
    // Backspace after the accent takes the accent alone.
    shown.box.setCaret(5);
    QTest::keyClick(&shown.box, Qt::Key_Backspace);
    QCOMPARE(shown.box.text(), QStringLiteral("a\U0001F600eb\r\n\u05D0\u05D1\u05D2"));
}

void TextViewTest::mouseSelectsByCharacterWordAndLine()
{
    Shown shown(QStringLiteral("one two three\r\nfour five"));
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, shown.at(5));
    QCOMPARE(shown.box.caret(), 5);
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, Qt::ShiftModifier, shown.at(19));
    QCOMPARE(shown.box.anchor(), 5);
    QCOMPARE(shown.box.caret(), 19);

    const QPoint inTwo = (shown.at(4) + shown.at(5)) / 2;
    QTest::mouseDClick(shown.viewport(), Qt::LeftButton, {}, inTwo);
    QCOMPARE(shown.box.selText(), QStringLiteral("two"));
    // A third click soon after takes the line, without its break.
    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, inTwo);
    QTest::mouseRelease(shown.viewport(), Qt::LeftButton, {}, inTwo);
    QCOMPARE(shown.box.selText(), QStringLiteral("one two three"));
}

void TextViewTest::draggingPastTheEdgeScrollsAndSelects()
{
    Shown shown(manyLines(200));
    const QPoint start = shown.at(0);
    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, start);
    const QPoint below(start.x(), shown.viewport()->height() + 30);
    QMouseEvent move(QEvent::MouseMove, below, shown.viewport()->mapToGlobal(below), Qt::NoButton,
        Qt::LeftButton, {});
    QApplication::sendEvent(shown.viewport(), &move);
    QTRY_VERIFY(shown.box.verticalScrollBar()->value() > 3);
    QTest::mouseRelease(shown.viewport(), Qt::LeftButton, {}, below);
    const int scrolled = shown.box.verticalScrollBar()->value();
    QCOMPARE(shown.box.anchor(), 0);
    QVERIFY(
        shown.box.lines().lineOf(shown.box.caret()) >= scrolled + shown.box.visibleLineCount() - 1);
    // The selection stops growing with the button up.
    QTest::qWait(200);
    QCOMPARE(shown.box.verticalScrollBar()->value(), scrolled);

    // Past the right edge of a long line the selection reaches the edge, not short of it, while
    // the text scrolls towards the pointer.
    Shown wide(QString(400, u'x'));
    QVERIFY(QTest::qWaitForWindowExposed(&wide.box));
    QTest::mousePress(wide.viewport(), Qt::LeftButton, {}, wide.at(0));
    const QPoint beside(wide.viewport()->width() + 40, wide.at(0).y());
    QMouseEvent drag(QEvent::MouseMove, beside, wide.viewport()->mapToGlobal(beside), Qt::NoButton,
        Qt::LeftButton, {});
    QApplication::sendEvent(wide.viewport(), &drag);
    QTRY_VERIFY(wide.box.horizontalScrollBar()->value() > 60);
    QTest::mouseRelease(wide.viewport(), Qt::LeftButton, {}, beside);
    const qreal reached = wide.box.caretRect(wide.box.caret()).left();
    const qreal character = wide.box.caretRect(1).left() - wide.box.caretRect(0).left();
    QVERIFY2(reached > wide.viewport()->width() - 2 * character - 8,
        qPrintable(QStringLiteral("the selection ends at x %1 of %2")
                       .arg(reached)
                       .arg(wide.viewport()->width())));
}

void TextViewTest::inputMethodComposesInPlaceAndCommitsOnce()
{
    Shown shown(QStringLiteral("ab\r\ncd"));
    shown.box.select(0, 1);
    int changes = 0;
    connect(&shown.box, &TextBox::changed, this, [&] { ++changes; });
    const QImage before = shown.viewport()->grab().toImage();
    QInputMethodEvent compose(QStringLiteral("ka"), {});
    QApplication::sendEvent(&shown.box, &compose);
    // Composing takes the selection away, but the composed text is not yet text; it shows at the
    // caret all the same.
    QCOMPARE(shown.box.text(), QStringLiteral("b\r\ncd"));
    QVERIFY(shown.viewport()->grab().toImage() != before);
    QInputMethodEvent cleared(QString(), {});
    QApplication::sendEvent(&shown.box, &cleared);
    const QImage withoutPreedit = shown.viewport()->grab().toImage();
    QApplication::sendEvent(&shown.box, &compose);
    QVERIFY(shown.viewport()->grab().toImage() != withoutPreedit);
    QCOMPARE(shown.box.shownText(), QStringLiteral("b\ncd"));
    QCOMPARE(changes, 1);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u304B"));
    QApplication::sendEvent(&shown.box, &commit);
    QCOMPARE(shown.box.text(), QStringLiteral("\u304Bb\r\ncd"));
    QCOMPARE(shown.box.caret(), 1);
    QCOMPARE(changes, 2);
    QCOMPARE(
        shown.box.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("\u304Bb"));
    QCOMPARE(shown.box.inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
    // A commit that replaces the character before the caret, within its line.
    QInputMethodEvent correct;
    correct.setCommitString(QStringLiteral("K"), -1, 1);
    QApplication::sendEvent(&shown.box, &correct);
    QCOMPARE(shown.box.text(), QStringLiteral("Kb\r\ncd"));
}

void TextViewTest::pagesWheelAndEndOfTextKeepTheCaretInView()
{
    Shown shown(manyLines(1000));
    QScrollBar* vertical = shown.box.verticalScrollBar();
    const qsizetype page = shown.box.visibleLineCount();
    QTest::keyClick(&shown.box, Qt::Key_PageDown);
    QCOMPARE(shown.box.lines().lineOf(shown.box.caret()), page);
    QCOMPARE(vertical->value(), page);
    QTest::keyClick(&shown.box, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(vertical->value(), vertical->maximum());
    QCOMPARE(shown.box.lines().lineOf(shown.box.caret()), 999);
    QVERIFY(shown.viewport()->rect().contains(shown.box.caretRect(shown.box.caret()).toRect()));

    const int before = vertical->value();
    const QPointF middle = shown.viewport()->rect().center();
    QWheelEvent wheel(middle, shown.viewport()->mapToGlobal(middle), {}, QPoint(0, 120),
        Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown.viewport(), &wheel);
    QCOMPARE(vertical->value(), before - QApplication::wheelScrollLines());
}

void TextViewTest::aLongLineIsLaidOutInPiecesThatJoinUp()
{
    const QString line(20000, u'a');
    Shown shown(line + QStringLiteral("\r\nend"));
    // Caret positions run on evenly across the places where one piece ends and the next begins.
    for (qsizetype at : { qsizetype(2047), qsizetype(2048), qsizetype(4095), qsizetype(4096) }) {
        const qreal step = shown.box.caretRect(at + 1).left() - shown.box.caretRect(at).left();
        QVERIFY2(step > 0 && step < 2 * shown.box.fontMetrics().horizontalAdvance(u'a'),
            qPrintable(QStringLiteral("at %1 the caret moves by %2").arg(at).arg(step)));
    }
    QTest::keyClick(&shown.box, Qt::Key_End);
    QTest::keyClicks(&shown.box, QStringLiteral("z"));
    QCOMPARE(shown.box.text(), line + QStringLiteral("z\r\nend"));
    QCOMPARE(shown.box.shownText(), line + QStringLiteral("z\nend"));
    // Typing at the far end scrolled it into view.
    QVERIFY(shown.box.horizontalScrollBar()->value() > 0);
    QVERIFY(shown.viewport()->rect().contains(shown.box.caretRect(shown.box.caret()).toRect()));
}

void TextViewTest::tabsAdvanceToStopsEveryEightAverageCharacters()
{
    Shown shown(QStringLiteral("abcdefgh\tX\r\nabc\tX\r\n\tX\r\nusername\tpassword\tcomment"));
    const qreal stop = 8 * QFontMetricsF(shown.box.font()).averageCharWidth();
    const qreal left = shown.box.caretRect(0).left();
    auto x = [&](qsizetype offset) { return shown.box.caretRect(offset).left() - left; };
    // After each tab the text goes on at the first stop past where the tab starts, even when
    // the tab starts right on a stop.
    for (const qsizetype tab : { 8, 15, 19, 31, 40 }) {
        const qreal expected = (std::floor(x(tab) / stop + 0.001) + 1) * stop;
        QVERIFY2(qAbs(x(tab + 1) - expected) < 0.1,
            qPrintable(QStringLiteral("after the tab at %1: %2, expected %3")
                           .arg(tab)
                           .arg(x(tab + 1))
                           .arg(expected)));
    }
    // Three letters and none reach the same stop.
    QCOMPARE(x(16), x(20));
}

void TextViewTest::everyLineHasRoomForTheFacesItFallsBackTo()
{
    const QStringList lines { QStringLiteral("Latin text"), QStringLiteral("\u4E2D\u6587\u5B57"),
        QStringLiteral("\U0001F600 \U0001F44B\U0001F3FD"),
        QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947"),
        QStringLiteral("\u0645\u0631\u062D\u0628\u0627"), QStringLiteral("end") };
    Shown shown(lines.join(QStringLiteral("\r\n")));
    QVERIFY(QTest::qWaitForWindowExposed(&shown.box));
    shown.viewport()->grab();
    for (const QString& line : lines) {
        QTextLayout layout(line, shown.box.font());
        layout.beginLayout();
        const QTextLine laid = layout.createLine();
        layout.endLayout();
        const qsizetype number = lines.indexOf(line);
        QVERIFY2(shown.box.lineHeightOf(number) >= laid.ascent() + laid.descent(),
            qPrintable(QStringLiteral("%1 needs %2 px, its line is %3")
                           .arg(line)
                           .arg(laid.ascent() + laid.descent())
                           .arg(shown.box.lineHeightOf(number))));
    }
    // The caret covers its own line and no more.
    const QRectF second = shown.box.caretRect(12);
    const QRectF third = shown.box.caretRect(17);
    QCOMPARE(second.height(), qreal(shown.box.lineHeightOf(1)));
    QCOMPARE(third.top(), second.bottom());
}

void TextViewTest::aLineInATallerFaceIsTallerAlone()
{
    // One character of another script among Latin lines: only its line grows, and only while
    // the character is there. The first script here that falls back to a taller face is used.
    const int normal = Shown(QString()).box.lineHeight();
    const QString tall = tallerScript(normal);
    if (tall.isEmpty())
        QSKIP("no script here falls back to a face taller than the fixed one");
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("line %1").arg(i);
    lines[3] = tall;
    Shown shown(lines.join(QStringLiteral("\r\n")));
    QVERIFY(QTest::qWaitForWindowExposed(&shown.box));
    shown.viewport()->grab();
    QCOMPARE(shown.box.lineHeight(), normal);
    QVERIFY(shown.box.lineHeightOf(3) > normal);
    for (const qsizetype line : { 0, 1, 2, 4, 5 })
        QCOMPARE(shown.box.lineHeightOf(line), normal);
    const qsizetype fourth = shown.box.lines().lineStart(4);
    QCOMPARE(shown.box.caretRect(fourth).top(), shown.box.caretRect(fourth - 2).bottom());
    const qsizetype fifth = shown.box.lines().lineStart(5);
    QCOMPARE(shown.box.caretRect(fifth).top() - shown.box.caretRect(fourth).top(), qreal(normal));

    // Scrolled past it with the caret still on it: the lines in view stand where the font alone
    // puts them, the tall line above counting for nothing.
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, shown.at(fourth - 2));
    QCOMPARE(shown.box.caret(), fourth - 2);
    shown.box.verticalScrollBar()->setValue(20);
    shown.viewport()->grab();
    const qsizetype twentyFifth = shown.box.lines().lineStart(25);
    const qreal top = shown.box.caretRect(twentyFifth).top();
    QCOMPARE(shown.box.caretRect(shown.box.lines().lineStart(20)).top() + 5 * normal, top);
    shown.box.verticalScrollBar()->setValue(0);
    shown.viewport()->grab();
    shown.box.verticalScrollBar()->setValue(20);
    shown.viewport()->grab();
    QCOMPARE(shown.box.caretRect(twentyFifth).top(), top);

    // Deleted, the line is as tall as the others again.
    shown.box.verticalScrollBar()->setValue(0);
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, shown.at(fourth - 2));
    for (int guard = 0; guard < 4 && shown.box.lines().lineEnd(3) > shown.box.lines().lineStart(3);
         ++guard)
        QTest::keyClick(&shown.box, Qt::Key_Backspace);
    QCOMPARE(shown.box.lines().lineEnd(3) - shown.box.lines().lineStart(3), qsizetype(0));
    shown.viewport()->grab();
    QCOMPARE(shown.box.lineHeightOf(3), normal);
    const qsizetype fourthNow = shown.box.lines().lineStart(4);
    QCOMPARE(shown.box.caretRect(fourthNow).top() - shown.box.caretRect(fourthNow - 2).top(),
        qreal(normal));
}

void TextViewTest::underlineRunsThroughTabs()
{
    Shown shown(QStringLiteral("a\t\tb"));
    QFont font = shown.box.font();
    font.setUnderline(true);
    shown.box.setFont(font);
    QVERIFY(QTest::qWaitForWindowExposed(&shown.box));
    const QImage image = shown.viewport()->grab().toImage();
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    // Every column of the tabs' gap holds ink on some row of the line: the underline.
    const QRectF afterA = shown.box.caretRect(1);
    const QRectF beforeB = shown.box.caretRect(3);
    QVERIFY(beforeB.left() - afterA.left() > 20);
    const qreal scale = image.devicePixelRatio();
    for (int x = int(afterA.left()) + 2; x < int(beforeB.left()) - 2; ++x) {
        bool ink = false;
        for (int y = int(afterA.top()); y < int(afterA.bottom()) && !ink; ++y)
            ink = image.pixel(int(x * scale), int(y * scale)) != background;
        QVERIFY2(ink, qPrintable(QStringLiteral("no underline at x %1 of the tabs' gap").arg(x)));
    }
}

void TextViewTest::doubleClickTakesTheWordAtTheCaretPositionOfTheClick_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("word");
    QTest::newRow("near half of the blank after a word") << "hello world" << 5 << 6 << "hello";
    QTest::newRow("far half of the blank before a word") << "hello world" << 6 << 5 << "world";
    QTest::newRow("near half of a tab after a word") << "indented\tnext" << 8 << 9 << "indented";
    QTest::newRow("inside a word") << "one two three" << 5 << 6 << "two";
}

void TextViewTest::doubleClickTakesTheWordAtTheCaretPositionOfTheClick()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, word);
    Shown shown(text);
    // A quarter of the way from one caret position to the next.
    const QPointF near = shown.box.caretRect(from).center();
    const QPointF far = shown.box.caretRect(to).center();
    const QPoint click = (near + (far - near) / 4).toPoint();
    QTest::mouseDClick(shown.viewport(), Qt::LeftButton, {}, click);
    QCOMPARE(shown.box.selText(), word);
}

void TextViewTest::aClickDuringCompositionCommitsItWhereItWasComposed()
{
    Shown shown(QStringLiteral("abc def"));
    shown.box.setCaret(3);
    QInputMethodEvent compose(QStringLiteral("xy"), {});
    QApplication::sendEvent(&shown.box, &compose);
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, shown.at(0));
    QCOMPARE(shown.box.text(), QStringLiteral("abcxy def"));
    QCOMPARE(shown.box.caret(), 0);
    // A key that moves the caret does the same.
    QApplication::sendEvent(&shown.box, &compose);
    QTest::keyClick(&shown.box, Qt::Key_End);
    QCOMPARE(shown.box.text(), QStringLiteral("xyabcxy def"));
    QCOMPARE(shown.box.caret(), 11);
}

void TextViewTest::ctrlArrowsFollowARightToLeftLine()
{
    // Hebrew words: the line runs leftwards, and so do Ctrl+Left's steps.
    Shown shown(QStringLiteral("\u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 \u05D6\u05D7\u05D8"));
    QTest::keyClick(&shown.box, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(shown.box.caret(), 4);
    QVERIFY(shown.box.caretRect(4).left() < shown.box.caretRect(0).left());
    QTest::keyClick(&shown.box, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(shown.box.caret(), 0);
}

void TextViewTest::theScrollRangeEndsAtTheWidestLine()
{
    // A proportional face, whose average width is no guide to a line's width.
    Shown shown { QString() };
    shown.box.setFont(QFont(QStringLiteral("Liberation Sans"), 11));
    QString words;
    while (words.size() < 200000)
        words += QStringLiteral("illiterate wily mimic ");
    shown.box.setText(words + QStringLiteral("\r\nshort"));
    QScrollBar* horizontal = shown.box.horizontalScrollBar();
    const qreal width = [&] {
        QTextLayout whole(words, shown.box.font());
        whole.beginLayout();
        QTextLine line = whole.createLine();
        line.setLineWidth(1e7);
        whole.endLayout();
        return line.horizontalAdvance();
    }();
    // Measured a little at a time once shown, the range comes to end where the line ends.
    QTRY_VERIFY_WITH_TIMEOUT(
        qAbs(horizontal->maximum() + shown.viewport()->width() - width) < 16, 20000);
    QTest::keyClick(&shown.box, Qt::Key_End);
    QVERIFY(horizontal->value() > 0);
    QVERIFY(shown.viewport()->rect().contains(shown.box.caretRect(shown.box.caret()).toRect()));

    // A wider window pulls the view back rather than show blank space past the end.
    shown.box.resize(shown.box.width() + 300, shown.box.height());
    QTRY_COMPARE(horizontal->value(), horizontal->maximum());
    QVERIFY(shown.box.caretRect(shown.box.caret()).left() > shown.viewport()->width() - 30);

    // With the long line gone the range goes too.
    shown.box.select(0, words.size() + 2);
    QTest::keyClick(&shown.box, Qt::Key_Delete);
    QCOMPARE(shown.box.text(), QStringLiteral("short"));
    QCOMPARE(horizontal->maximum(), 0);
}

void TextViewTest::linesStandWhereTheBareWidgetPutsThem()
{
    // Latin lines and one in a script that falls back to a taller face: every line's top is where
    // the bare plain text widget puts it, so only that line is taller and the others keep the
    // font's height. At this scale, and in a run of this test at twice it.
    const int normal = Shown(QString()).box.lineHeight();
    const QString tall = tallerScript(normal);
    if (tall.isEmpty())
        QSKIP("no script here falls back to a face taller than the fixed one");
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("line %1 of Latin text").arg(i);
    lines[3] = tall;
    Shown shown(lines.join(QStringLiteral("\r\n")));
    shown.box.resize(400, 400);
    QPlainTextEdit bare;
    bare.setFont(shown.box.font());
    bare.resize(400, 400);
    bare.setPlainText(lines.join(u'\n'));
    bare.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown.box));
    QVERIFY(QTest::qWaitForWindowExposed(&bare));
    shown.viewport()->grab();
    bare.viewport()->grab();
    const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? 2 : 1;
    QCOMPARE(shown.box.devicePixelRatioF(), scale);
    auto bareTop = [&](int line) {
        return qreal(bare.cursorRect(QTextCursor(bare.document()->findBlockByNumber(line))).top());
    };
    auto ourTop
        = [&](int line) { return shown.box.caretRect(shown.box.lines().lineStart(line)).top(); };
    for (int line = 0; line < lines.size(); ++line) {
        QVERIFY2(std::abs(ourTop(line) - bareTop(line)) < 0.5,
            qPrintable(
                QStringLiteral("at scale %1 line %2 starts at y %3, in the bare widget at %4")
                    .arg(scale)
                    .arg(line)
                    .arg(ourTop(line))
                    .arg(bareTop(line))));
    }
    QVERIFY(ourTop(4) - ourTop(3) > normal);
    QCOMPARE(ourTop(3) - ourTop(2), qreal(normal));
    QCOMPARE(ourTop(5) - ourTop(4), qreal(normal));

    if (scale == 1) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("linesStandWhereTheBareWidgetPutsThem") });
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
            output.constData());
    }
}

QTEST_MAIN(TextViewTest)
#include "tst_textview.moc"
