/*
 * Qt Test suite that drives the Find, Replace and Go To Line dialogs of the main window through a
 * ProgramFixture, using menu triggers, simulated clicks and keystrokes. After each action it
 * checks the document's text and selection, the shared find state, and the messages and beeps
 * recorded by the fixture's services. Each test builds its own fixture and must load or start it
 * before touching the window. The anonymous-namespace helpers let the replace tests compare the
 * real commands against a plain findFrom loop, and let the design test walk tab order. The data
 * slots supply rows that the matching tests read through QFETCH.
 */
#include "support/programfixture.h"

#include "mainwindow/quillet.h"
#include "platform/forms/conversions.h"
#include "platform/forms/statusbarcontrol.h"
#include "platform/textview/textbox.h"
#include "search/searchcommands.h"
#include "search/searchtext.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace quillet;

namespace {

// Fails the test, naming the button's text, when the button is disabled, because a mouse click on
// a disabled button would otherwise do nothing silently. QVERIFY2 returns only from this helper,
// so the calling test runs on after such a failure.
void click(QPushButton* button)
{
    QVERIFY2(button->isEnabled(), qPrintable(button->text()));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Keys are appended at the box's cursor, not over its text. That is why typing "c" after "ab"
// leaves "abc" in the search box.
void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    QTest::keyClicks(box, text);
}

// The document's record and what the user sees of it, for comparing two ways of editing.
struct DocumentEnd
{
    // Every field is read once, at construction, so take the snapshot after the edit it should
    // record.
    QString text;
    qsizetype selStart;
    qsizetype selLength;
    // The undo and previous-text values are compared through toString, as strings.
    QString undoBefore;
    QString undoAfter;
    QString prevText;
    qint32 prevLength;
    bool dirty;
    // The text of status bar panel 7, compared as shown.
    QString countPanel;

    explicit DocumentEnd(Quillet& window)
        : text(window.Text1().text())
        , selStart(window.Text1().selStart())
        , selLength(window.Text1().selLength())
        , undoBefore(window.state().UndoBefore.toString())
        , undoAfter(window.state().UndoAfter.toString())
        , prevText(window.state().PrevText.toString())
        , prevLength(window.state().PrevLength)
        , dirty(window.state().Dirty)
        , countPanel(window.StatusBar1().panel(7).text())
    { }
};

// A document holding `text` with an undo pair taken before, unchanged since the last save.
void prepareDocument(Quillet& window, const QString& text)
{
    // Two assignments, so that both fixtures start from the same change, from text plus "zz" to
    // text, whatever the fixture held at load.
    window.Text1().setText(text + QStringLiteral("zz"));
    window.Text1().setText(text);
    window.Text1().select(1, 0);
    // Cleared after the edits, so a later difference in dirty comes only from the replacement
    // under test.
    window.state().Dirty = false;
}

// Replacing every match one change at a time, exactly as the command is meant to behave.
void replaceOneAtATime(
    TextBox& box, const QString& searchText, const QString& replacement, CaseMatching matching)
{
    // findFrom works with 1-based positions and returns 0 when nothing is found, while the
    // selection is 0-based; hence the minus one below.
    qint32 searchStart = 1;
    for (;;) {
        const qint32 foundAt = findFrom(box.text(), searchText, searchStart, matching);
        if (foundAt == 0)
            return;
        box.setSelStart(foundAt - 1);
        box.setSelLength(searchText.size());
        box.setSelText(replacement);
        // The next search starts just past the inserted replacement, so a replacement is never
        // searched again. For "aaa", "a" to "aa": a match at 1 gives "aaaa" and a restart at 3. A
        // match at 3 gives "aaaaa" and a restart at 5. A match at 5 gives "aaaaaa" and a restart
        // at 7, where nothing is found.
        searchStart = foundAt + static_cast<qint32>(replacement.size());
    }
}

// Follows the focus chain to the next widget that accepts Tab focus, skipping widgets without it.
QWidget* nextTabStop(QWidget* widget)
{
    // The do-while steps once before testing, so the starting widget itself is never returned.
    do
        widget = widget->nextInFocusChain();
    while (!(widget->focusPolicy() & Qt::TabFocus));
    return widget;
}

} // namespace

// QTest runs each private slot as a test. A slot with the _data suffix fills the rows for the slot
// of the same name, which then runs once per row.
class SearchDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void editMenuEnablesSearchItemsByText();
    void findAndReplaceShareSearchTextAndMatchCase();
    void dialogsKeepTheirDesign();
    void searchGoesOnWhereItStoodNotAtTheCaret();
    void findNextCommandShowsTheDialogOnlyWithoutSearchText();
    void enterSearchesFromTheBoxesAndTheCheckBox();
    void replaceByClicks_data();
    void replaceByClicks();
    void replaceAllEndsAsReplacingOneAtATime_data();
    void replaceAllEndsAsReplacingOneAtATime();
    void replaceCommandsRefuseDocumentsTooLong();
    void goToLineTakesDigitsOnlyAndClosesAfterAJump();
    void goToLineReportsWhatItCannotReach();
    void firstGoToStandsByTheMainWindowAsItIsWhenShown();
    void goToActsModalButFindDoesNot();
};

void SearchDialogsTest::editMenuEnablesSearchItemsByText()
{
    ProgramFixture fixture;
    QVERIFY(fixture.load());
    const Menus& menus = fixture.window().menus();
    // Emitting aboutToShow runs the menu's enabling logic without opening the menu.
    emit menus.Edit->aboutToShow();
    for (QAction* item : { menus.Find, menus.Find_Next, menus.Replace })
        QVERIFY2(!item->isEnabled(), qPrintable(item->text()));
    // Go To stays enabled even on an empty document, unlike the three search items.
    QVERIFY(menus.Go_To->isEnabled());
    // A single character is enough text to enable the search items.
    fixture.window().Text1().setText(QStringLiteral("x"));
    emit menus.Edit->aboutToShow();
    for (QAction* item : { menus.Find, menus.Find_Next, menus.Replace, menus.Go_To })
        QVERIFY2(item->isEnabled(), qPrintable(item->text()));
}

void SearchDialogsTest::findAndReplaceShareSearchTextAndMatchCase()
{
    ProgramFixture fixture;
    QVERIFY(fixture.load());
    SearchCommands& search = fixture.program().search();
    // Only the Find dialog appears; the Replace form stays unloaded until the search text changes.
    trigger(fixture.window().menus().Find);
    FindDialog& find = search.findDialog();
    QVERIFY(find.isVisible());
    QVERIFY(!search.replaceForm().isLoaded());

    QSignalSpy findChanges(find.Text1(), &QLineEdit::textChanged);
    typeInto(find.Text1(), QStringLiteral("ab"));
    // Typing loaded the Replace dialog without showing it; one change per key, no echo.
    QVERIFY(search.replaceForm().isLoaded());
    ReplaceDialog& replace = search.replaceDialog();
    QVERIFY(!replace.isVisible());
    QCOMPARE(replace.Text1()->text(), QStringLiteral("ab"));
    // Two changes for two keys: copying the text into the Replace box does not feed a third change
    // back into the Find box.
    QCOMPARE(findChanges.count(), 2);
    QVERIFY(replace.Find_Next()->isEnabled() && replace.Replace()->isEnabled()
        && replace.Replace_All()->isEnabled());

    // Nonzero values planted so the checks below can show that editing the search text resets both
    // to 1.
    search.findState().SearchStart = 9;
    search.findState().HitCount = 4;
    QSignalSpy replaceChanges(replace.Text1(), &QLineEdit::textChanged);
    typeInto(replace.Text1(), QStringLiteral("c"));
    QCOMPARE(find.Text1()->text(), QStringLiteral("abc"));
    QCOMPARE(replaceChanges.count(), 1);
    QCOMPARE(findChanges.count(), 3);
    QCOMPARE(search.findState().SearchStart, 1);
    QCOMPARE(search.findState().HitCount, 1);
    // The replacement text is copied nowhere.
    typeInto(replace.Text2(), QStringLiteral("x"));
    QCOMPARE(find.Text1()->text(), QStringLiteral("abc"));

    QSignalSpy findToggles(find.Check1(), &QCheckBox::toggled);
    QSignalSpy replaceToggles(replace.Check1(), &QCheckBox::toggled);
    QTest::mouseClick(find.Check1(), Qt::LeftButton);
    QVERIFY(replace.Check1()->isChecked());
    QTest::mouseClick(replace.Check1(), Qt::LeftButton);
    QVERIFY(!find.Check1()->isChecked());
    // Two toggles in each box for two clicks: each click is copied to the other box once, with no
    // echo between them.
    QCOMPARE(findToggles.count(), 2);
    QCOMPARE(replaceToggles.count(), 2);
    // Match Case does not restart the search.
    search.findState().SearchStart = 5;
    QTest::mouseClick(find.Check1(), Qt::LeftButton);
    QCOMPARE(search.findState().SearchStart, 5);

    // The close box unloads the Find dialog; its search position stays.
    find.close();
    QTRY_VERIFY(!search.findForm().isLoaded());
    QCOMPARE(search.findDialog().Text1()->text(), QString());
    QVERIFY(!search.findDialog().Check1()->isChecked());
    QCOMPARE(search.findState().SearchStart, 5);
}

void SearchDialogsTest::dialogsKeepTheirDesign()
{
    ProgramFixture fixture;
    QVERIFY(fixture.load());
    SearchCommands& search = fixture.program().search();
    FindDialog& find = search.findDialog();
    ReplaceDialog& replace = search.replaceDialog();
    GoToDialog& goTo = *search.goToForm().form();
    QCOMPARE(find.windowTitle(), QStringLiteral("Find"));
    QCOMPARE(replace.windowTitle(), QStringLiteral("Replace"));
    QCOMPARE(goTo.windowTitle(), QStringLiteral("Go To Line"));
    QCOMPARE(find.Text1()->maxLength(), 127);
    QCOMPARE(replace.Text1()->maxLength(), 127);
    QCOMPARE(replace.Text2()->maxLength(), 127);
    QCOMPARE(goTo.Text1()->maxLength(), 9);
    QCOMPARE(goTo.Text1()->text(), QStringLiteral("1"));
    QVERIFY(!find.Find_Next()->isEnabled());
    QVERIFY(goTo.Go_To()->isEnabled());
    // Each Cancel button has its own access key, marked by the ampersand.
    QCOMPARE(find.Cancel()->text(), QStringLiteral("C&ancel"));
    QCOMPARE(replace.Cancel()->text(), QStringLiteral("Cance&l"));
    QCOMPARE(goTo.Cancel()->text(), QStringLiteral("&Cancel"));

    // Tab order from the search box on.
    const QList<QWidget*> replaceOrder { replace.Text1(), replace.Text2(), replace.Check1(),
        replace.Find_Next(), replace.Replace(), replace.Replace_All(), replace.Cancel() };
    // Checks each neighbouring pair, six checks for the seven widgets.
    for (qsizetype i = 0; i + 1 < replaceOrder.size(); ++i)
        QCOMPARE(nextTabStop(replaceOrder[i]), replaceOrder[i + 1]);
    // In Find, the check box comes after Find Next, unlike its place in Replace.
    QCOMPARE(nextTabStop(find.Text1()), find.Find_Next());
    QCOMPARE(nextTabStop(find.Find_Next()), find.Check1());
    QCOMPARE(nextTabStop(find.Check1()), find.Cancel());
    QCOMPARE(nextTabStop(goTo.Text1()), goTo.Go_To());
    QCOMPARE(nextTabStop(goTo.Go_To()), goTo.Cancel());

    // Placed from the main window's right edge.
    const Quillet& window = fixture.window();
    // Allowance in twips for rounding when pixel positions are converted by pixelsToTwips.
    const double tolerance = 30;
    // Expected left edge 6800 twips in from the main window's right edge. For example, a window
    // left of 1000 and width 9000 gives 3200.
    QVERIFY(
        std::abs(pixelsToTwips(find.x(), &find) - (window.leftTwips() + window.widthTwips() - 6800))
        < tolerance);
    QVERIFY(
        std::abs(pixelsToTwips(goTo.x(), &goTo) - (window.leftTwips() + window.widthTwips() - 3400))
        < tolerance);
    QVERIFY(std::abs(pixelsToTwips(replace.y(), &replace)
                - (window.topTwips() + window.heightTwips() / 2 - 1425))
        < tolerance);
}

void SearchDialogsTest::searchGoesOnWhereItStoodNotAtTheCaret()
{
    ProgramFixture fixture;
    QVERIFY(fixture.load());
    Quillet& window = fixture.window();
    // Positions: "ab" at 0, the line break at 2 and 3, "ab" at 4, a space at 6, "ab" at 7.
    window.Text1().setText(QStringLiteral("ab\r\nab ab"));
    FindDialog& find = fixture.program().search().findDialog();
    // Upper-case search text still finds lower-case text while Match Case is off.
    typeInto(find.Text1(), QStringLiteral("AB"));
    click(find.Find_Next());
    QCOMPARE(window.Text1().selStart(), 0);
    QCOMPARE(window.Text1().selLength(), 2);
    // Moving the caret to 8 does not move the search. The next match is at 4, after the previous
    // one, not at 7.
    window.Text1().setSelStart(8);
    click(find.Find_Next());
    QCOMPARE(window.Text1().selStart(), 4);
    QCOMPARE(window.Text1().selText(), QStringLiteral("ab"));
    // A new search text starts again from the top.
    find.Text1()->selectAll();
    QTest::keyClicks(find.Text1(), QStringLiteral("ab"));
    click(find.Find_Next());
    QCOMPARE(window.Text1().selStart(), 0);
    QVERIFY(fixture.services.messages.isEmpty());
}

void SearchDialogsTest::findNextCommandShowsTheDialogOnlyWithoutSearchText()
{
    ProgramFixture fixture;
    QVERIFY(fixture.load());
    Quillet& window = fixture.window();
    SearchCommands& search = fixture.program().search();
    window.Text1().setText(QStringLiteral("one two"));
    // With no search text yet, Find Next opens the dialog instead of searching.
    trigger(window.menus().Find_Next);
    QVERIFY(search.findDialog().isVisible());
    typeInto(search.findDialog().Text1(), QStringLiteral("two"));
    // Cancel hides the dialog but keeps its search text.
    click(search.findDialog().Cancel());
    QVERIFY(!search.findDialog().isVisible());
    // Now Find Next searches directly and selects "two", at 4 with length 3.
    trigger(window.menus().Find_Next);
    QVERIFY(!search.findDialog().isVisible());
    QCOMPARE(window.Text1().selStart(), 4);
    QCOMPARE(window.Text1().selLength(), 3);
}

void SearchDialogsTest::enterSearchesFromTheBoxesAndTheCheckBox()
{
    ProgramFixture fixture;
    QVERIFY(fixture.load());
    Quillet& window = fixture.window();
    SearchCommands& search = fixture.program().search();
    window.Text1().setText(QStringLiteral("x x x x"));
    window.Text1().setSelStart(0);

    FindDialog& find = search.findDialog();
    find.Text1()->setFocus();
    // Return with an empty search box neither reports nor selects anything.
    QTest::keyClick(find.Text1(), Qt::Key_Return);
    QVERIFY(fixture.services.messages.isEmpty());
    QCOMPARE(window.Text1().selLength(), 0);

    // Matches of "x" lie at 0, 2, 4 and 6.
    QTest::keyClicks(find.Text1(), QStringLiteral("x"));
    QTest::keyClick(find.Text1(), Qt::Key_Return);
    QCOMPARE(window.Text1().selStart(), 0);
    // Return in the box searches and moves the focus onto Find Next.
    QCOMPARE(find.focusWidget(), find.Find_Next());
    find.Check1()->setFocus();
    // Keypad Enter on the check box also searches, but the focus stays on the check box.
    QTest::keyClick(find.Check1(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(window.Text1().selStart(), 2);
    QCOMPARE(find.focusWidget(), find.Check1());

    // In the Replace dialog Enter searches from the replacement box too, and never replaces.
    ReplaceDialog& replace = search.replaceDialog();
    // The search text "x" was copied from the Find dialog, and the search position is shared, so
    // Return here goes on to 4.
    typeInto(replace.Text2(), QStringLiteral("y"));
    QTest::keyClick(replace.Text2(), Qt::Key_Return);
    QCOMPARE(window.Text1().selStart(), 4);
    QCOMPARE(window.Text1().text(), QStringLiteral("x x x x"));
    QCOMPARE(replace.focusWidget(), replace.Find_Next());
    replace.Check1()->setFocus();
    QTest::keyClick(replace.Check1(), Qt::Key_Return);
    QCOMPARE(window.Text1().selStart(), 6);
    QCOMPARE(replace.focusWidget(), replace.Check1());
    QVERIFY(fixture.services.messages.isEmpty());

    // Esc in either dialog hides it and keeps what it holds.
    replace.show();
    QTest::keyClick(replace.Check1(), Qt::Key_Escape);
    QVERIFY(!replace.isVisible());
    QVERIFY(search.replaceForm().isLoaded());
    QCOMPARE(replace.Text2()->text(), QStringLiteral("y"));
}

void SearchDialogsTest::replaceByClicks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QStringList>("afterEachClick");

    // Each entry: the text after the click, then the selection it left ("|" marks a caret).
    QTest::newRow("a shorter replacement skips no match")
        << "abcabc"
        << "abc"
        << "x" << QStringList { "[abc]abc", "x[abc]", "xx|" };
    QTest::newRow("a replacement holding the search text is not searched again")
        << "a-a"
        << "a"
        << "aa" << QStringList { "[a]-a", "aa-[a]", "aa-aa|" };
    QTest::newRow("a match differing in case is passed over, not replaced")
        << "ABC abc"
        << "abc"
        << "x" << QStringList { "[ABC] abc", "ABC [abc]", "ABC x|" };
}

void SearchDialogsTest::replaceByClicks()
{
    QFETCH(QString, text);
    QFETCH(QString, searchText);
    QFETCH(QString, replacement);
    QFETCH(QStringList, afterEachClick);

    ProgramFixture fixture;
    QVERIFY(fixture.load());
    TextBox& document = fixture.window().Text1();
    document.setText(text);
    ReplaceDialog& replace = fixture.program().search().replaceDialog();
    typeInto(replace.Text1(), searchText);
    typeInto(replace.Text2(), replacement);

    QStringList seen;
    for (qsizetype i = 0; i < afterEachClick.size(); ++i) {
        click(replace.Replace());
        QString shown = document.text();
        // The closing bracket is inserted first, so the start index still points at the right
        // place for the opening one.
        if (document.selLength() == 0)
            shown.insert(document.selStart(), QLatin1Char('|'));
        else
            shown.insert(document.selStart() + document.selLength(), QLatin1Char(']'))
                .insert(document.selStart(), QLatin1Char('['));
        seen << shown;
    }
    QCOMPARE(seen, afterEachClick);
    // The last click found no more and asked to start again (unanswered: No).
    QCOMPARE(fixture.services.messages.size(), 1);
    QCOMPARE(fixture.services.messages[0].text,
        QStringLiteral("Search Completed, Do You Want to Search Again?"));
}

void SearchDialogsTest::replaceAllEndsAsReplacingOneAtATime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QString>("result");

    // Each result must equal the listed text and also what replaceOneAtATime produces from the
    // same start.
    QTest::newRow("a by aa in aaa") << "aaa"
                                    << "a"
                                    << "aa" << false << "aaaaaa";
    QTest::newRow("abc by x in abcabc") << "abcabc"
                                        << "abc"
                                        << "x" << false << "xx";
    QTest::newRow("empty replacement removes every match") << "a,b,,c"
                                                           << ","
                                                           << "" << false << "abc";
    QTest::newRow("cat ignoring case") << "Cat cat CAT"
                                       << "cat"
                                       << "dog" << false << "dog dog dog";
    QTest::newRow("cat matching case") << "Cat cat CAT"
                                       << "cat"
                                       << "dog" << true << "Cat dog CAT";
    // Ignoring case, the "Ab" is matched and rewritten as "ab".
    QTest::newRow("same-length replacement, some unchanged") << "Ab ab"
                                                             << "ab"
                                                             << "ab" << false << "ab ab";
    QTest::newRow("replacing by itself changes nothing") << "ab ab"
                                                         << "ab"
                                                         << "ab" << true << "ab ab";
    QTest::newRow("nothing matches") << "abc"
                                     << "x"
                                     << "y" << false << "abc";
    // A search text of a line break removes both breaks when the replacement is empty.
    QTest::newRow("line breaks") << "a\r\nb\r\nc"
                                 << "\r\n"
                                 << "" << true << "abc";
}

void SearchDialogsTest::replaceAllEndsAsReplacingOneAtATime()
{
    QFETCH(QString, text);
    QFETCH(QString, searchText);
    QFETCH(QString, replacement);
    QFETCH(bool, matchCase);
    QFETCH(QString, result);

    // Two separate fixtures, so the command and the reference loop each start from an identical
    // document and undo state.
    ProgramFixture byCommand;
    QVERIFY(byCommand.load());
    prepareDocument(byCommand.window(), text);
    ReplaceDialog& replace = byCommand.program().search().replaceDialog();
    // Line breaks cannot be typed into a single-line box; set by code, the boxes react alike.
    replace.Text1()->setText(searchText);
    replace.Text2()->setText(replacement);
    replace.Check1()->setChecked(matchCase);
    // Captured before the click, to show that Replace All leaves the shared search position
    // unchanged.
    const qint32 searchStart = byCommand.program().search().findState().SearchStart;
    click(replace.Replace_All());
    const DocumentEnd replaced(byCommand.window());

    ProgramFixture oneAtATime;
    QVERIFY(oneAtATime.load());
    prepareDocument(oneAtATime.window(), text);
    // The check box state maps onto the CaseMatching argument that findFrom takes.
    replaceOneAtATime(oneAtATime.window().Text1(), searchText, replacement,
        matchCase ? CaseMatching::MatchCase : CaseMatching::IgnoreCase);
    const DocumentEnd expected(oneAtATime.window());

    QCOMPARE(replaced.text, result);
    QCOMPARE(replaced.text, expected.text);
    // Beyond the text, the selection, undo pair, previous text and length, dirty flag and count
    // panel must all match the one-at-a-time result.
    QCOMPARE(replaced.selStart, expected.selStart);
    QCOMPARE(replaced.selLength, expected.selLength);
    QCOMPARE(replaced.undoBefore, expected.undoBefore);
    QCOMPARE(replaced.undoAfter, expected.undoAfter);
    QCOMPARE(replaced.prevText, expected.prevText);
    QCOMPARE(replaced.prevLength, expected.prevLength);
    QCOMPARE(replaced.dirty, expected.dirty);
    QCOMPARE(replaced.countPanel, expected.countPanel);
    // No message either, even for the row where nothing matches.
    QVERIFY(byCommand.services.messages.isEmpty());
    // Replace All leaves the shared search where it stood.
    QCOMPARE(byCommand.program().search().findState().SearchStart, searchStart);
}

void SearchDialogsTest::replaceCommandsRefuseDocumentsTooLong()
{
    ProgramFixture fixture;
    QVERIFY(fixture.load());
    TextBox& document = fixture.window().Text1();
    // 65533 dashes plus a line break make 65535 characters, which Find Next still searches
    // (checked next).
    const QString longest = QString(65533, QLatin1Char('-')) + QStringLiteral("\r\n");
    document.setText(longest);
    ReplaceDialog& replace = fixture.program().search().replaceDialog();
    typeInto(replace.Text1(), QStringLiteral("-"));
    typeInto(replace.Text2(), QStringLiteral("+"));
    click(replace.Find_Next());
    QCOMPARE(document.selStart(), 0);
    QVERIFY(fixture.services.messages.isEmpty());

    // One more character, 65536 in all, makes all three buttons refuse, and the text is left
    // unchanged.
    document.setText(longest + QLatin1Char('-'));
    document.select(0, 1);
    click(replace.Replace());
    click(replace.Replace_All());
    click(replace.Find_Next());
    QCOMPARE(document.text(), longest + QLatin1Char('-'));
    QCOMPARE(fixture.services.messages.size(), 3);
    // The first two messages come from Replace and Replace All, and the third from Find Next, with
    // its own text and title.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(fixture.services.messages[i].text,
            QStringLiteral("Size is Too Long For Find & Replace"));
        QCOMPARE(fixture.services.messages[i].title, QStringLiteral("Find & Replace"));
        QCOMPARE(fixture.services.messages[i].buttons, 0);
    }
    QCOMPARE(fixture.services.messages[2].text, QStringLiteral("Size is Too Long For Find"));
    QCOMPARE(fixture.services.messages[2].title, QStringLiteral("Find"));
}

void SearchDialogsTest::goToLineTakesDigitsOnlyAndClosesAfterAJump()
{
    ProgramFixture fixture;
    QVERIFY(fixture.load());
    Quillet& window = fixture.window();
    SearchCommands& search = fixture.program().search();
    window.Text1().setText(QStringLiteral("a\r\nb\r\nc"));
    trigger(window.menus().Go_To);
    GoToDialog* goTo = search.goToForm().form();
    QVERIFY(goTo->isVisible());

    goTo->Text1()->clear();
    QVERIFY(!goTo->Go_To()->isEnabled());
    // Of the six characters only "3" is accepted; the other five are refused with one beep each.
    typeInto(goTo->Text1(), QStringLiteral("a-3 .x"));
    QCOMPARE(goTo->Text1()->text(), QStringLiteral("3"));
    QCOMPARE(fixture.services.beeps, 5);
    // Backspace is accepted without a beep.
    QTest::keyClick(goTo->Text1(), Qt::Key_Backspace);
    QCOMPARE(goTo->Text1()->text(), QString());
    QTest::keyClicks(goTo->Text1(), QStringLiteral("003"));
    QCOMPARE(fixture.services.beeps, 5);
    // Alt with a key that is no access key types nothing, a digit included, and beeps.
    for (const Qt::Key key : { Qt::Key_X, Qt::Key_Minus, Qt::Key_1 })
        QTest::keyClick(goTo->Text1(), key, Qt::AltModifier);
    QCOMPARE(goTo->Text1()->text(), QStringLiteral("003"));
    // One beep per Alt key, three more, making 8.
    QCOMPARE(fixture.services.beeps, 8);
    // Ctrl with a letter types a control character: dropped with a beep, the box's paste, cut,
    // select all, copy and undo among them, and Shift+Insert pastes nothing either.
    QGuiApplication::clipboard()->setText(QStringLiteral("42x"));
    for (const Qt::Key key : { Qt::Key_V, Qt::Key_A, Qt::Key_X, Qt::Key_C, Qt::Key_Z })
        QTest::keyClick(goTo->Text1(), key, Qt::ControlModifier);
    QTest::keyClick(goTo->Text1(), Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(goTo->Text1()->text(), QStringLiteral("003"));
    // Five Ctrl keys plus Shift+Insert add six beeps, making 14.
    QCOMPARE(fixture.services.beeps, 14);

    QTest::keyClick(goTo->Text1(), Qt::Key_Return);
    QCOMPARE(window.Text1().selStart(), 6);
    QCOMPARE(window.Text1().selLength(), 0);
    QVERIFY(fixture.services.messages.isEmpty());
    // It closes itself on the next turn of the event loop, not inside the jump.
    QVERIFY(search.goToForm().isLoaded());
    QTRY_VERIFY(!search.goToForm().isLoaded());

    trigger(window.menus().Go_To);
    goTo = search.goToForm().form();
    // A freshly loaded dialog starts at line "1" again, which jumps to offset 0.
    QCOMPARE(goTo->Text1()->text(), QStringLiteral("1"));
    click(goTo->Go_To());
    QCOMPARE(window.Text1().selStart(), 0);
    QTRY_VERIFY(!search.goToForm().isLoaded());

    trigger(window.menus().Go_To);
    // Escape unloads at once, unlike the jump, so no QTRY wait is needed.
    QTest::keyClick(search.goToForm().form()->Text1(), Qt::Key_Escape);
    QVERIFY(!search.goToForm().isLoaded());
}

void SearchDialogsTest::firstGoToStandsByTheMainWindowAsItIsWhenShown()
{
    ProgramFixture fixture;
    // start is used here rather than load, since the dialog's position depends on where the shown
    // main window stands.
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    FormHolder<GoToDialog>& form = fixture.program().search().goToForm();
    // True when the dialog's left edge is 3400 twips in from the main window's right edge and its
    // top is 1200 twips above the window's vertical middle, each within 30 twips.
    const auto standsBy = [&window](const GoToDialog& goTo) {
        return std::abs(pixelsToTwips(goTo.x(), &goTo)
                   - (window.leftTwips() + window.widthTwips() - 3400))
            < 30
            && std::abs(pixelsToTwips(goTo.y(), &goTo)
                   - (window.topTwips() + window.heightTwips() / 2 - 1200))
            < 30;
    };
    // Moves by 60 and 45 pixels and waits until the window system reports the new position.
    const auto moveMainWindow = [&window] {
        const QPoint to = window.pos() + QPoint(60, 45);
        window.move(to);
        QTRY_COMPARE(window.pos(), to);
    };

    // Loaded hidden, as an activation of the main window loads it; then the main window settles
    // somewhere else, as it does once the window manager has framed it.
    QVERIFY(!form.isVisible());
    moveMainWindow();
    trigger(window.menus().Go_To);
    QVERIFY(form.form()->isVisible());
    QVERIFY(standsBy(*form.form()));
    QTest::keyClick(form.form()->Text1(), Qt::Key_Escape);
    QVERIFY(!form.isLoaded());

    // Later ones stand where the main window stood when they were loaded.
    QVERIFY(!form.isVisible());
    // A form loaded after the unload stands by the main window where it stands now; after the move
    // it no longer does.
    QVERIFY(standsBy(*form.form()));
    moveMainWindow();
    QVERIFY(!standsBy(*form.form()));
    const QPoint loadedAt = form.form()->pos();
    trigger(window.menus().Go_To);
    // Showing it does not reposition it to the main window's new place.
    QCOMPARE(form.form()->pos(), loadedAt);
}

void SearchDialogsTest::goToLineReportsWhatItCannotReach()
{
    ProgramFixture fixture;
    QVERIFY(fixture.load());
    Quillet& window = fixture.window();
    SearchCommands& search = fixture.program().search();
    trigger(window.menus().Go_To);
    GoToDialog* goTo = search.goToForm().form();

    // The length is checked before the number.
    window.Text1().setText(QString(65536, QLatin1Char('a')));
    goTo->Text1()->setText(QStringLiteral("0"));
    click(goTo->Go_To());
    window.Text1().setText(QStringLiteral("a\r\nb"));
    window.Text1().setSelStart(1);
    // Enter in the empty box reports, although the button is disabled.
    goTo->Text1()->clear();
    // The empty box reports "Invalid Line No.", the only message here with buttons 16.
    QTest::keyClick(goTo->Text1(), Qt::Key_Enter, Qt::KeypadModifier);
    typeInto(goTo->Text1(), QStringLiteral("3"));
    click(goTo->Go_To());
    // A pasted number beyond 32 bits.
    goTo->Text1()->setText(QStringLiteral("9e99"));
    click(goTo->Go_To());

    const QList<FakeServices::Message>& messages = fixture.services.messages;
    QCOMPARE(messages.size(), 4);
    QCOMPARE(messages[0].text, QStringLiteral("Size is Too Long For Search"));
    QCOMPARE(messages[0].buttons, 0);
    QCOMPARE(messages[1].text, QStringLiteral("Invalid Line No."));
    QCOMPARE(messages[1].buttons, 16);
    QCOMPARE(
        messages[2].text, QStringLiteral("The Line Number is Beyond The Total Number of Lines"));
    QCOMPARE(messages[2].buttons, 0);
    QCOMPARE(messages[3].text, messages[2].text);
    for (const FakeServices::Message& message : messages)
        QCOMPARE(message.title, QStringLiteral("Go To Line"));
    // The dialog stays, usable, with the focus back in its box and the caret where it was.
    QCoreApplication::processEvents();
    // A failed jump keeps the dialog loaded, unlike a successful one.
    QVERIFY(search.goToForm().isLoaded() && goTo->isVisible());
    QCOMPARE(goTo->focusWidget(), goTo->Text1());
    QCOMPARE(goTo->Text1()->text(), QStringLiteral("9e99"));
    QCOMPARE(window.Text1().selStart(), 1);
}

void SearchDialogsTest::goToActsModalButFindDoesNot()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    SearchCommands& search = fixture.program().search();
    QTRY_VERIFY(window.isActiveWindow());
    const int beepsBefore = fixture.services.beeps;

    trigger(window.menus().Go_To);
    GoToDialog* goTo = search.goToForm().form();
    // The Go To dialog takes activation once shown.
    QTRY_VERIFY(goTo->isActiveWindow());
    // Activating the main window costs exactly one beep, and activation goes back to the Go To
    // dialog.
    window.activateWindow();
    QTRY_COMPARE(fixture.services.beeps, beepsBefore + 1);
    QTRY_VERIFY(goTo->isActiveWindow());

    // Cancel unloads the Go To form at once.
    click(goTo->Cancel());
    QVERIFY(!search.goToForm().isLoaded());
    trigger(window.menus().Find);
    QTRY_VERIFY(search.findDialog().isActiveWindow());
    // With only Find open, the main window can take activation without a beep, and Find stays
    // visible.
    window.activateWindow();
    QTRY_VERIFY(window.isActiveWindow());
    QCOMPARE(fixture.services.beeps, beepsBefore + 1);
    QVERIFY(search.findDialog().isVisible());
}

// Creates the application object and runs every test slot. The moc include that follows is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(SearchDialogsTest)
#include "tst_searchdialogs.moc"
