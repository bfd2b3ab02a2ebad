// Save after edits of an opened file: the unchanged parts go back as the file's own bytes, and
// the edits join them in the file's encoding and line breaks, byte for byte, whether the file is
// replaced or, shared by hard links, rewritten in place.
#include "support/programfixture.h"
#include "support/testfiles.h"

#include "mainwindow/quillet.h"
#include "platform/textview/textbox.h"

#include <QApplication>
#include <QHash>
#include <QInputMethodEvent>
#include <QTest>

#include <unistd.h>

using namespace quillet;

namespace {

// Each step is a key by its name, text an input method commits after "ime:", or else text typed
// key by key.
void perform(TextBox& box, const QStringList& steps)
{
    // Step names map to a key and its modifiers, with "^" for Control. The table is looked up
    // before the "ime:" prefix, so a text step spelled like a key name, such as "End", is sent as
    // that key and not typed.
    static const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> keys {
        { QStringLiteral("^Home"), { Qt::Key_Home, Qt::ControlModifier } },
        { QStringLiteral("^End"), { Qt::Key_End, Qt::ControlModifier } },
        { QStringLiteral("Home"), { Qt::Key_Home, Qt::NoModifier } },
        { QStringLiteral("End"), { Qt::Key_End, Qt::NoModifier } },
        { QStringLiteral("Down"), { Qt::Key_Down, Qt::NoModifier } },
        { QStringLiteral("Left"), { Qt::Key_Left, Qt::NoModifier } },
        { QStringLiteral("Right"), { Qt::Key_Right, Qt::NoModifier } },
        { QStringLiteral("Delete"), { Qt::Key_Delete, Qt::NoModifier } },
        { QStringLiteral("Backspace"), { Qt::Key_Backspace, Qt::NoModifier } },
        { QStringLiteral("Return"), { Qt::Key_Return, Qt::NoModifier } },
        { QStringLiteral("Shift+Right"), { Qt::Key_Right, Qt::ShiftModifier } },
        { QStringLiteral("^C"), { Qt::Key_C, Qt::ControlModifier } },
        { QStringLiteral("^V"), { Qt::Key_V, Qt::ControlModifier } },
    };
    box.setFocus();
    for (const QString& step : steps) {
        if (const auto key = keys.find(step); key != keys.end()) {
            QTest::keyClick(&box, key->first, key->second);
        } else if (step.startsWith(u"ime:")) {
            QInputMethodEvent committed;
            committed.setCommitString(step.sliced(4));
            QApplication::sendEvent(&box, &committed);
        } else {
            // Any other step is typed with one key event per character.
            QTest::keyClicks(&box, step);
        }
    }
}

// `saved` with `inserted` just before its final line break.
QByteArray beforeFinalBreak(QByteArray saved, const QByteArray& inserted)
{
    // UTF-16 LE, ASCII inserted: each byte a unit of its own.
    if (saved.endsWith(QByteArray("\n\0", 2))) {
        // A file ending in "\n\0" is taken as UTF-16 LE. Each ASCII byte of `inserted` gets a zero
        // high byte. For example, "+" becomes "+\0", which goes in before the last two bytes, so
        // "h\0i\0!\0\n\0" becomes "h\0i\0!\0+\0\n\0".
        QByteArray units;
        for (const char byte : inserted)
            units += QByteArray(1, byte) + '\0';
        return saved.insert(saved.size() - 2, units);
    }
    // CR LF spans two bytes, and LF or a lone CR spans one. For example, "one\r\ntwo\r\n" with "+"
    // gives "one\r\ntwo+\r\n". Every row's expected bytes end in a break, which this relies on.
    const qsizetype breakSize = saved.endsWith("\r\n") ? 2 : 1;
    return saved.insert(saved.size() - breakSize, inserted);
}

} // namespace

class EditedSaveTest : public QObject
{
    Q_OBJECT
private slots:
    void editsJoinTheFilesOwnBytes_data();
    void editsJoinTheFilesOwnBytes();
};

// Each row gives the bytes written before opening, the steps typed, and the exact bytes expected
// after the first Save. It also says whether a second name is hard-linked to the file and whether
// Save asks one question, which the test answers Yes.
void EditedSaveTest::editsJoinTheFilesOwnBytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<bool>("asksForUtf8");

    QTest::newRow("CR LF, typed at the start")
        << QByteArray("one\r\ntwo\r\n") << QStringList { "^Home", "x" }
        << QByteArray("xone\r\ntwo\r\n") << false << false;
    QTest::newRow("LF, typed at the end before the final break")
        << QByteArray("one\ntwo\n") << QStringList { "^End", "!" } << QByteArray("one\ntwo!\n")
        << false << false;
    // The last line has no break in the file, yet the saved file ends with one.
    QTest::newRow("LF, the last line gains its break")
        << QByteArray("one\ntwo") << QStringList { "^End", "!" } << QByteArray("one\ntwo!\n")
        << false << false;
    QTest::newRow("CR, a line added between two")
        << QByteArray("one\rtwo\r") << QStringList { "^Home", "End", "Return", "new" }
        << QByteArray("one\rnew\rtwo\r") << false << false;
    // Backspace at the start of the second line joins it to the first, and Return splits them
    // again. The expected bytes equal the file's, so the break typed anew is written as LF like
    // the others.
    QTest::newRow("LF, a break taken out and typed again")
        << QByteArray("one\ntwo\nthree\n") << QStringList { "^Home", "Down", "Backspace", "Return" }
        << QByteArray("one\ntwo\nthree\n") << false << false;
    // Right twice crosses "a" and the lone CR's break, and Delete removes "x". The file's own CR
    // and LF, now side by side, are expected as one CR LF.
    QTest::newRow("CR LF, a lone CR and a lone LF brought together")
        << QByteArray("a\rx\nb\r\n") << QStringList { "^Home", "Right", "Right", "Delete" }
        << QByteArray("a\r\nb\r\n") << false << false;
    // One Right crosses both UTF-16 units of the four-byte character, and é is committed after it.
    // Left and Backspace then remove the whole pair, never half of it.
    QTest::newRow("UTF-8, typed after a surrogate pair, the pair taken out")
        << QByteArray("\xF0\x9F\x98\x80 smile\n")
        << QStringList { "^Home", "Right", "ime:\u00E9", "Left", "Backspace" }
        << QByteArray("\xC3\xA9 smile\n") << false << false;
    // Only the typed "s" is new; the 8-bit bytes stay as they were in the file.
    QTest::newRow("Windows-1252 LF, typed beside 8-bit characters")
        << QByteArray("caf\xE9\n\x80 price\n") << QStringList { "^Home", "End", "s" }
        << QByteArray("caf\xE9s\n\x80 price\n") << false << false;
    // The same edit goes through a second hard-linked name, so the test also checks the inode and
    // the link's contents.
    QTest::newRow("LF, hard linked, rewritten in place")
        << QByteArray("one\ntwo\n") << QStringList { "^Home", "Down", "2" }
        << QByteArray("one\n2two\n") << true << false;

    // Files that are no UTF-8, or UTF-8 with a stray byte: every byte kept, the edits joined in the
    // file's own encoding.
    QTest::newRow("UTF-8 with a stray byte, typed on both sides of it")
        << QByteArray("caf\xC3\xA9 \xE9t\xC3\xA9\n")
        << QStringList { "^Home", "Right", "Right", "Right", "Right", "Right", "x", "Right", "y" }
        << QByteArray("caf\xC3\xA9 x\xE9yt\xC3\xA9\n") << false << false;
    // After é, Delete takes out the single stray \xE9 and leaves the next stray byte \xFF in
    // place.
    QTest::newRow("UTF-8 with stray bytes, one of them deleted")
        << QByteArray("\xC3\xA9\xE9\xFF\xC3\xA9\n") << QStringList { "^Home", "Right", "Delete" }
        << QByteArray("\xC3\xA9\xFF\xC3\xA9\n") << false << false;
    // Copying the stray byte copies the mark it is shown as. Pasting writes that mark's UTF-8
    // bytes, so the byte \xE9 itself appears only once in the saved file.
    QTest::newRow("UTF-8, a stray byte copied and pasted: its mark, never the byte")
        << QByteArray("\xE9\xC3\xA9\n") << QStringList { "^Home", "Shift+Right", "^C", "End", "^V" }
        << QByteArray("\xE9\xC3\xA9\xEF\xBF\xBD\n") << false << false;
    QTest::newRow("UTF-8 with a stray byte, hard linked, rewritten in place")
        << QByteArray("\xC3\xA9\x80\n") << QStringList { "^End", "!" }
        << QByteArray("\xC3\xA9\x80!\n") << true << false;
    // The committed letter fits the file's encoding, so Save asks nothing and the file stays in
    // that encoding.
    QTest::newRow("KOI8-R, Cyrillic typed")
        << QByteArray::fromHex(
               "f3dfc5dbd820d6c520c5dda320dcd4c9c820cdd1c7cbc9c820c6d2c1cec3d5dad3cbc9c820c2d5cccfc"
               "b2c20c4c120d7d9d0c5ca20dec1c02e0afbc9d2cfcbc1d120dcccc5cbd4d2c9c6c9cbc1c3c9d120c0d6"
               "ced9c820c7d5c2c5d2cec9ca20c4c1d3d420cdcfddced9ca20d4cfccdecfcb20d0cfc4dfa3cdd520d3c"
               "5ccd8d3cbcfc7cf20c8cfdad1cad3d4d7c12e0a")
        << QStringList { "^End", "ime:\u0416" }
        << QByteArray::fromHex(
               "f3dfc5dbd820d6c520c5dda320dcd4c9c820cdd1c7cbc9c820c6d2c1cec3d5dad3cbc9c820c2d5cccfc"
               "b2c20c4c120d7d9d0c5ca20dec1c02e0afbc9d2cfcbc1d120dcccc5cbd4d2c9c6c9cbc1c3c9d120c0d6"
               "ced9c820c7d5c2c5d2cec9ca20c4c1d3d420cdcfddced9ca20d4cfccdecfcb20d0cfc4dfa3cdd520d3c"
               "5ccd8d3cbcfc7cf20c8cfdad1cad3d4d7c12ef60a")
        << false << false;
    QTest::newRow("Shift_JIS, a kanji typed")
        << QByteArray::fromHex(
               "82a282eb82cd82c982d982d682c62082bf82e882ca82e982f02082ed82a982e682bd82ea82bb2082c28"
               "2cb82c882e782de81420a93fa967b8cea82cc95b68fcd82cd814182d082e782aa82c882c6834a835e83"
               "4a836982c68abf8e9a82c58f9182a982ea82c482a282dc82b781420a")
        << QStringList { "^End", "ime:\u8A9E" }
        << QByteArray::fromHex(
               "82a282eb82cd82c982d982d682c62082bf82e882ca82e982f02082ed82a982e682bd82ea82bb2082c28"
               "2cb82c882e782de81420a93fa967b8cea82cc95b68fcd82cd814182d082e782aa82c882c6834a835e83"
               "4a836982c68abf8e9a82c58f9182a982ea82c482a282dc82b781428cea0a")
        << false << false;
    // The committed é does not fit, so Save asks one question. After Yes, the whole file is
    // expected in UTF-8, including the lines that were not edited.
    QTest::newRow("KOI8-R, a letter it has not: saved as UTF-8 after the question")
        << QByteArray::fromHex(
               "f3dfc5dbd820d6c520c5dda320dcd4c9c820cdd1c7cbc9c820c6d2c1cec3d5dad3cbc9c820c2d5cccfc"
               "b2c20c4c120d7d9d0c5ca20dec1c02e0afbc9d2cfcbc1d120dcccc5cbd4d2c9c6c9cbc1c3c9d120c0d6"
               "ced9c820c7d5c2c5d2cec9ca20c4c1d3d420cdcfddced9ca20d4cfccdecfcb20d0cfc4dfa3cdd520d3c"
               "5ccd8d3cbcfc7cf20c8cfdad1cad3d4d7c12e0a")
        << QStringList { "^End", "ime:\u00E9" }
        << QByteArray::fromHex(
               "d0a1d18ad0b5d188d18c20d0b6d0b520d0b5d189d19120d18dd182d0b8d18520d0bcd18fd0b3d0bad0b"
               "8d18520d184d180d0b0d0bdd186d183d0b7d181d0bad0b8d18520d0b1d183d0bbd0bed0ba2c20d0b4d0"
               "b020d0b2d18bd0bfd0b5d0b920d187d0b0d18e2e0ad0a8d0b8d180d0bed0bad0b0d18f20d18dd0bbd0b"
               "5d0bad182d180d0b8d184d0b8d0bad0b0d186d0b8d18f20d18ed0b6d0bdd18bd18520d0b3d183d0b1d0"
               "b5d180d0bdd0b8d0b920d0b4d0b0d181d18220d0bcd0bed189d0bdd18bd0b920d182d0bed0bbd187d0b"
               "ed0ba20d0bfd0bed0b4d18ad191d0bcd18320d181d0b5d0bbd18cd181d0bad0bed0b3d0be20d185d0be"
               "d0b7d18fd0b9d181d182d0b2d0b02ec3a90a")
        << false << true;
    // The file has no byte order mark and none is added. The "!" becomes two bytes, keeping the
    // size even.
    QTest::newRow("UTF-16 LE without a mark: none added, no odd byte")
        << QByteArray("h\0i\0\n\0", 6) << QStringList { "^End", "!" }
        << QByteArray("h\0i\0!\0\n\0", 8) << false << false;

    // Decoded and encoded again in blocks: the first block ends between the two units that show
    // the LF as CR LF.
    const QByteArray line(256 * 1024 - 1, 'x');
    // A line of 256 Ki - 1 bytes places its LF across the block end that the comment above
    // describes. After Yes, the 8-bit byte \x80 and the committed character are both written in
    // UTF-8.
    QTest::newRow("Windows-1252 LF, saved as UTF-8 after the question")
        << line + "\n\x80y\n"
        << QStringList { "^End", "ime:\u6642" } << line + "\n\xE2\x82\xACy\xE6\x99\x82\n"
        << false << true;
}

void EditedSaveTest::editsJoinTheFilesOwnBytes()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, saved);
    QFETCH(bool, hardLink);
    QFETCH(bool, asksForUtf8);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString path = fixture.writeFile(QStringLiteral("doc.txt"), file);
    const QString link = fixture.folder() + QStringLiteral("/link.txt");
    // A hard link needs a second name on the same file system, hence the same folder. ::link
    // returns 0 on success.
    if (hardLink)
        QCOMPARE(::link(native(path).constData(), native(link).constData()), 0);
    // The inode is taken before opening. A new inode after Save means the file was replaced, and
    // the same inode means it was rewritten in place.
    const ino_t inode = statusOf(path).st_ino;
    // The fixture answers the open dialog from this queue, so the path must be queued before Open1
    // fires.
    fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().Open1);

    perform(window.Text1(), steps);
    // The question comes during Save, so its answer has to be queued before Save is triggered.
    if (asksForUtf8)
        fixture.services.messageAnswers.enqueue(MessageResult::Yes);
    trigger(window.menus().Save);
    // `messages` counts each question shown, so exactly one is expected when a UTF-8 question
    // applies and none otherwise.
    QCOMPARE(fixture.services.messages.size(), asksForUtf8 ? 1 : 0);
    QVERIFY(fixture.readFile(path) == saved);
    // An unlinked file must get a new inode, and a hard-linked one must keep its inode so both
    // names still share the edit.
    QCOMPARE(statusOf(path).st_ino == inode, hardLink);
    if (hardLink)
        QVERIFY(fixture.readFile(link) == saved);

    // The text still reads what the file held when opened, now that the file is replaced.
    perform(window.Text1(), { "^End", "+" });
    // This second Save edits on top of the first one's result.
    trigger(window.menus().Save);
    // The count is cumulative, so the second Save asks no further question.
    QCOMPARE(fixture.services.messages.size(), asksForUtf8 ? 1 : 0);
    // The second save is the first one's bytes with "+" just before the final break, in the
    // encoding the first save used.
    QVERIFY(fixture.readFile(path) == beforeFinalBreak(saved, "+"));
}

QTEST_MAIN(EditedSaveTest)
#include "tst_editedsave.moc"
