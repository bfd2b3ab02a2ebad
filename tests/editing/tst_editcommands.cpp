/*
 * Tests the Edit menu's commands through a running program fixture: each test starts its own
 * fixture, sets the text box, the selection and the clipboard, selection, clock or message answers
 * held in the fixture's services, then acts by keys, mouse events, menu items or the editing
 * object's click handlers. runStep turns short step strings into these actions, so undo behaviour
 * can be written as data rows. Results are read back from the box's text and shown form, the
 * status bar, the enabled state of each Edit item and the messages the services collected. Opening
 * the Edit menu (Edit_Click or aboutToShow) is what recomputes which items are enabled, so several
 * tests open it before acting or before checking states.
 */
#include "support/programfixture.h"

#include "editing/editcommands.h"
#include "mainwindow/quillet.h"
#include "platform/forms/conversions.h"
#include "platform/forms/statusbarcontrol.h"
#include "platform/textview/textbox.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace quillet;

namespace {

// Opens the Edit menu (which enables its items) and clicks one of them.
void clickEditItem(ProgramFixture& fixture, QAction* item)
{
    // Opening the menu first makes the items' enabled state match the present text, selection and
    // clipboard; after an earlier opening an item could otherwise still carry a state from before
    // the last step.
    fixture.program().editing().Edit_Click();
    trigger(item);
}

// Every fiftieth character (index 49, 99, ...) is a newline and the others cycle through a to z by
// index, so index 48 is 'w' and index 50 is 'y'. Length 100000 holds 2000 newlines.
QString longText(qsizetype length)
{
    QString text;
    text.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        text += (i % 50 == 49) ? QChar(u'\n') : QChar(char16_t(u'a' + i % 26));
    return text;
}

QString timeDateText(const QDateTime& when)
{
    // Builds the expected insertion the same way Time/Date is checked below: long time, one space,
    // short date, all in the current locale.
    return longTimeText(when.time()) + u' ' + shortDateText(when.date());
}

// One step of a command sequence: "type:abc", "backspace", "select:1,3", "clip:text",
// "longclip:n", or a command: "undo", "cut", "copy", "paste", "delete", "timedate", "new".
void runStep(ProgramFixture& fixture, const QString& step)
{
    Quillet& window = fixture.window();
    const Menus& menus = window.menus();
    // section from the first colon to the end, so a "clip:" argument may itself hold colons; a
    // step without a colon gets an empty argument.
    const QString argument = step.section(u':', 1);
    const QString name = step.section(u':', 0, 0);
    if (name == QLatin1String("type")) {
        QTest::keyClicks(&window.Text1(), argument);
    } else if (name == QLatin1String("backspace")) {
        QTest::keyClick(&window.Text1(), Qt::Key_Backspace);
    } else if (name == QLatin1String("select")) {
        // "select:start,length", in text positions where each CR LF counts two.
        window.Text1().select(
            argument.section(u',', 0, 0).toInt(), argument.section(u',', 1).toInt());
    } else if (name == QLatin1String("clip")) {
        // Sets the clipboard directly rather than by Copy.
        fixture.services.clipboard = argument;
    } else if (name == QLatin1String("longclip")) {
        fixture.services.clipboard = longText(argument.toInt());
    } else if (name == QLatin1String("undo")) {
        clickEditItem(fixture, menus.Undo);
    } else if (name == QLatin1String("cut")) {
        clickEditItem(fixture, menus.Cut);
    } else if (name == QLatin1String("copy")) {
        clickEditItem(fixture, menus.Copy);
    } else if (name == QLatin1String("paste")) {
        clickEditItem(fixture, menus.Paste);
    } else if (name == QLatin1String("delete")) {
        clickEditItem(fixture, menus.Delete);
    } else if (name == QLatin1String("timedate")) {
        clickEditItem(fixture, menus.Time_Date);
    } else if (name == QLatin1String("new")) {
        // New asks about the changed text through a message; the queued No is its answer, and
        // undoAfterNewBringsTheTextBackAsAChange then finds the box empty and not dirty.
        fixture.services.messageAnswers.enqueue(MessageResult::No);
        trigger(menus.New1);
    } else {
        // QFAIL only leaves runStep; undoSequences checks currentTestFailed after each step to
        // stop the sequence.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// The Edit menu's items in menu order, as a string of 1 (enabled) and 0 (disabled).
QString editItemStates(const Menus& menus)
{
    QString states;
    // Same order as the states column of openingTheMenuEnablesItsItems_data, giving eleven
    // characters.
    for (QAction* item : { menus.Undo, menus.Cut, menus.Copy, menus.Paste, menus.Delete, menus.Find,
             menus.Find_Next, menus.Replace, menus.Go_To, menus.Select_all, menus.Time_Date })
        states += item->isEnabled() ? u'1' : u'0';
    return states;
}

} // namespace

class EditCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void undoSequences_data();
    void undoSequences();
    void undoAfterNewBringsTheTextBackAsAChange();
    void undoWithNothingToUndoChangesNothing();
    void undoRestoresABreakThatTheDeletionJoined();
    void everyEditItemIsEnabledUntilTheMenuFirstOpens();
    void openingTheMenuEnablesItsItems_data();
    void openingTheMenuEnablesItsItems();
    void selectAllStopsAboveTheLimit_data();
    void selectAllStopsAboveTheLimit();
    void clipboardCommands_data();
    void clipboardCommands();
    void clipboardLineBreaksFollowTheDesktop();
    void timeDateInsertsTimeThenDate();
    void wordWrapOnlyTogglesItsCheck();
    void menuKeysWinOnlyWhileTheirItemIsEnabled_data();
    void menuKeysWinOnlyWhileTheirItemIsEnabled();
    void rightClickOffersTheEditMenu();
    void middleButtonPastesTheSelection();
    void clipboardTooLargeForMemoryIsRefused();
};

void EditCommandsTest::undoSequences_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("text");

    // "abc" then Backspace leaves "ab"; each further undo swaps between the two texts.
    const QStringList backspace { "type:abc", "backspace" };
    QTest::newRow("backspace") << backspace << "ab";
    QTest::newRow("undo brings the deleted character back")
        << backspace + QStringList { "undo" } << "abc";
    QTest::newRow("undo toggles: deleted again")
        << backspace + QStringList { "undo", "undo" } << "ab";
    QTest::newRow("undo toggles: back again")
        << backspace + QStringList { "undo", "undo", "undo" } << "abc";

    const QStringList typedAfter = backspace + QStringList { "type:x" };
    // The undo takes back the typed x, and that removal becomes the deletion the next undo
    // reverses.
    QTest::newRow("undo drops what was typed after a deletion")
        << typedAfter + QStringList { "undo" } << "ab";
    QTest::newRow("dropping it was a deletion of its own")
        << typedAfter + QStringList { "undo", "undo" } << "abx";

    // With no deletion yet, the only snapshot is the empty text from the start.
    QTest::newRow("undo before any deletion empties the text")
        << QStringList { "type:abc", "undo" } << "";
    QTest::newRow("and the next undo brings it back")
        << QStringList { "type:abc", "undo", "undo" } << "abc";

    // Had the replacement taken a snapshot, the second undo would give "xbc".
    QTest::newRow("a same-length change takes no snapshot")
        << QStringList { "type:abcd", "backspace", "select:0,1", "type:x", "undo", "undo" }
        << "abcd";

    // "hello" with 1,3 selected covers "ell", so the paste gives "hXYo".
    const QStringList pasteOver { "clip:XY", "type:hello", "select:1,3", "paste" };
    QTest::newRow("paste over a selection") << pasteOver << "hXYo";
    // The removal took the snapshot, so Undo drops the paste and keeps the removal; dropping the
    // paste is a deletion in turn.
    QTest::newRow("paste over a selection: the removal is a change of its own")
        << pasteOver + QStringList { "undo" } << "ho";
    QTest::newRow("paste over a selection: undo again brings the paste back")
        << pasteOver + QStringList { "undo", "undo" } << "hXYo";

    QTest::newRow("time/date over a longer selection takes a snapshot") << QStringList {
        "type:this selection is longer than any time and date", "select:0,53", "timedate", "undo"
    } << "this selection is longer than any time and date";

    // select:2,2 covers "cd".
    QTest::newRow("cut and undo") << QStringList { "type:abcdef", "select:2,2", "cut", "undo" }
                                  << "abcdef";
    // Pasting gives "one\r\ntwo\r\nthree"; o, n, e, CR, LF take positions 0 to 4, so the selection
    // starts at the t of "two".
    QTest::newRow("delete and undo in the middle of lines")
        << QStringList { "type:one", "clip:\ntwo\nthree", "paste", "select:5,4", "delete", "undo" }
        << "one\r\ntwo\r\nthree";

    // Pasting longText(100000) turns its 2000 LFs into CR LF, giving 102000 characters, which is
    // why select:0,102000 covers the whole paste.
    const QString big = QString(longText(100000)).replace(u'\n', QStringLiteral("\r\n"));
    QTest::newRow("a large deletion comes back whole")
        << QStringList { "longclip:100000", "paste", "select:0,102000", "delete", "undo" } << big;
    QTest::newRow("and goes again") << QStringList { "longclip:100000", "paste", "select:0,102000",
        "delete", "undo", "undo" } << "";
    // "head" takes positions 0 to 3, so 4,102000 is exactly the pasted part between the two typed
    // ends.
    QTest::newRow("a large middle comes back between kept ends") << QStringList {
        "type:head", "longclip:100000", "paste", "type:tail", "select:4,102000", "delete", "undo"
    } << QStringLiteral("head") + big + QStringLiteral("tail");
    QTest::newRow("a small deletion in a large text comes back in place")
        << QStringList { "longclip:100000", "paste", "select:50000,7", "delete", "undo" } << big;
    // In the pasted text 'w' sits at 48 and the first CR LF at 49 and 50; the second undo removes
    // those three again.
    QTest::newRow("a deletion across a line break comes back in place")
        << QStringList { "longclip:100000", "paste", "select:48,3", "delete", "undo", "undo" }
        << QString(big).remove(48, 3);
}

void EditCommandsTest::undoSequences()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, text);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    TextBox& box = fixture.window().Text1();
    box.setFocus();
    for (const QString& step : steps) {
        runStep(fixture, step);
        // Stops at the first failing step so the comparisons below don't pile up further failures.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(box.text(), text);
    // The view shows exactly the text, however much of it the last command replaced.
    QCOMPARE(box.shownText(), TextBox::toDisplayForm(box.text()));
    // Panel 7 shows the character count, which counts each CR LF as two, as text.size() does.
    QCOMPARE(fixture.window().StatusBar1().panel(7).text(),
        QStringLiteral("No. of Characters: %1").arg(text.size()));
}

void EditCommandsTest::undoAfterNewBringsTheTextBackAsAChange()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    window.Text1().setFocus();
    runStep(fixture, QStringLiteral("type:kept\tline"));
    runStep(fixture, QStringLiteral("new"));
    QCOMPARE(window.Text1().text(), QString());
    // New left the document clean; Undo below makes it dirty again and raises changed once.
    QVERIFY(!window.state().Dirty);

    QSignalSpy changes(&window.Text1(), &TextBox::changed);
    runStep(fixture, QStringLiteral("undo"));
    QCOMPARE(window.Text1().text(), QStringLiteral("kept\tline"));
    QCOMPARE(changes.size(), 1);
    QVERIFY(window.state().Dirty);
    // Where assigning a whole text leaves the caret.
    QCOMPARE(window.Text1().selStart(), qsizetype(0));
    QCOMPARE(window.Text1().selLength(), qsizetype(0));
}

void EditCommandsTest::undoWithNothingToUndoChangesNothing()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    // With an empty new document, opening the menu disables Undo; calling the handler directly
    // checks that it still does nothing.
    fixture.program().editing().Edit_Click();
    QVERIFY(!window.menus().Undo->isEnabled());
    QSignalSpy changes(&window.Text1(), &TextBox::changed);
    fixture.program().editing().Undo_Click();
    QCOMPARE(window.Text1().text(), QString());
    QCOMPARE(changes.size(), 0);
    QVERIFY(!window.state().Dirty);
}

// Deleting the x between a lone CR and a lone LF joins them into one line break; Undo has to put
// the x back between the two characters, where the view has no position of its own.
void EditCommandsTest::undoRestoresABreakThatTheDeletionJoined()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    // Positions are a 0, CR 1, x 2, LF 3, b 4, so select:2,1 takes the x.
    TextBox& box = fixture.window().Text1();
    box.setFocus();
    box.setText(QStringLiteral("a\rx\nb"));
    runStep(fixture, QStringLiteral("select:2,1"));
    runStep(fixture, QStringLiteral("delete"));
    QCOMPARE(box.text(), QStringLiteral("a\r\nb"));
    runStep(fixture, QStringLiteral("undo"));
    QCOMPARE(box.text(), QStringLiteral("a\rx\nb"));
    QCOMPARE(box.shownText(), TextBox::toDisplayForm(box.text()));
}

void EditCommandsTest::everyEditItemIsEnabledUntilTheMenuFirstOpens()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    const Menus& menus = fixture.window().menus();
    // Before any opening all eleven items are enabled; with empty text and clipboard, opening
    // leaves only Go To and Time/Date enabled.
    QCOMPARE(editItemStates(menus), QStringLiteral("11111111111"));
    emit menus.Edit->aboutToShow();
    QCOMPARE(editItemStates(menus), QStringLiteral("00000000101"));
}

void EditCommandsTest::openingTheMenuEnablesItsItems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("clipboard");
    // Undo, Cut, Copy, Paste, Delete, Find, Find Next, Replace, Go To, Select All, Time/Date
    QTest::addColumn<QString>("states");
    // Text but no selection: Undo and the items from Find on are enabled, while Cut, Copy, Paste
    // and Delete are not.
    QTest::newRow("text, no selection, empty clipboard") << "hello" << 2 << 0 << ""
                                                         << "10000111111";
    QTest::newRow("text, selection, clipboard text") << "hello" << 1 << 2 << "x"
                                                     << "11111111111";
    // Positions 1,2 are the CR LF; Paste stays off because the clipboard is empty.
    QTest::newRow("a line break alone is a selection") << "a\r\nb" << 1 << 2 << ""
                                                       << "11101111111";
    // A clipboard holding only a space still enables Paste.
    QTest::newRow("a blank on the clipboard counts") << "hello" << 0 << 0 << " "
                                                     << "10010111111";
}

void EditCommandsTest::openingTheMenuEnablesItsItems()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, clipboard);
    QFETCH(QString, states);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    window.Text1().setText(text);
    window.Text1().select(selStart, selLength);
    fixture.services.clipboard = clipboard;
    emit window.menus().Edit->aboutToShow();
    QCOMPARE(editItemStates(window.menus()), states);
}

void EditCommandsTest::selectAllStopsAboveTheLimit_data()
{
    QTest::addColumn<int>("letters");
    QTest::addColumn<bool>("selects");
    // One line break, counting two, in each text.
    QTest::newRow("65535 selects everything") << 65533 << true;
    QTest::newRow("65536 is too long") << 65534 << false;
}

void EditCommandsTest::selectAllStopsAboveTheLimit()
{
    QFETCH(int, letters);
    QFETCH(bool, selects);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    TextBox& box = fixture.window().Text1();
    box.setText(QString(letters - 1, u'a') + QStringLiteral("\r\na"));
    // A selection to check that a refused Select All leaves it as it was.
    box.select(3, 2);
    clickEditItem(fixture, fixture.window().menus().Select_all);
    if (selects) {
        QVERIFY(fixture.services.messages.isEmpty());
        QCOMPARE(box.selStart(), qsizetype(0));
        QCOMPARE(box.selLength(), box.length());
    } else {
        // Above the limit a single OK message is shown and nothing is selected anew.
        QCOMPARE(fixture.services.messages.size(), 1);
        QCOMPARE(
            fixture.services.messages[0].text, QStringLiteral("Size is Too Long For Selection"));
        QCOMPARE(fixture.services.messages[0].title, QStringLiteral("Selection"));
        QCOMPARE(fixture.services.messages[0].buttons, int(MessageButtons::Ok));
        QCOMPARE(box.selStart(), qsizetype(3));
        QCOMPARE(box.selLength(), qsizetype(2));
    }
}

void EditCommandsTest::clipboardCommands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("clipboardBefore");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<QString>("clipboardAfter");
    // Cut puts "bcd" on the clipboard; Delete below removes "cd" and leaves the clipboard as it
    // was.
    QTest::newRow("cut") << "abcdef" << 1 << 3 << "old"
                         << "cut"
                         << "aef"
                         << "bcd";
    QTest::newRow("copy") << "abcdef" << 1 << 3 << "old"
                          << "copy"
                          << "abcdef"
                          << "bcd";
    QTest::newRow("paste at the caret") << "abc" << 1 << 0 << "XY"
                                        << "paste"
                                        << "aXYbc"
                                        << "XY";
    QTest::newRow("paste over a selection") << "abc" << 1 << 1 << "XY"
                                            << "paste"
                                            << "aXYc"
                                            << "XY";
    QTest::newRow("delete") << "abcdef" << 2 << 2 << "old"
                            << "delete"
                            << "abef"
                            << "old";
}

void EditCommandsTest::clipboardCommands()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, clipboardBefore);
    QFETCH(QString, command);
    QFETCH(QString, textAfter);
    QFETCH(QString, clipboardAfter);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    fixture.window().Text1().setText(text);
    fixture.window().Text1().select(selStart, selLength);
    fixture.services.clipboard = clipboardBefore;
    runStep(fixture, command);
    QCOMPARE(fixture.window().Text1().text(), textAfter);
    QCOMPARE(fixture.services.clipboard, clipboardAfter);
}

void EditCommandsTest::clipboardLineBreaksFollowTheDesktop()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    TextBox& box = fixture.window().Text1();
    const Menus& menus = fixture.window().menus();

    box.setText(QStringLiteral("one\r\ntwo\nlone LF"));
    box.select(0, box.length());
    clickEditItem(fixture, menus.Copy);
    // Copy turns CR LF into LF, and the lone LF stays an LF.
    QCOMPARE(fixture.services.clipboard, QStringLiteral("one\ntwo\nlone LF"));
    // Pasting it back gives exactly what was copied.
    box.setText(QString());
    clickEditItem(fixture, menus.Paste);
    // Both LFs on the clipboard look alike, yet the paste gives back CR LF for the first and a
    // lone LF for the second, unlike the outside text set next.
    QCOMPARE(box.text(), QStringLiteral("one\r\ntwo\nlone LF"));

    // Another program's LF and CR LF become line breaks; a lone CR stays a character.
    fixture.services.clipboard = QStringLiteral("a\nb\r\nc\rd");
    box.setText(QString());
    clickEditItem(fixture, menus.Paste);
    QCOMPARE(box.text(), QStringLiteral("a\r\nb\r\nc\rd"));

    // Copying nothing leaves empty text, and Paste is then unavailable.
    box.setSelStart(0);
    // Copy with nothing selected, called directly, empties the clipboard.
    fixture.program().editing().Copy_Click();
    QCOMPARE(fixture.services.clipboard, QString());
    fixture.program().editing().Edit_Click();
    QVERIFY(!menus.Paste->isEnabled());
    // Pasting an empty clipboard removes the selection only.
    box.select(1, 2);
    // The selection 1,2 is the first CR LF of "a\r\nb\r\nc\rd", so only it goes.
    fixture.program().editing().Paste_Click();
    QCOMPARE(box.text(), QStringLiteral("ab\r\nc\rd"));
}

void EditCommandsTest::timeDateInsertsTimeThenDate()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    TextBox& box = fixture.window().Text1();
    const QDateTime when(QDate(2026, 12, 31), QTime(23, 59, 58));
    // The clock is fixed so the expected text can be built from the same value.
    fixture.services.clock = when;
    box.setText(QStringLiteral("[]"));
    box.setSelStart(1);
    clickEditItem(fixture, fixture.window().menus().Time_Date);
    const QString inserted = timeDateText(when);
    // Locale formats differ, so only the hour and the year, in four or two digits, are checked on
    // their own.
    QVERIFY(inserted.contains(QStringLiteral("23")));
    QVERIFY(inserted.contains(QStringLiteral("2026")) || inserted.contains(QStringLiteral("26")));
    QCOMPARE(box.text(), u'[' + inserted + u']');
    // The caret ends just after the inserted text.
    QCOMPARE(box.selStart(), qsizetype(1 + inserted.size()));
}

void EditCommandsTest::wordWrapOnlyTogglesItsCheck()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    QAction* item = fixture.window().menus().Word_Wrap;
    QVERIFY(!item->isEnabled());
    QVERIFY(!item->isChecked());
    fixture.window().Text1().setText(QStringLiteral("a long line"));
    // Called directly: the item is disabled, yet the handler still toggles its check.
    fixture.program().editing().Word_Wrap_Click();
    QVERIFY(item->isChecked());
    fixture.program().editing().Word_Wrap_Click();
    QVERIFY(!item->isChecked());
    // The text area never wraps: the line stays one line.
    QCOMPARE(fixture.window().Text1().lines().lineCount(), 1);
}

void EditCommandsTest::menuKeysWinOnlyWhileTheirItemIsEnabled_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<bool>("commandRuns");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<QString>("clipboardAfter");
    QTest::newRow("Del with a selection runs Delete")
        << QKeyCombination(Qt::Key_Delete) << 2 << true << "a\r\ndef"
        << "clip";
    QTest::newRow("Del with nothing selected deletes the next character")
        << QKeyCombination(Qt::Key_Delete) << 0 << false << "a\r\ncdef"
        << "clip";
    QTest::newRow("Ctrl+C with a selection runs Copy")
        << QKeyCombination(Qt::CTRL | Qt::Key_C) << 2 << true << "a\r\nbcdef"
        << "bc";
    QTest::newRow("Ctrl+X with a selection runs Cut")
        << QKeyCombination(Qt::CTRL | Qt::Key_X) << 2 << true << "a\r\ndef"
        << "bc";
}

void EditCommandsTest::menuKeysWinOnlyWhileTheirItemIsEnabled()
{
    QFETCH(QKeyCombination, key);
    QFETCH(int, selLength);
    QFETCH(bool, commandRuns);
    QFETCH(QString, textAfter);
    QFETCH(QString, clipboardAfter);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    TextBox& box = window.Text1();
    box.setFocus();
    QTRY_VERIFY(box.hasFocus());

    box.setText(QStringLiteral("a\r\nbcdef"));
    fixture.services.clipboard = QStringLiteral("clip");
    // The menu was last opened with the opposite selection: the key itself re-applies the rules.
    box.select(3, selLength > 0 ? 0 : 2);
    emit window.menus().Edit->aboutToShow();
    // Caret at 3 is just after the CR LF, so a two-character selection covers "bc".
    box.select(3, selLength);

    QList<QAction*> items { window.menus().Delete, window.menus().Copy, window.menus().Cut };
    QAction* item = *std::find_if(items.begin(), items.end(),
        [&](const QAction* action) { return action->shortcut() == QKeySequence(key); });
    QSignalSpy runs(item, &QAction::triggered);
    QTest::keyClick(&box, key.key(), key.keyboardModifiers());
    // With nothing selected Del does not trigger Delete although the menu left it enabled; the box
    // deletes the b itself.
    QCOMPARE(runs.size(), commandRuns ? 1 : 0);
    QCOMPARE(box.text(), textAfter);
    QCOMPARE(fixture.services.clipboard, clipboardAfter);
}

void EditCommandsTest::rightClickOffersTheEditMenu()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    TextBox& box = window.Text1();
    box.setText(QStringLiteral("abc"));
    box.setSelStart(1);
    fixture.services.clipboard = QStringLiteral("x");

    QWidget* viewport = box.viewport();
    const QPoint at(5, 5);
    // Sends the context menu event to the viewport, where a right click in the text would arrive.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &click);

    auto* menu = box.findChild<QMenu*>(QStringLiteral("Text1ContextMenu"));
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    // The context menu carries the Edit menu's own actions, so both share enablement and handlers.
    QCOMPARE(menu->actions(), window.menus().Edit->actions());
    // Opening it enabled the items as opening the Edit menu does.
    QVERIFY(!window.menus().Cut->isEnabled());
    QVERIFY(window.menus().Paste->isEnabled());
    menu->close();

    trigger(window.menus().Paste);
    // The paste goes in at the caret left at 1.
    QCOMPARE(box.text(), QStringLiteral("axbc"));
}

// The middle button pastes the text last selected in any program where it is let go.
void EditCommandsTest::middleButtonPastesTheSelection()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    TextBox& box = fixture.window().Text1();
    box.setText(QStringLiteral("ab"));
    fixture.services.selection = QStringLiteral("one\ntwo");
    // The click lands at the end of "ab", and the selection's LF becomes CR LF there.
    QTest::mouseClick(box.viewport(), Qt::MiddleButton, {}, box.caretRect(2).center().toPoint());
    QCOMPARE(box.text(), QStringLiteral("abone\r\ntwo"));
    // Nothing selected anywhere: nothing happens.
    fixture.services.selection.clear();
    QTest::mouseClick(box.viewport(), Qt::MiddleButton, {}, box.caretRect(0).center().toPoint());
    QCOMPARE(box.text(), QStringLiteral("abone\r\ntwo"));
}

// Paste, its key and the middle button say that memory ran short, and leave the text alone.
void EditCommandsTest::clipboardTooLargeForMemoryIsRefused()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    TextBox& box = window.Text1();
    box.setText(QStringLiteral("kept"));
    fixture.services.clipboard = QStringLiteral("large");
    // Makes reading the clipboard run out of memory, so each of the three routes below fails.
    fixture.services.clipboardOutOfMemory = true;
    clickEditItem(fixture, window.menus().Paste);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(box.viewport(), Qt::MiddleButton, {}, box.caretRect(0).center().toPoint());
    QCOMPARE(box.text(), QStringLiteral("kept"));
    // One message per route: menu item, Ctrl+V and middle button.
    QCOMPARE(fixture.services.messages.size(), 3);
    for (const FakeServices::Message& message : fixture.services.messages) {
        QCOMPARE(message.title, QStringLiteral("Error"));
        QVERIFY(message.text.startsWith(QStringLiteral("There is not enough memory")));
    }
}

QTEST_MAIN(EditCommandsTest)
#include "tst_editcommands.moc"
