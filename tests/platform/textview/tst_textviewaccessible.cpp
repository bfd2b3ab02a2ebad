/*
 * Tests TextBox's accessibility interface as a screen reader would query it through QAccessible.
 * It checks several things: that the text is an editable multi-line text whose offsets count each
 * CR LF as two characters, that caret and selection can be read and set either way, that character
 * rectangles and points map to each other, and that text around an offset is found by line, word
 * and character. It also checks that reader edits land in the box. Announcements are captured by
 * installing a sink with setAnnouncementSink, which feeds record(). The sink stays installed until
 * cleanup() clears it after each test.
 */
#include "platform/textview/textbox.h"
#include "platform/textview/textviewaccessible.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

using namespace quillet;

namespace {

// Offsets used below: "one two" is 0-6, its break 7-8, "three four" 9-18, its break 19-20, and
// "five" 21-24, for 25 characters in all.
const QString ThreeLines = QStringLiteral("one two\r\nthree four\r\nfive");

QAccessibleInterface* accessibleOf(TextBox& box)
{
    // May return null, so textOf() checks before asking for the text interface and returns null
    // too.
    return QAccessible::queryAccessibleInterface(&box);
}

QAccessibleTextInterface* textOf(TextBox& box)
{
    QAccessibleInterface* accessible = accessibleOf(box);
    return accessible ? accessible->textInterface() : nullptr;
}

// What a screen reader's bridge would be told, one line an event.
void record(QStringList& recordedEvents, QAccessibleEvent& event)
{
    // The event type decides the cast, so each case must only see events of its own class. Types
    // not listed fall to default and are dropped, so expected lists hold only text, caret and
    // selection lines.
    switch (event.type()) {
    case QAccessible::TextInserted: {
        auto* inserted = static_cast<QAccessibleTextInsertEvent*>(&event);
        recordedEvents.append(QStringLiteral("insert %1 %2")
                                  .arg(inserted->changePosition())
                                  .arg(inserted->textInserted()));
        break;
    }
    case QAccessible::TextRemoved: {
        auto* removed = static_cast<QAccessibleTextRemoveEvent*>(&event);
        recordedEvents.append(QStringLiteral("remove %1 %2")
                                  .arg(removed->changePosition())
                                  .arg(removed->textRemoved()));
        break;
    }
    case QAccessible::TextUpdated: {
        auto* updated = static_cast<QAccessibleTextUpdateEvent*>(&event);
        // The first arg() fills %1 with the position. The two-argument arg() then fills the lowest
        // remaining markers, giving "removed|inserted", e.g. "update 1 bc|x".
        recordedEvents.append(QStringLiteral("update %1 %2|%3")
                                  .arg(updated->changePosition())
                                  .arg(updated->textRemoved(), updated->textInserted()));
        break;
    }
    case QAccessible::TextCaretMoved:
        recordedEvents.append(
            QStringLiteral("caret %1")
                .arg(static_cast<QAccessibleTextCursorEvent*>(&event)->cursorPosition()));
        break;
    case QAccessible::TextSelectionChanged: {
        auto* selection = static_cast<QAccessibleTextSelectionEvent*>(&event);
        recordedEvents.append(QStringLiteral("selection %1-%2")
                                  .arg(selection->selectionStart())
                                  .arg(selection->selectionEnd()));
        break;
    }
    default:
        break;
    }
}

} // namespace

class TextViewAccessibleTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void readersSeeAnEditableTextWithCrLfOffsets();
    void caretAndSelectionGoBothWays();
    void characterRectsMoveAlongTheLineAndPointBack();
    void rightToLeftCharacterRectsMoveLeft();
    void textAroundAnOffset_data();
    void textAroundAnOffset();
    void readersEditThroughTheView();
    void keysAnnounceWhatChanged_data();
    void keysAnnounceWhatChanged();
    void aNewTextIsAnnouncedWithoutItsCharacters();
    void scrollingToARangeLeavesTheCaret();
};

void TextViewAccessibleTest::cleanup()
{
    setAnnouncementSink({});
}

void TextViewAccessibleTest::readersSeeAnEditableTextWithCrLfOffsets()
{
    TextBox box;
    box.setText(ThreeLines);
    QAccessibleInterface* accessible = accessibleOf(box);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    const QAccessible::State state = accessible->state();
    QVERIFY(state.multiLine);
    QVERIFY(state.editable);
    QVERIFY(state.focusable);
    QVERIFY(accessible->editableTextInterface());

    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), ThreeLines.size());
    QCOMPARE(text->text(0, text->characterCount()), ThreeLines);
    // Offsets 5 to 11 cover "wo", both break characters and "th", so the break is never merged
    // into one offset.
    QCOMPARE(text->text(5, 11), QStringLiteral("wo\r\nth"));
    // An end past the 25 characters is cut to the end, and a start on the LF at 20 returns that LF
    // alone.
    QCOMPARE(text->text(20, 100), QStringLiteral("\nfive"));
}

void TextViewAccessibleTest::caretAndSelectionGoBothWays()
{
    TextBox box;
    box.setText(ThreeLines);
    QAccessibleTextInterface* text = textOf(box);
    QVERIFY(text);
    int start = -1;
    int end = -1;

    QCOMPARE(text->selectionCount(), 0);
    // select() takes a start and a length: 4 and 7 cover offsets 4 to 11.
    box.select(4, 7); // "two\r\nth": the caret at its end
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(start, 4);
    QCOMPARE(end, 11);
    QCOMPARE(text->cursorPosition(), 11);

    // From 14 back to 9: selStart is the smaller end, the length is 5, and the caret sits on the
    // end given second.
    text->setSelection(0, 14, 9); // backwards: the caret at its start
    QCOMPARE(box.selStart(), 9);
    QCOMPARE(box.selLength(), 5);
    QCOMPARE(box.caret(), 9);
    text->removeSelection(0);
    QCOMPARE(box.selLength(), 0);
    QCOMPARE(box.caret(), 9);

    // Set through the reader, the new selection is read back from the box itself.
    text->addSelection(0, 3);
    QCOMPARE(box.selText(), QStringLiteral("one"));
    // Setting the cursor also drops the selection made just before.
    text->setCursorPosition(8); // between CR and LF: the caret goes after the break
    QCOMPARE(box.caret(), 9);
    QCOMPARE(text->selectionCount(), 0);
}

void TextViewAccessibleTest::characterRectsMoveAlongTheLineAndPointBack()
{
    TextBox box;
    box.setText(ThreeLines);
    box.resize(400, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QAccessibleTextInterface* text = textOf(box);
    QVERIFY(text);
    // Character rectangles are in screen coordinates, so the viewport is mapped to the screen
    // before containment checks.
    const QRect viewport(box.viewport()->mapToGlobal(QPoint(0, 0)), box.viewport()->size());

    QRect previous;
    // Offsets 0-6 are the first line, "one two", so every rectangle must lie right of the last on
    // the same top.
    for (int offset = 0; offset < 7; ++offset) {
        const QRect rect = text->characterRect(offset);
        QVERIFY2(viewport.contains(rect), qPrintable(QString::number(offset)));
        QVERIFY(rect.width() > 0);
        if (offset > 0) {
            QVERIFY(rect.left() > previous.left());
            QCOMPARE(rect.top(), previous.top());
        }
        QCOMPARE(text->offsetAtPoint(rect.center()), offset);
        previous = rect;
    }
    // A reader pointing at the text finds the text, not the widget it is drawn on.
    QCOMPARE(accessibleOf(box)->childAt(previous.center().x(), previous.center().y()), nullptr);
    // Offset 11 is the "r" of "three" on the second line.
    const QRect nextLine = text->characterRect(11);
    QVERIFY(nextLine.top() >= previous.bottom());
    QCOMPARE(text->offsetAtPoint(nextLine.center()), 11);
    // A point below and right of the viewport hits no character and gives -1.
    QCOMPARE(text->offsetAtPoint(viewport.bottomRight() + QPoint(50, 50)), -1);
}

void TextViewAccessibleTest::rightToLeftCharacterRectsMoveLeft()
{
    TextBox box;
    box.setText(QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"));
    box.resize(400, 200);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QAccessibleTextInterface* text = textOf(box);
    QVERIFY(text);
    QRect previous;
    // In right-to-left text each later character's right edge lies left of the one before, and
    // each centre still maps back to its offset.
    for (int offset = 0; offset < 4; ++offset) {
        const QRect rect = text->characterRect(offset);
        QVERIFY(rect.width() > 0);
        if (offset > 0)
            QVERIFY(rect.right() < previous.right());
        QCOMPARE(text->offsetAtPoint(rect.center()), offset);
        previous = rect;
    }
}

void TextViewAccessibleTest::textAroundAnOffset_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
    // The neighbour picks textBeforeOffset, textAtOffset or textAfterOffset; start and end are the
    // range expected back, -1 for none.
    QTest::addColumn<int>("neighbour"); // -1 before, 0 at, 1 after
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    const auto line = QAccessible::LineBoundary;
    const auto word = QAccessible::WordBoundary;
    const auto character = QAccessible::CharBoundary;
    const QString& t = ThreeLines;
    QTest::newRow("the line at its start, break and all") << t << line << 0 << 9 << "three four\r\n"
                                                          << 9 << 21;
    // Offset 19 is the CR, and the line found still runs 9 to 21 with its break.
    QTest::newRow("the line at its CR") << t << line << 0 << 19 << "three four\r\n" << 9 << 21;
    QTest::newRow("the line before") << t << line << -1 << 12 << "one two\r\n" << 0 << 9;
    QTest::newRow("the line after") << t << line << 1 << 12 << "five" << 21 << 25;
    // Offset 22 is inside "five", and nothing follows the last line: empty text and -1 for both
    // ends.
    QTest::newRow("no line after the last") << t << line << 1 << 22 << "" << -1 << -1;
    // Offset 25 equals the character count and still finds the last line.
    QTest::newRow("the last line at the end") << t << line << 0 << 25 << "five" << 21 << 25;
    QTest::newRow("a paragraph is a line")
        << t << QAccessible::ParagraphBoundary << 0 << 3 << "one two\r\n"
        << 0 << 9;
    QTest::newRow("the word around an offset") << t << word << 0 << 11 << "three" << 9 << 14;
    // Offset 14 is the space just after "three", so the space alone is returned as a unit.
    QTest::newRow("the space after a word's end") << t << word << 0 << 14 << " " << 14 << 15;
    // Before "three" at 11 comes its line's break, 7 to 9, returned as a word-level unit.
    QTest::newRow("before a line's first word, its break") << t << word << -1 << 11 << "\r\n"
                                                           << 7 << 9;
    QTest::newRow("the word after the space") << t << word << 1 << 14 << "four" << 15 << 19;
    QTest::newRow("no word before the start") << t << word << -1 << 2 << "" << -1 << -1;
    // "a" is at 0, the four breaks fill 1 to 8 and "b" is at 9.
    const QString blankLines = QStringLiteral("a\r\n\r\n\r\n\r\nb");
    QTest::newRow("blank lines are one run between words")
        << blankLines << word << 0 << 5 << "\r\n\r\n\r\n\r\n"
        << 1 << 9;
    QTest::newRow("before a run of blank lines, the word ahead of it")
        << blankLines << word << -1 << 5 << "a" << 0 << 1;
    // At the CR, 19, the character unit is the whole break, 19 to 21. Asked before 21, the same
    // pair comes back.
    QTest::newRow("a line break is one character") << t << character << 0 << 19 << "\r\n"
                                                   << 19 << 21;
    QTest::newRow("the character before a line") << t << character << -1 << 21 << "\r\n"
                                                 << 19 << 21;
    QTest::newRow("the whole text") << t << QAccessible::NoBoundary << 0 << 4 << t << 0 << 25;

    // Far into a line longer than the stretch searched around an offset.
    const QString longLine = QStringLiteral("word ").repeated(30000) + QStringLiteral("\r\nend");
    QTest::newRow("a word deep in a long line")
        << longLine << word << 0 << 75002 << "word" << 75000 << 75004;
    QTest::newRow("the space before it")
        << longLine << word << -1 << 75002 << " " << 74999 << 75000;
    QTest::newRow("the space after it") << longLine << word << 1 << 75002 << " " << 75004 << 75005;
    // Offset 149996 is in the last word, 149995-149999. After it come the space at 149999 and the
    // break, 150000-150001, returned together as 149999 to 150002.
    QTest::newRow("after a long line's last word, its spaces and break as one")
        << longLine << word << 1 << 149996 << " \r\n"
        << 149999 << 150002;
}

void TextViewAccessibleTest::textAroundAnOffset()
{
    QFETCH(QString, text);
    QFETCH(QAccessible::TextBoundaryType, boundary);
    QFETCH(int, neighbour);
    QFETCH(int, offset);
    QFETCH(QString, expected);
    QFETCH(int, start);
    QFETCH(int, end);
    TextBox box;
    box.setText(text);
    QAccessibleTextInterface* accessible = textOf(box);
    QVERIFY(accessible);
    // Starting at -2 lets the checks tell an untouched output apart from an expected -1.
    int foundStart = -2;
    int foundEnd = -2;
    const QString found = neighbour < 0
        ? accessible->textBeforeOffset(offset, boundary, &foundStart, &foundEnd)
        : neighbour > 0 ? accessible->textAfterOffset(offset, boundary, &foundStart, &foundEnd)
                        : accessible->textAtOffset(offset, boundary, &foundStart, &foundEnd);
    QCOMPARE(found, expected);
    QCOMPARE(foundStart, start);
    QCOMPARE(foundEnd, end);
}

void TextViewAccessibleTest::readersEditThroughTheView()
{
    TextBox box;
    box.setText(QStringLiteral("one two"));
    QSignalSpy changes(&box, &TextBox::changed);
    QAccessibleEditableTextInterface* editable = accessibleOf(box)->editableTextInterface();
    QVERIFY(editable);

    // The inserted LF is stored as CR LF, so the caret ends after both characters at 5.
    // shownText() gives the break as one LF.
    editable->insertText(3, QStringLiteral("\n")); // a line break the reader means
    QCOMPARE(box.text(), QStringLiteral("one\r\n two"));
    QCOMPARE(box.shownText(), QStringLiteral("one\n two"));
    QCOMPARE(box.caret(), 5);

    editable->replaceText(0, 3, QStringLiteral("ONE"));
    // After the replace the text is "ONE\r\n two". Offsets 3 to 6 remove the break and the space.
    editable->deleteText(3, 6);
    QCOMPARE(box.text(), QStringLiteral("ONEtwo"));
    QCOMPARE(box.shownText(), QStringLiteral("ONEtwo"));
    QCOMPARE(textOf(box)->characterCount(), 6);
    // One changed signal per reader edit: insert, replace and delete.
    QCOMPARE(changes.count(), 3);
}

void TextViewAccessibleTest::keysAnnounceWhatChanged_data()
{
    QTest::addColumn<QString>("text");
    // The selection is set from the anchor to the caret, so an anchor after the caret makes a
    // backward selection.
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QStringList>("expected");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("a typed character")
        << "ab" << 2 << 2 << int(Qt::Key_X) << none << QStringList { "insert 2 x", "caret 3" };
    QTest::newRow("typing over a selection")
        << "abcd" << 1 << 3 << int(Qt::Key_X) << none
        << QStringList { "update 1 bc|x", "caret 2", "selection 2-2" };
    QTest::newRow("backspace") << "ab" << 2 << 2 << int(Qt::Key_Backspace) << none
                               << QStringList { "remove 1 b", "caret 1" };
    QTest::newRow("enter types a whole line break") << "ab" << 1 << 1 << int(Qt::Key_Return) << none
                                                    << QStringList { "insert 1 \r\n", "caret 3" };
    QTest::newRow("backspace after a line break removes both characters")
        << "a\r\nb" << 3 << 3 << int(Qt::Key_Backspace) << none
        << QStringList { "remove 1 \r\n", "caret 1" };
    QTest::newRow("an arrow moves the caret only")
        << "ab" << 0 << 0 << int(Qt::Key_Right) << none << QStringList { "caret 1" };
    QTest::newRow("an arrow ends a selection where the caret is")
        << "abc" << 0 << 2 << int(Qt::Key_Right) << none << QStringList { "selection 2-2" };
    QTest::newRow("shift and an arrow select")
        << "ab" << 0 << 0 << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ShiftModifier)
        << QStringList { "caret 1", "selection 0-1" };
}

void TextViewAccessibleTest::keysAnnounceWhatChanged()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QStringList, expected);

    QStringList events;
    // The lambda holds a reference to the local events list. cleanup() removes the sink so no
    // later box writes to the list once it is gone.
    setAnnouncementSink([&events](QAccessibleEvent& event) { record(events, event); });
    TextBox box;
    box.setText(text);
    box.setSelection(anchor, caret);
    // Drops what setText and setSelection announced, so only the key's events are compared.
    events.clear();
    QTest::keyClick(&box, Qt::Key(key), modifiers);
    QCOMPARE(events, expected);
}

void TextViewAccessibleTest::aNewTextIsAnnouncedWithoutItsCharacters()
{
    QStringList events;
    setAnnouncementSink([&events](QAccessibleEvent& event) { record(events, event); });
    TextBox box;
    box.setText(QStringLiteral("old text"));
    box.select(0, 3);
    events.clear();
    box.setText(QStringLiteral("a new text"));
    // Replacing the whole text is reported at 0 with empty removed and inserted texts, followed by
    // the caret and selection reset to 0.
    QCOMPARE(events, (QStringList { "update 0 |", "caret 0", "selection 0-0" }));
}

void TextViewAccessibleTest::scrollingToARangeLeavesTheCaret()
{
    TextBox box;
    QStringList lines;
    for (int line = 0; line < 200; ++line)
        lines << QStringLiteral("line %1").arg(line);
    box.setText(lines.join(QStringLiteral("\r\n")));
    box.resize(300, 150);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QAccessibleTextInterface* text = textOf(box);
    QVERIFY(text);
    const int start = int(box.text().indexOf(QStringLiteral("line 150")));

    text->scrollToSubstring(start, start + 8);
    QCOMPARE(box.caret(), 0);
    QCOMPARE(box.selLength(), 0);
    const QRect viewport(box.viewport()->mapToGlobal(QPoint(0, 0)), box.viewport()->size());
    QVERIFY(viewport.contains(text->characterRect(start)));
    QCOMPARE(text->offsetAtPoint(text->characterRect(start).center()), start);

    // A caret the reader sets is brought into sight, as a typed one is: a magnifier follows it.
    const int far = int(box.text().indexOf(QStringLiteral("line 20\r")));
    text->setCursorPosition(far);
    QCOMPARE(box.caret(), far);
    QVERIFY(viewport.contains(text->characterRect(far)));
    const int end = int(box.text().size());
    text->setSelection(0, end - 4, end);
    QVERIFY(viewport.contains(text->characterRect(end - 1)));
}

QTEST_MAIN(TextViewAccessibleTest)
#include "tst_textviewaccessible.moc"
