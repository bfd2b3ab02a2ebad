// Every way a user changes the text reaches the document, and what the screen shows is what Save
// As writes.
#include "userinput.h"

#include "support/programfixture.h"

#include "mainwindow/quillet.h"
#include "platform/files/documentcodec.h"
#include "platform/forms/statusbarcontrol.h"

#include <QDir>
#include <QInputMethodEvent>
#include <QStyleHints>

using namespace quillet;

namespace {

// One scripted edit: the text set first, the user actions run on the box and its Pointer, and the
// stored text expected afterwards, with breaks as CR LF.
struct EditCase
{
    const char* name;
    QString before;
    std::function<void(TextBox&, Pointer&)> steps;
    QString after;
};

// Built from QChar(0) so the string holds one NUL character rather than being empty.
const QString Nul = QString(QChar(0));

// Returns a new list on each call; rows refer to cases by position, so the order must stay the
// same between the data function and the test.
QList<EditCase> editCases()
{
    return {
        { "drag a word behind the last", QStringLiteral("alpha beta gamma"),
            [](TextBox&, Pointer& pointer) {
                // In "alpha beta gamma" offset 8 is inside "beta" (6 to 10) and 16 is the end, so
                // moving the word leaves both spaces behind: "alpha  gammabeta".
                pointer.doubleClick(pointer.at(8));
                pointer.dragSelection(16);
            },
            QStringLiteral("alpha  gammabeta") },
        { "drag two letters to the left", QStringLiteral("ABCDEFGHIJ"),
            [](TextBox&, Pointer& pointer) {
                // Selects H and I (7 to 9) and drops them at 2, between B and C.
                pointer.sweep(7, 9);
                pointer.dragSelection(2);
            },
            QStringLiteral("ABHICDEFGJ") },
        { "drag a whole line below the next", QStringLiteral("one\r\ntwo\r\nthree"),
            [](TextBox&, Pointer& pointer) {
                pointer.sweep(0, 5);
                // Offset 10 is the start of "three" in the text before the move, so the line lands
                // after "two\r\n".
                pointer.dragSelection(10);
            },
            QStringLiteral("two\r\none\r\nthree") },
        { "copy-drag with Ctrl", QStringLiteral("alpha beta gamma"),
            [](TextBox&, Pointer& pointer) {
                pointer.doubleClick(pointer.at(8));
                // With Ctrl the selection is copied, so "beta" stays and a second copy goes to the
                // end.
                pointer.dragSelection(16, Qt::ControlModifier);
            },
            QStringLiteral("alpha beta gammabeta") },
        { "drop onto the selection itself", QStringLiteral("alpha beta gamma"),
            [](TextBox&, Pointer& pointer) {
                pointer.sweep(6, 10);
                // Dropping inside the dragged selection (6 to 10) leaves the text as it was.
                pointer.dragSelection(8);
            },
            QStringLiteral("alpha beta gamma") },
        { "drag moved out to another program", QStringLiteral("a\r\nb\nc"),
            [](TextBox& box, Pointer& pointer) {
                // Selects CR, LF and b; moving them out removes all three and leaves the lone LF
                // before c.
                box.select(1, 3);
                pointer.dragSelectionOut(Qt::MoveAction);
            },
            QStringLiteral("a\nc") },
        { "drag copied out to another program", QStringLiteral("abc"),
            [](TextBox& box, Pointer& pointer) {
                box.select(1, 1);
                pointer.dragSelectionOut(Qt::CopyAction);
            },
            QStringLiteral("abc") },
        { "drop from another program, then type", QStringLiteral("ab"),
            [](TextBox&, Pointer& pointer) {
                QMimeData data;
                // From outside, the lone LF after x becomes CR LF, while the lone CR, the line
                // separator and NUL are kept as given, as the expected text shows.
                data.setText(QStringLiteral("x\ny\r\nz\r\u2028") + Nul);
                pointer.dropFromOutside(data, 1);
                // Q lands after the dropped text, so the caret ends at the end of the drop.
                typeKeys(pointer.box(), QStringLiteral("Q"));
            },
            QStringLiteral("ax\r\ny\r\nz\r\u2028") + Nul + QStringLiteral("Qb") },
        { "a lone CR and LF dragged keep themselves", QStringLiteral("a\rb\nc"),
            [](TextBox& box, Pointer& pointer) {
                box.select(1, 3);
                // Within the box the lone CR and lone LF move unchanged to the end, giving
                // "ac\rb\n".
                pointer.dragSelection(5);
            },
            QStringLiteral("ac\rb\n") },
        { "shift+enter is a line break", QStringLiteral("ab"),
            [](TextBox& box, Pointer&) {
                box.setSelStart(1);
                // Shift+Return and keypad Enter each insert one CR LF, so the two presses give two
                // breaks.
                QTest::keyClick(&box, Qt::Key_Return, Qt::ShiftModifier);
                QTest::keyClick(&box, Qt::Key_Enter, Qt::KeypadModifier);
            },
            QStringLiteral("a\r\n\r\nb") },
        { "typing a pilcrow over a paragraph separator", QStringLiteral("a\u2029b"),
            [](TextBox& box, Pointer&) {
                box.select(1, 2);
                // The typed pilcrow is stored as itself and replaces the separator and b; it is
                // not turned into a paragraph separator.
                typeKeys(box, QStringLiteral("\u00B6"));
            },
            QStringLiteral("a\u00B6") },
        { "typing the NUL stand-in over a NUL", QStringLiteral("a") + Nul + QStringLiteral("b"),
            [](TextBox& box, Pointer&) {
                box.select(1, 1);
                // Typed U+2400 is stored as that character, not as NUL.
                typeKeys(box, QStringLiteral("\u2400"));
            },
            QStringLiteral("a\u2400b") },
        { "typing the CR stand-in over a lone CR", QStringLiteral("a\rb"),
            [](TextBox& box, Pointer&) {
                box.select(1, 2);
                typeKeys(box, QStringLiteral("\u240D"));
            },
            QStringLiteral("a\u240D") },
        { "an input method's line break", QStringLiteral("ab"),
            [](TextBox& box, Pointer&) {
                box.setSelStart(1);
                // The preedit "ka" never reaches the stored text; only the commit does, and its
                // paragraph separator becomes CR LF.
                QInputMethodEvent preedit(QStringLiteral("ka"), {});
                QApplication::sendEvent(&box, &preedit);
                QInputMethodEvent commit;
                commit.setCommitString(QStringLiteral("\u304B\u2029"));
                QApplication::sendEvent(&box, &commit);
            },
            QStringLiteral("a\u304B\r\nb") },
        { "an input method replacing around the caret", QStringLiteral("abcd"),
            [](TextBox& box, Pointer&) {
                box.setSelStart(2);
                QInputMethodEvent commit;
                // The replacement starts one before the caret and covers two characters, b and c,
                // so "abcd" with the caret at 2 becomes "aXYd".
                commit.setCommitString(QStringLiteral("XY"), -1, 2);
                QApplication::sendEvent(&box, &commit);
            },
            QStringLiteral("aXYd") },
        { "ctrl+backspace and ctrl+delete take words", QStringLiteral("one two three"),
            [](TextBox& box, Pointer&) {
                box.setSelStart(7);
                // Caret 7 is after "two": Ctrl+Backspace takes that word, then Ctrl+Delete takes
                // one of the two spaces left, giving "one three".
                QTest::keyClick(&box, Qt::Key_Backspace, Qt::ControlModifier);
                QTest::keyClick(&box, Qt::Key_Delete, Qt::ControlModifier);
            },
            QStringLiteral("one three") },
        { "backspace takes a surrogate pair whole", QStringLiteral("a\U0001F600b"),
            [](TextBox& box, Pointer&) {
                // The emoji fills offsets 1 and 2 as a surrogate pair; Backspace from 3 removes
                // both units, never half.
                box.setSelStart(3);
                QTest::keyClick(&box, Qt::Key_Backspace);
            },
            QStringLiteral("ab") },
    };
}

} // namespace

class TextInputTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void whatTheScreenShowsIsWhatSaveWrites_data();
    void whatTheScreenShowsIsWhatSaveWrites();
    void everyPasteKeyKeepsWhatWasCopied_data();
    void everyPasteKeyKeepsWhatWasCopied();
    void filesDraggedInAreLeftToTheWindow();
};

void TextInputTest::initTestCase()
{
    // Style hints are application wide, so this 50 ms double-click interval holds for every case
    // in the run.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(50);
}

void TextInputTest::whatTheScreenShowsIsWhatSaveWrites_data()
{
    QTest::addColumn<int>("index");
    const QList<EditCase> cases = editCases();
    // Rows carry only an index, and the test rebuilds the case itself from editCases().
    for (int i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].name) << i;
}

void TextInputTest::whatTheScreenShowsIsWhatSaveWrites()
{
    QFETCH(int, index);
    const EditCase edit = editCases().at(index);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    TextBox& box = window.Text1();
    box.setText(edit.before);
    box.setFocus();
    Pointer pointer(box);
    // The steps run on the window's own text box, so the status bar and Save As below see the same
    // edit.
    edit.steps(box, pointer);
    QCOMPARE(box.text(), edit.after);
    QCOMPARE(shownText(box), TextBox::toDisplayForm(edit.after));
    // Panel 7 counts stored characters, with CR LF and a surrogate pair each counting as two, so
    // "a\r\n\r\nb" shows 6.
    QCOMPARE(window.StatusBar1().panel(7).text(),
        QStringLiteral("No. of Characters: %1").arg(edit.after.size()));

    const QString path = QDir(fixture.folder()).filePath(QStringLiteral("saved.txt"));
    // The queued path answers the file dialog that Save As opens.
    fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().Save_As);
    const DecodedDocument saved = decodeDocument(fixture.readFile(path));
    // The saved file holds the text followed by one more CR LF.
    QCOMPARE(saved.text, edit.after + QStringLiteral("\r\n"));
}

void TextInputTest::everyPasteKeyKeepsWhatWasCopied_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("ctrl+v") << int(Qt::Key_V) << int(Qt::ControlModifier);
    QTest::newRow("shift+insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier);
}

void TextInputTest::everyPasteKeyKeepsWhatWasCopied()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    TextBox& box = window.Text1();
    box.setText(QStringLiteral("a\nb\rc"));
    box.setFocus();
    box.select(1, 3); // a lone LF, b, a lone CR
    // Ctrl+Insert copies into the fixture's clipboard, which must receive the lone LF and lone CR
    // unchanged.
    QTest::keyClick(&box, Qt::Key_Insert, Qt::ControlModifier); // copy
    QCOMPARE(fixture.services.clipboard, QStringLiteral("\nb\r"));
    box.setSelStart(box.length());
    // Pasting at the end with either key appends the copy as it was, with no CR LF added, unlike a
    // drop from another program.
    QTest::keyClick(&box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(box.text(), QStringLiteral("a\nb\rc\nb\r"));
    QCOMPARE(shownText(box), TextBox::toDisplayForm(box.text()));
}

void TextInputTest::filesDraggedInAreLeftToTheWindow()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    TextBox& box = fixture.window().Text1();
    const QString path = fixture.writeFile(QStringLiteral("notes.txt"), "from the file\r\n");
    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(path) });
    // The data carries the path as text too, and the box must not insert it.
    files.setText(path);
    const QPoint where = Pointer(box).at(0);
    QDragEnterEvent enter(where, Qt::CopyAction, &files, Qt::LeftButton, {});
    QApplication::sendEvent(box.viewport(), &enter);
    QDropEvent drop(where, Qt::CopyAction, &files, Qt::LeftButton, {});
    // Both the enter and the drop events go to the viewport, which receives the box's drag events.
    QApplication::sendEvent(box.viewport(), &drop);
    // The window opens the file; the text area never takes its location as text.
    QTRY_COMPARE(box.text(), QStringLiteral("from the file"));
}

QTEST_MAIN(TextInputTest)
#include "tst_textinput.moc"
