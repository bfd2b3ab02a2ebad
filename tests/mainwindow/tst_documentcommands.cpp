/*
 * Drives the editor's main window through its File menu commands inside a ProgramFixture, whose
 * fake services answer file dialogs and message boxes. Each test queues file names in fileAnswers
 * and button choices in messageAnswers before triggering a menu action. It then checks the
 * recorded messages and dialog requests, the text box, the window state and the bytes on disk.
 * Tests cover the starting state, byte-exact round trips of opened files and their line breaks,
 * and where the caret lands after an open. They also cover large files read while keys are typed,
 * failing opens and saves, and the save-changes prompt behind New, Exit and the close box.
 */
#include "support/programfixture.h"

#include "mainwindow/quillet.h"
#include "platform/files/documentcodec.h"
#include "platform/files/linebreaks.h"
#include "platform/forms/statusbarcontrol.h"
#include "platform/textview/textbox.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace quillet;

namespace {

// This is the title of a window with no file; tests compare against it to show that a document
// still has no file.
const QString NewTitle = QStringLiteral("Orv Quillet - New Text Document");

QByteArray repeated(const QByteArray& unit, qsizetype times)
{
    // It builds the large inputs: repeated("x", 2 << 20) is 2,097,152 bytes.
    return unit.repeated(times);
}

void type(Quillet& window, const QString& text)
{
    // Focus comes first so keyClicks arrives as the user's typing would, through the text box's
    // own key handling.
    window.Text1().setFocus();
    QTest::keyClicks(&window.Text1(), text);
}

// The caret at the end of the text with nothing selected, and on the screen: both the line and
// the place in it scrolled into view.
bool caretShownAtEnd(const TextBox& box)
{
    return box.caret() == box.length() && !box.hasSelection()
        && box.viewport()->rect().contains(box.caretRect(box.caret()).center().toPoint());
}

} // namespace

class DocumentCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void startsWithANewUnchangedDocument();
    void openedFilesSaveBackByteForByte_data();
    void openedFilesSaveBackByteForByte();
    void filesOfThisSystemOpenAsLinesAndSaveBackByteForByte();
    void editsKeepTheLineBreaksOfTheOpenedFile();
    void openLeavesTheUndoPairOfItsLastLineBreak();
    void openLeavesTheCaretAtTheEndInView_data();
    void openLeavesTheCaretAtTheEndInView();
    void largeFilesShowTheirStartAndTakeKeysWhileTheRestIsRead_data();
    void largeFilesShowTheirStartAndTakeKeysWhileTheRestIsRead();
    void undoWhileALargeFileIsReadGoesBackToTheFileAsOpened();
    void failedOpenLeavesTheDocumentAsItWas_data();
    void failedOpenLeavesTheDocumentAsItWas();
    void saveOfAnUnchangedDocumentWritesNothing();
    void saveOfAChangedNewDocumentAsksForAName();
    void saveOfAChangedOpenedDocumentRewritesItsFile();
    void fileDialogsStartInTheDocumentsFolder();
    void aNameOfAFileNotThereYetStartsAnEmptyDocument();
    void failedSaveKeepsTheOldFileAndTheDocumentChanged();
    void textTheFileEncodingCannotHoldIsNeverSaved();
    void promptAnswers_data();
    void promptAnswers();
    void exitCancelledKeepsTheProgramRunning();
    void closeBoxAsksAndCanBeCancelled();
};

void DocumentCommandsTest::startsWithANewUnchangedDocument()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    // A fresh window shows the new-document title, is neither dirty nor tied to a file, and its
    // character count in panel 7 reads 0.
    QCOMPARE(window.windowTitle(), NewTitle);
    QVERIFY(!window.state().Dirty);
    QVERIFY(!window.state().HasFile);
    QCOMPARE(window.StatusBar1().panel(7).text(), QStringLiteral("No. of Characters: 0"));
    type(window, QStringLiteral("ab"));
    // "ab" and Return count 4 characters, as the break is held as CR LF. The title does not change
    // while the document is dirty.
    QTest::keyClick(&window.Text1(), Qt::Key_Return);
    QVERIFY(window.state().Dirty);
    QCOMPARE(window.StatusBar1().panel(7).text(), QStringLiteral("No. of Characters: 4"));
    QCOMPARE(window.windowTitle(), NewTitle);
}

void DocumentCommandsTest::openedFilesSaveBackByteForByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("saved");
    // An empty file opens as empty text but saves as a lone CR LF. Every row's saved bytes end
    // with the file's break.
    QTest::newRow("empty file") << QByteArray() << QString() << QByteArray("\r\n");
    QTest::newRow("three lines ending with a break")
        << QByteArray("a\r\nb\r\nc\r\n") << QStringLiteral("a\r\nb\r\nc")
        << QByteArray("a\r\nb\r\nc\r\n");
    QTest::newRow("last line without a break gains one")
        << QByteArray("a\r\nb") << QStringLiteral("a\r\nb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("commas quotes and blanks")
        << QByteArray("  x, \"y\",z\r\n") << QStringLiteral("  x, \"y\",z")
        << QByteArray("  x, \"y\",z\r\n");
    QTest::newRow("lone CR and LF")
        << QByteArray("a\rb\nc\r\n") << QStringLiteral("a\rb\nc") << QByteArray("a\rb\nc\r\n");
    QTest::newRow("UTF-8 with no-break space and separators")
        << QByteArray("\xC2\xA0\xE2\x80\xA8\xE2\x80\xA9\r\n")
        << QStringLiteral("\u00A0\u2028\u2029")
        << QByteArray("\xC2\xA0\xE2\x80\xA8\xE2\x80\xA9\r\n");
    // All 256 byte values followed by CR LF make 258 bytes. The text is left null, so only the
    // saved bytes are checked.
    QByteArray everyByte;
    for (int value = 0; value < 256; ++value)
        everyByte.append(char(value));
    everyByte.append("\r\n");
    QTest::newRow("every byte value in 8-bit text") << everyByte << QString() << everyByte;

    // A file broken only by LF shows CR LF pairs in the box and saves its LFs back, with a final
    // LF added where it had none.
    QTest::newRow("LF breaks read as lines")
        << QByteArray("a\nb\nc\n") << QStringLiteral("a\r\nb\r\nc") << QByteArray("a\nb\nc\n");
    QTest::newRow("LF file gains a final LF")
        << QByteArray("a\n\nb") << QStringLiteral("a\r\n\r\nb") << QByteArray("a\n\nb\n");
    QTest::newRow("a lone LF") << QByteArray("\n") << QString() << QByteArray("\n");
    QTest::newRow("CR breaks read as lines")
        << QByteArray("a\rb\r") << QStringLiteral("a\r\nb") << QByteArray("a\rb\r");
    QTest::newRow("LF file in Windows-1252")
        << QByteArray("caf\xE9\nx\n") << QStringLiteral("caf\u00E9\r\nx")
        << QByteArray("caf\xE9\nx\n");
    // Once a CR LF is present, a lone LF stays a plain character in the box, and the added final
    // break is CR LF.
    QTest::newRow("CR LF with a lone LF stays as it is")
        << QByteArray("a\r\nb\nc") << QStringLiteral("a\r\nb\nc") << QByteArray("a\r\nb\nc\r\n");
    QTest::newRow("no break at all saves CR LF")
        << QByteArray("a") << QStringLiteral("a") << QByteArray("a\r\n");

    // UTF-16 with its mark: the text without the mark, and the final break added in UTF-16.
    const QByteArray utf16le("\xFF\xFE"
                             "a\0\r\0\n\0\xAC\x20",
        10);
    // The expected text has no mark, and the saved bytes end in CR and LF as two-byte units.
    QTest::newRow("UTF-16 LE gains a final CR LF in UTF-16")
        << utf16le << QStringLiteral("a\r\n\u20AC") << utf16le + QByteArray("\r\0\n\0", 4);
    const QByteArray utf16be("\xFE\xFF"
                             "\0a\0\n\0b\0\n",
        10);
    QTest::newRow("UTF-16 BE with LF breaks saves back unchanged")
        << utf16be << QStringLiteral("a\r\nb") << utf16be;

    // Bytes that a text widget would take apart: each is kept as itself, and never replaced by a
    // stand-in character.
    QTest::newRow("NUL bytes") << QByteArray("a\0b\0\0c\r\n\0\r\n", 11)
                               << QString::fromUtf16(u"a\0b\0\0c\r\n\0", 9)
                               << QByteArray("a\0b\0\0c\r\n\0\r\n", 11);
    QTest::newRow("invalid UTF-8 reads as 8-bit text")
        << QByteArray("caf\xE9 \xC3\x28 \xED\xA0\x80 \xF4\x90\x80\x80 \xC0\xAF \xFF\r\n")
        << QString()
        << QByteArray("caf\xE9 \xC3\x28 \xED\xA0\x80 \xF4\x90\x80\x80 \xC0\xAF \xFF\r\n");
    QTest::newRow("UTF-8 cut short at the end")
        << QByteArray("ok \xE2\x82") << QString() << QByteArray("ok \xE2\x82\r\n");
    QTest::newRow("UTF-8 byte-order mark is kept")
        << QByteArray("\xEF\xBB\xBFhello\r\n") << QStringLiteral("\uFEFFhello")
        << QByteArray("\xEF\xBB\xBFhello\r\n");
    QTest::newRow("two byte-order marks")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx\r\n") << QStringLiteral("\uFEFF\uFEFFx")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx\r\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r\r\r\n") << QStringLiteral("a\rb\r\r")
                             << QByteArray("a\rb\r\r\r\n");
    QTest::newRow("lone LF") << QByteArray("a\nb\n\n\r\n") << QStringLiteral("a\nb\n\n")
                             << QByteArray("a\nb\n\n\r\n");
    QTest::newRow("LF CR and CR CR LF")
        << QByteArray("a\n\rb\r\r\nc\r\n") << QStringLiteral("a\n\rb\r\r\nc")
        << QByteArray("a\n\rb\r\r\nc\r\n");
    QTest::newRow("a lone CR as the only break is the file's line break")
        << QByteArray("abc\r") << QStringLiteral("abc") << QByteArray("abc\r");
    QTest::newRow("no-break space in UTF-8")
        << QByteArray("a\xC2\xA0\x62\r\n") << QStringLiteral("a\u00A0b")
        << QByteArray("a\xC2\xA0\x62\r\n");
    QTest::newRow("no-break space in 8-bit text")
        << QByteArray("a\xA0\x62\r\n") << QStringLiteral("a\u00A0b") << QByteArray("a\xA0\x62\r\n");
    QTest::newRow("line and paragraph separators")
        << QByteArray("a\xE2\x80\xA8\x62\xE2\x80\xA9\x63\r\n") << QStringLiteral("a\u2028b\u2029c")
        << QByteArray("a\xE2\x80\xA8\x62\xE2\x80\xA9\x63\r\n");
    QTest::newRow("characters the view uses itself")
        << QByteArray("\xEF\xB7\x90\xEF\xB7\x91\xEF\xBF\xBC\xEF\xBF\xBD\r\n")
        << QStringLiteral("\uFDD0\uFDD1\uFFFC\uFFFD")
        << QByteArray("\xEF\xB7\x90\xEF\xB7\x91\xEF\xBF\xBC\xEF\xBF\xBD\r\n");
    QTest::newRow("characters beyond the basic plane")
        << QByteArray("\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\r\n") << QString()
        << QByteArray("\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\r\n");
    // 2 << 20 is 2,097,152 one-byte characters. The two-byte row repeats its pair 1 << 20 times
    // for the same byte count, yet decodes to 1,048,576 characters. The 8-bit row gives one
    // character per byte.
    QTest::newRow("2 MB on one line") << repeated("x", 2 << 20) + "\r\n"
                                      << QString() << repeated("x", 2 << 20) + "\r\n";
    QTest::newRow("2 MB line of two-byte UTF-8 characters") << repeated("\xC3\xA9", 1 << 20)
            + "\r\n" << QString(1 << 20, u'\u00E9') << repeated("\xC3\xA9", 1 << 20) + "\r\n";
    QTest::newRow("2 MB line of 8-bit text")
        << repeated("\xE9", 2 << 20) + "\r\n"
        << QString(2 << 20, u'\u00E9') << repeated("\xE9", 2 << 20) + "\r\n";
    // 100,000 CR LF pairs form 200,000 bytes. The text is not checked, only the saved copy.
    QTest::newRow("many empty lines")
        << repeated("\r\n", 100000) << QString() << repeated("\r\n", 100000);
}

void DocumentCommandsTest::openedFilesSaveBackByteForByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text); // what the text box holds; null when not checked
    QFETCH(QByteArray, saved);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString path = fixture.writeFile(QStringLiteral("doc.txt"), bytes);
    fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().Open1);
    // An empty message list means the open raised neither an error nor a prompt.
    QCOMPARE(fixture.services.messages.size(), 0);
    // The empty-file row also compares its null expectation, since QString treats null and empty
    // as equal.
    if (!text.isNull() || bytes.isEmpty())
        QCOMPARE(window.Text1().text(), text);
    QCOMPARE(window.windowTitle(), QStringLiteral("Orv Quillet - ") + path);
    QVERIFY(!window.state().Dirty);
    QVERIFY(window.state().HasFile);

    const QString copy = QDir(fixture.folder()).filePath(QStringLiteral("copy.txt"));
    fixture.services.fileAnswers.enqueue(copy);
    trigger(window.menus().Save_As);
    QCOMPARE(fixture.services.messages.size(), 0);
    const QByteArray written = fixture.readFile(copy);
    // On a mismatch it reports both sizes and the first differing offset instead of dumping
    // megabytes. The loop stops at the shorter length, so a copy that is a prefix reports that
    // length.
    if (written != saved) {
        qsizetype first = 0;
        while (first < written.size() && first < saved.size() && written[first] == saved[first])
            ++first;
        QFAIL(qPrintable(QStringLiteral("%1 bytes saved, %2 expected, first difference at %3")
                             .arg(written.size())
                             .arg(saved.size())
                             .arg(first)));
    }
    // Save As must leave the opened file's own bytes untouched.
    QCOMPARE(fixture.readFile(path), bytes);
}

// Text files as this desktop ships them, mostly with LF breaks: each opens as its lines and a Save
// As writes the same bytes back (with a final break added where the file had none).
void DocumentCommandsTest::filesOfThisSystemOpenAsLinesAndSaveBackByteForByte()
{
    QStringList paths;
    const QDir licenses(QStringLiteral("/usr/share/common-licenses"));
    // It gathers the system's own text files, drops the unreadable ones, and skips the test when
    // fewer than five remain.
    for (const QString& name : licenses.entryList(QDir::Files))
        paths << licenses.filePath(name);
    paths << QStringLiteral("/etc/debian_version") << QStringLiteral("/etc/login.defs")
          << QStringLiteral("/etc/inputrc") << QStringLiteral("/etc/bash.bashrc")
          << QStringLiteral("/usr/share/doc/base-files/copyright")
          << QStringLiteral("/usr/share/doc/bash/copyright")
          << QStringLiteral("/usr/share/doc/adduser/copyright");
    paths.removeIf([](const QString& path) { return !QFileInfo(path).isReadable(); });
    if (paths.size() < 5)
        QSKIP("too few of this system's text files are here");

    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString copy = QDir(fixture.folder()).filePath(QStringLiteral("copy.txt"));
    for (const QString& path : paths) {
        const QByteArray bytes = fixture.readFile(path);
        fixture.services.fileAnswers.enqueue(path);
        trigger(window.menus().Open1);
        QCOMPARE(window.windowTitle(), QStringLiteral("Orv Quillet - ") + path);
        const QString text = window.Text1().text();
        // Without any CR, each LF must become a CR LF pair in the box, except a final one that is
        // dropped. For example, "a\nb\n" has two LFs and ends with one, so the box holds "a\r\nb"
        // with one pair.
        if (!bytes.contains('\r')) {
            QVERIFY2(!QString(text).remove(QStringLiteral("\r\n")).contains(u'\n'),
                qPrintable(path + QStringLiteral(" holds a lone LF")));
            QCOMPARE(text.count(QStringLiteral("\r\n")),
                bytes.count('\n') - (bytes.endsWith('\n') ? 1 : 0));
        }

        fixture.services.fileAnswers.enqueue(copy);
        trigger(window.menus().Save_As);
        // The expected final break is CR LF when the file holds any CR, otherwise LF, and it is
        // appended only when the file does not already end with it.
        const QByteArray finalBreak = bytes.contains('\r') ? "\r\n" : "\n";
        const QByteArray expected = bytes.endsWith(finalBreak) ? bytes : bytes + finalBreak;
        QVERIFY2(fixture.readFile(copy) == expected, qPrintable(path + QStringLiteral(" changed")));
    }
    // The messages are checked once, after every file has gone through the open and save.
    QCOMPARE(fixture.services.messages.size(), 0);
}

void DocumentCommandsTest::editsKeepTheLineBreaksOfTheOpenedFile()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString path = fixture.writeFile(QStringLiteral("unix.txt"), "one\ntwo\n");
    fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().Open1);
    // "one\ntwo\n" shows as "one\r\ntwo", which is 3 + 2 + 3 = 8 characters.
    QCOMPARE(window.StatusBar1().panel(7).text(), QStringLiteral("No. of Characters: 8"));

    window.Text1().setFocus();
    // Ctrl+End, Return and "three" add a line. Save rewrites the file with its LF breaks and a
    // final LF.
    QTest::keyClick(&window.Text1(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&window.Text1(), Qt::Key_Return);
    type(window, QStringLiteral("three"));
    trigger(window.menus().Save);
    QCOMPARE(fixture.readFile(path), QByteArray("one\ntwo\nthree\n"));

    // A new document is not the opened file: it saves with CR LF again.
    trigger(window.menus().New1);
    type(window, QStringLiteral("a"));
    QTest::keyClick(&window.Text1(), Qt::Key_Return);
    type(window, QStringLiteral("b"));
    const QString fresh = QDir(fixture.folder()).filePath(QStringLiteral("new.txt"));
    fixture.services.fileAnswers.enqueue(fresh);
    trigger(window.menus().Save);
    // The typed Return is saved as CR LF, and a final CR LF is added after "b".
    QCOMPARE(fixture.readFile(fresh), QByteArray("a\r\nb\r\n"));
}

void DocumentCommandsTest::openLeavesTheCaretAtTheEndInView_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("byName");
    // 2000 lines are more than a screen holds, so the caret at the end is only in view if the open
    // scrolled there.
    const QByteArray lines = repeated("a line of a file longer than the screen\r\n", 2000);
    QTest::newRow("lines ending with a break") << lines << false;
    QTest::newRow("a last line without a break") << lines + "last" << false;
    // 400 copies of "wide " make a 2000-character last line, so the caret also needs horizontal
    // scrolling.
    QTest::newRow("a last line wider than the screen") << lines + repeated("wide ", 400) + "end\r\n"
                                                       << false;
    // openFile takes the path directly, as a name from the command line or a drop does, with no
    // dialog.
    QTest::newRow("named at the start or dropped") << lines << true;
    QTest::newRow("an empty file") << QByteArray() << false;
}

void DocumentCommandsTest::openLeavesTheCaretAtTheEndInView()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, byName);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString path = fixture.writeFile(QStringLiteral("long.txt"), bytes);
    if (byName) {
        window.openFile(path);
    } else {
        fixture.services.fileAnswers.enqueue(path);
        trigger(window.menus().Open1);
    }
    // All these bytes are ASCII, so the box length is the byte count less a final CR LF. The
    // "last" row keeps its full size, and the empty file gives 0.
    QCOMPARE(window.Text1().length(), bytes.endsWith("\r\n") ? bytes.size() - 2 : bytes.size());
    QVERIFY2(caretShownAtEnd(window.Text1()),
        qPrintable(
            QStringLiteral("caret %1 of %2, lines %3 to %4 shown")
                .arg(window.Text1().caret())
                .arg(window.Text1().length())
                .arg(window.Text1().firstVisibleLine())
                .arg(window.Text1().firstVisibleLine() + window.Text1().visibleLineCount())));
    QVERIFY(!window.state().Dirty);
}

void DocumentCommandsTest::openLeavesTheUndoPairOfItsLastLineBreak()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    fixture.services.fileAnswers.enqueue(
        fixture.writeFile(QStringLiteral("a.txt"), "one\r\ntwo\r\n"));
    trigger(window.menus().Open1);
    const WindowState& state = window.state();
    // After the open, the undo pair is the removal of the final break: UndoBefore still has it and
    // UndoAfter does not. PrevText and PrevLength, which is 8, match the shown text.
    QCOMPARE(state.UndoBefore.toString(), QStringLiteral("one\r\ntwo\r\n"));
    QCOMPARE(state.UndoAfter.toString(), QStringLiteral("one\r\ntwo"));
    QCOMPARE(state.PrevText.toString(), QStringLiteral("one\r\ntwo"));
    QCOMPARE(state.PrevLength, 8);
    QVERIFY(state.UndoReady);
    QCOMPARE(window.StatusBar1().panel(7).text(), QStringLiteral("No. of Characters: 8"));
}

void DocumentCommandsTest::largeFilesShowTheirStartAndTakeKeysWhileTheRestIsRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("typeMeanwhile");
    // Twelve megabytes of lines: more than is read before the first screen.
    const QByteArray lines = repeated("gr\xc3\xbc\xc3\x9f dich, line of a large file\n", 300000);
    QTest::newRow("UTF-8, LF, left alone") << lines << false;
    QTest::newRow("UTF-8, LF, typed into") << lines << true;
    // What the first part cannot know: a byte far on makes the file Windows-1252, a CR LF far on
    // makes its LFs plain characters. The key typed meanwhile keeps its place in the file.
    QTest::newRow("Windows-1252 at the end") << lines + "caf\xe9\n" << true;
    QTest::newRow("a CR LF at the end") << lines + "last\r\n" << true;
}

void DocumentCommandsTest::largeFilesShowTheirStartAndTakeKeysWhileTheRestIsRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, typeMeanwhile);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString path = fixture.writeFile(QStringLiteral("large.txt"), bytes);
    // The spy is created before Open so a documentCompleted emitted during the read cannot be
    // missed.
    QSignalSpy completed(&window, &Quillet::documentCompleted);
    fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().Open1);
    // The first screen is there before the rest has been read, under the file's name.
    QVERIFY(window.isOpening());
    QVERIFY(window.Text1().length() > 0);
    QVERIFY(window.Text1().length() < bytes.size());
    QCOMPARE(window.windowTitle(), QStringLiteral("Orv Quillet - ") + path);
    // The caret at the end of what is shown, which it follows as long as nobody moves it.
    QVERIFY(caretShownAtEnd(window.Text1()));
    if (typeMeanwhile) {
        // Ctrl+Home then Down puts the caret at the start of the second line, so Z lands just
        // after the first LF. Y is later typed right after Z.
        window.Text1().setFocus();
        QTest::keyClick(&window.Text1(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(&window.Text1(), Qt::Key_Down);
        type(window, QStringLiteral("Z"));
    }
    // The test waits up to 20 seconds for the rest of the file to arrive.
    QVERIFY(completed.wait(20000));
    QVERIFY(!window.isOpening());
    QCOMPARE(fixture.services.messages.size(), 0);
    // The caret kept its place in the file's bytes, however the whole file reads.
    if (typeMeanwhile)
        type(window, QStringLiteral("Y"));

    // firstBreak is the offset just past the first LF, and the expected bytes have "ZY" inserted
    // there.
    const qsizetype firstBreak = bytes.indexOf('\n') + 1;
    const QByteArray expected
        = typeMeanwhile ? bytes.left(firstBreak) + "ZY" + bytes.mid(firstBreak) : bytes;
    // The expected box text is rebuilt through decodeDocument, lineBreaksOf and withCrLfBreaks.
    // chop(2) then drops the final two characters, the break the box does not hold.
    const DecodedDocument decoded = decodeDocument(expected);
    QString text = withCrLfBreaks(decoded.text, lineBreaksOf(decoded.text));
    text.chop(2);
    QVERIFY(window.Text1().content() == QStringView(text));
    QCOMPARE(window.StatusBar1().panel(7).text(),
        QStringLiteral("No. of Characters: ") + QString::number(text.size()));
    // Only typing makes the document dirty. Reading the rest of the file in does not.
    QCOMPARE(window.state().Dirty, typeMeanwhile);
    if (!typeMeanwhile)
        QVERIFY(caretShownAtEnd(window.Text1()));
    // Ctrl+End now reaches the end of the file.
    window.Text1().setFocus();
    QTest::keyClick(&window.Text1(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(window.Text1().caret(), text.size());

    const QString copy = QDir(fixture.folder()).filePath(QStringLiteral("copy.txt"));
    fixture.services.fileAnswers.enqueue(copy);
    trigger(window.menus().Save_As);
    QCOMPARE(fixture.services.messages.size(), 0);
    // The copy must equal the expected bytes, and the original file is never written by Save As.
    QVERIFY(fixture.readFile(copy) == expected);
    QVERIFY(fixture.readFile(path) == bytes);
}

// Undo in the first seconds of a large open goes back to the file as opened, never to the
// document it replaced: the rest of the file follows it, and Save writes the file as it was.
void DocumentCommandsTest::undoWhileALargeFileIsReadGoesBackToTheFileAsOpened()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    type(window, QStringLiteral("the document before"));
    // Dirty is cleared so Open finds no changes to ask about, as no message answer is queued.
    window.state().Dirty = false;
    // Each line is 21 bytes, so 600,000 lines make 12,600,000 bytes.
    const QByteArray bytes = repeated("line of a large file\n", 600000);
    const QString path = fixture.writeFile(QStringLiteral("large.txt"), bytes);
    QSignalSpy completed(&window, &Quillet::documentCompleted);
    fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().Open1);
    QVERIFY(window.isOpening());
    // Down, typing and Ctrl+Z all happen while the file is still being read.
    QTest::keyClick(&window.Text1(), Qt::Key_Down);
    type(window, QStringLiteral("typed"));
    QTest::keyClick(&window.Text1(), Qt::Key_Z, Qt::ControlModifier);
    // The signal may have fired during the key events, so the count is checked before waiting.
    QVERIFY(completed.count() == 1 || completed.wait(20000));
    QCOMPARE(fixture.services.messages.size(), 0);
    // Each 21-byte line becomes 22 characters with CR LF, and the final break is dropped: 600,000
    // × 22 - 2 = 13,199,998.
    QCOMPARE(window.Text1().length(), bytes.size() / 21 * 22 - 2);
    QTest::keyClick(&window.Text1(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(fixture.services.messages.size(), 0);
    // The file on disk must still equal the bytes as opened after Ctrl+S.
    QVERIFY(fixture.readFile(path) == bytes);
}

void DocumentCommandsTest::failedOpenLeavesTheDocumentAsItWas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QStringLiteral("nothing-here.txt")
                                  << QStringLiteral("does not exist");
    // The fixture's folder holds a folder of this name, so opening it must fail with an "is a
    // folder" message.
    QTest::newRow("a folder") << QStringLiteral("AppFiles") << QStringLiteral("is a folder");
}

void DocumentCommandsTest::failedOpenLeavesTheDocumentAsItWas()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    type(window, QStringLiteral("keep me"));
    fixture.services.messageAnswers.enqueue(MessageResult::No); // do not save first
    fixture.services.fileAnswers.enqueue(QDir(fixture.folder()).filePath(name));
    trigger(window.menus().Open1);
    // The last message is the error; the save-changes prompt came before it.
    QCOMPARE(fixture.services.messages.last().title, QStringLiteral("Error"));
    QVERIFY2(fixture.services.messages.last().text.contains(message),
        qPrintable(fixture.services.messages.last().text));
    QCOMPARE(window.Text1().text(), QStringLiteral("keep me"));
    QCOMPARE(window.windowTitle(), NewTitle);
    QVERIFY(window.state().Dirty);
    QVERIFY(!window.state().HasFile);
}

void DocumentCommandsTest::saveOfAnUnchangedDocumentWritesNothing()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    trigger(window.menus().Save);
    // A new, unchanged document asks for no save dialog at all.
    QVERIFY(fixture.services.saveRequests.isEmpty());

    const QString path = fixture.writeFile(QStringLiteral("a.txt"), "x");
    fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().Open1);
    trigger(window.menus().Save);
    // The file still reads "x", without the final CR LF that a save would add, so nothing was
    // written.
    QCOMPARE(fixture.readFile(path), QByteArray("x"));
}

void DocumentCommandsTest::saveOfAChangedNewDocumentAsksForAName()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    type(window, QStringLiteral("hi"));
    const QString path = QDir(fixture.folder()).filePath(QStringLiteral("new.txt"));
    fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().Save);
    QCOMPARE(fixture.services.saveRequests.size(), 1);
    const FileDialogRequest& request = fixture.services.saveRequests.first();
    // The save dialog is asked for with the "*.txt" name and extension, both filters and overwrite
    // confirmation.
    QCOMPARE(request.fileName, QStringLiteral("*.txt"));
    QCOMPARE(request.defaultExtension, QStringLiteral("*.txt"));
    QCOMPARE(request.filter, QStringLiteral("All Files (*.*)|*.*|Text Documents (*.txt)|*.txt"));
    QVERIFY(request.confirmOverwrite);
    QCOMPARE(fixture.readFile(path), QByteArray("hi\r\n"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Orv Quillet - ") + path);
    QVERIFY(!window.state().Dirty);

    // The open dialog starts where the last dialog left off.
    trigger(window.menus().Open1);
    // The next open dialog starts with the name of the file just saved.
    QCOMPARE(fixture.services.openRequests.last().fileName, path);
}

void DocumentCommandsTest::fileDialogsStartInTheDocumentsFolder()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QDir root(fixture.folder());
    QVERIFY(root.mkpath(QStringLiteral("first")) && root.mkpath(QStringLiteral("second")));
    const QString first = fixture.writeFile(QStringLiteral("first/a.txt"), "a");
    const QString second = fixture.writeFile(QStringLiteral("second/b.txt"), "b");

    // Nothing used yet: the user's home, never the program's own folder.
    fixture.services.fileAnswers.enqueue(first);
    trigger(window.menus().Open1);
    // An empty folder in the request leaves the dialog at the user's home.
    QCOMPARE(fixture.services.openRequests.last().folder, QString());
    trigger(window.menus().Save_As);
    // After first/a.txt is opened, Save As starts in that file's folder.
    QCOMPARE(fixture.services.saveRequests.last().folder, root.filePath(QStringLiteral("first")));

    // A file from the command line or a drop moves the start with it, past the remembered name.
    window.openFile(second);
    trigger(window.menus().Open1);
    // The open dialog follows the file given by name.
    QCOMPARE(fixture.services.openRequests.last().folder, root.filePath(QStringLiteral("second")));

    // A new document starts where the last file was.
    trigger(window.menus().New1);
    trigger(window.menus().Save_As);
    // New keeps the folder of the last file for its Save As.
    QCOMPARE(fixture.services.saveRequests.last().folder, root.filePath(QStringLiteral("second")));
}

void DocumentCommandsTest::aNameOfAFileNotThereYetStartsAnEmptyDocument()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString path = QDir(fixture.folder()).filePath(QStringLiteral("new.txt"));
    type(window, QStringLiteral("old"));
    fixture.services.messageAnswers.enqueue(MessageResult::No); // do not save first
    window.openFile(path);
    // One message means only the prompt was shown: a missing file in an existing folder raises no
    // error.
    QVERIFY(fixture.services.messages.size() == 1); // the save-changes prompt only
    QCOMPARE(window.Text1().text(), QString());
    QCOMPARE(window.windowTitle(), QStringLiteral("Orv Quillet - ") + path);
    // Nothing is created on open. The later Save writes to this path with no dialog.
    QVERIFY(!QFileInfo::exists(path));
    type(window, QStringLiteral("x"));
    trigger(window.menus().Save);
    QVERIFY(fixture.services.saveRequests.isEmpty());
    QCOMPARE(fixture.readFile(path), QByteArray("x\r\n"));

    // A folder that is not there is still an error, and a dangling link is no new name.
    window.openFile(QDir(fixture.folder()).filePath(QStringLiteral("nowhere/new.txt")));
    QCOMPARE(fixture.services.messages.last().title, QStringLiteral("Error"));
    const QString link = QDir(fixture.folder()).filePath(QStringLiteral("link.txt"));
    // The link points at a relative "gone.txt", which does not exist, so it dangles.
    QVERIFY(QFile::link(QStringLiteral("gone.txt"), link));
    const qsizetype before = fixture.services.messages.size();
    window.openFile(link);
    // Exactly one more message, an error, and the title still names the earlier path, so the
    // document was left as it was.
    QCOMPARE(fixture.services.messages.size(), before + 1);
    QCOMPARE(fixture.services.messages.last().title, QStringLiteral("Error"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Orv Quillet - ") + path);
}

void DocumentCommandsTest::saveOfAChangedOpenedDocumentRewritesItsFile()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString path = fixture.writeFile(QStringLiteral("a.txt"), "abc\r\n");
    fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().Open1);
    // Offset 3 is after "abc", at the end of the box text, since the final break is not held.
    window.Text1().setSelStart(3);
    type(window, QStringLiteral("d"));
    trigger(window.menus().Save);
    QVERIFY(fixture.services.saveRequests.isEmpty());
    QCOMPARE(fixture.readFile(path), QByteArray("abcd\r\n"));
    QVERIFY(!window.state().Dirty);
}

void DocumentCommandsTest::failedSaveKeepsTheOldFileAndTheDocumentChanged()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString path = fixture.writeFile(QStringLiteral("a.txt"), "old\r\n");
    fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().Open1);
    type(window, QStringLiteral("new "));
    // The file's folder turns into something that cannot hold a file.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir(fixture.folder()).mkdir(QStringLiteral("a.txt")));
    trigger(window.menus().Save);
    QCOMPARE(fixture.services.messages.last().title, QStringLiteral("Error"));
    QVERIFY(window.state().Dirty);
    // The failed save left the folder in place and the document still dirty.
    QVERIFY(QFileInfo(path).isDir());
}

void DocumentCommandsTest::textTheFileEncodingCannotHoldIsNeverSaved()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString path = fixture.writeFile(QStringLiteral("latin.txt"), "caf\xE9\r\n");
    fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().Open1);
    QCOMPARE(window.Text1().text(), QStringLiteral("caf\u00E9"));
    window.Text1().setSelStart(4);
    // U+0141 replaces nothing and is inserted after "café". The file's 8-bit encoding cannot hold
    // it.
    window.Text1().setSelText(QStringLiteral("\u0141"));
    // Declining to save it as UTF-8 instead writes nothing.
    fixture.services.messageAnswers.enqueue(MessageResult::No);
    trigger(window.menus().Save);
    // The prompt is titled Save and names both the character and UTF-8. After the No, the file is
    // unchanged and the document stays dirty.
    QCOMPARE(fixture.services.messages.last().title, QStringLiteral("Save"));
    QVERIFY(fixture.services.messages.last().text.contains(QStringLiteral("U+0141")));
    QVERIFY(fixture.services.messages.last().text.contains(QStringLiteral("UTF-8")));
    QCOMPARE(fixture.readFile(path), QByteArray("caf\xE9\r\n"));
    QVERIFY(window.state().Dirty);
}

void DocumentCommandsTest::promptAnswers_data()
{
    QTest::addColumn<MessageResult>("answer");
    QTest::addColumn<bool>("saveDialogCancelled");
    QTest::addColumn<QString>("textAfterNew");
    QTest::newRow("No drops the text") << MessageResult::No << false << QString();
    QTest::newRow("Cancel keeps it") << MessageResult::Cancel << false << QStringLiteral("draft");
    QTest::newRow("Yes saves, then New goes on") << MessageResult::Yes << false << QString();
    QTest::newRow("Yes with the save cancelled keeps it")
        << MessageResult::Yes << true << QStringLiteral("draft");
}

void DocumentCommandsTest::promptAnswers()
{
    QFETCH(MessageResult, answer);
    QFETCH(bool, saveDialogCancelled);
    QFETCH(QString, textAfterNew);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    type(window, QStringLiteral("draft"));
    fixture.services.messageAnswers.enqueue(answer);
    const QString path = QDir(fixture.folder()).filePath(QStringLiteral("draft.txt"));
    // An empty fileAnswers queue gives the save dialog no name, which is how the cancelled row is
    // set up.
    if (!saveDialogCancelled)
        fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().New1);
    // The first message is the save-changes prompt that New shows for the dirty draft.
    const FakeServices::Message prompt = fixture.services.messages.first();
    QCOMPARE(prompt.text, QStringLiteral("Do You Want To Save Changes?"));
    QCOMPARE(prompt.title, QStringLiteral("Save"));
    QCOMPARE(prompt.buttons, MessageButtons::YesNoCancel | MessageButtons::Question);
    QCOMPARE(window.Text1().text(), textAfterNew);
    if (answer == MessageResult::Yes && !saveDialogCancelled)
        QCOMPARE(fixture.readFile(path), QByteArray("draft\r\n"));
    // The document stays dirty exactly when the draft is still in the box.
    QCOMPARE(window.state().Dirty, !textAfterNew.isEmpty());
}

void DocumentCommandsTest::exitCancelledKeepsTheProgramRunning()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    type(window, QStringLiteral("x"));
    fixture.services.messageAnswers.enqueue(MessageResult::Cancel);
    trigger(window.menus().Exit1);
    // An empty endedWith means the program did not end.
    QVERIFY(!fixture.services.endedWith);
    QCOMPARE(window.Text1().text(), QStringLiteral("x"));
    QVERIFY(window.state().Dirty);

    fixture.services.messageAnswers.enqueue(MessageResult::No);
    trigger(window.menus().Exit1);
    // Answering No ends the program with exit code 0.
    QCOMPARE(fixture.services.endedWith, std::optional<int>(0));
}

void DocumentCommandsTest::closeBoxAsksAndCanBeCancelled()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    type(window, QStringLiteral("x"));
    fixture.services.messageAnswers.enqueue(MessageResult::Cancel);
    // close() returns false when the prompt is cancelled, and the window stays visible.
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QVERIFY(!fixture.services.endedWith);
    fixture.services.messageAnswers.enqueue(MessageResult::No);
    // Answering No lets close() succeed and ends the program with code 0.
    QVERIFY(window.close());
    QCOMPARE(fixture.services.endedWith, std::optional<int>(0));
}

QTEST_MAIN(DocumentCommandsTest)
#include "tst_documentcommands.moc"
