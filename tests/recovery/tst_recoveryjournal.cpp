// While the document is a file's text with changes, the recovery copy holds the changes over the
// file's bytes, and recovery lays them over the file again wherever the bytes under them are what
// they were: a touch, the same bytes written anew or a file that grew at its end recover exactly.
// Where the bytes changed, what can be rebuilt is offered as a new document and kept as text.
#include "support/programfixture.h"
#include "support/testfiles.h"

#include "mainwindow/quillet.h"
#include "platform/files/filenames.h"
#include "platform/files/filereader.h"
#include "platform/files/safefilewriter.h"
#include "platform/text/bytetext.h"
#include "platform/text/chunkhash.h"
#include "platform/textview/textbox.h"
#include "recovery/recoverycopy.h"
#include "recovery/recoveryjournal.h"
#include "recovery/recoveryrecord.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>
#include <utime.h>

using namespace quillet;

namespace {

const QByteArray JournalStart = QByteArrayLiteral("Orv Quillet recovery journal ");

bool isJournal(const QString& copy)
{
    return contents(copy).startsWith(JournalStart);
}

// Keeps the running program's copy as an ended program's, which the next start offers.
QString keepAsEndedProgramsCopy(const QString& copy, int program = 0)
{
    const QString ended = QFileInfo(copy).dir().filePath(
        QStringLiteral("recovery-%1-1.txt").arg(2147483000 + program));
    QFile::remove(ended);
    return QFile::copy(copy, ended) ? ended : QString();
}

void press(TextBox& box, Qt::Key key, int times = 1, Qt::KeyboardModifiers modifiers = {})
{
    for (int i = 0; i < times; ++i)
        QTest::keyClick(&box, key, modifiers);
}

// Lines of several widths with characters of one to four bytes, so that the pieces fall in
// several chunks of the file and between the halves of character pairs.
QByteArray manyLines(qsizetype size, const QByteArray& lineBreak)
{
    QByteArray bytes;
    bytes.reserve(size + 200);
    for (int line = 0; bytes.size() < size; ++line)
        bytes += "line " + QByteArray::number(line) + QByteArray(line % 70, 'x')
            + (line % 3 == 0 ? "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80" : "") + lineBreak;
    return bytes;
}

} // namespace

namespace {

// `bytes` put at `path` by the name's own bytes, whatever they are.
void putByName(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    QCOMPARE(::close(fd), 0);
}

// `bytes` put at `path` as a new file of another inode, as a checkout or a restore does.
void writeAnew(const QString& path, const QByteArray& bytes)
{
    const QString beside = path + QStringLiteral(".new");
    put(beside, bytes);
    QCOMPARE(::rename(native(beside).constData(), native(path).constData()), 0);
}

void append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Lines of ASCII only, so that each megabyte of the file is a block of the journal.
QByteArray asciiLines(qsizetype size)
{
    QByteArray bytes;
    for (int line = 0; bytes.size() < size; ++line)
        bytes += "row " + QByteArray::number(line) + QByteArray(line % 50, 'y') + '\n';
    return bytes;
}

// The bytes with one near their end changed, as another program might.
QByteArray changedNearItsEnd(QByteArray bytes)
{
    bytes[bytes.size() - 10] = '#';
    return bytes;
}

// The document's characters of a file's bytes of ASCII and LF breaks.
QString crLfText(const QByteArray& ascii)
{
    return QString::fromLatin1(ascii).replace(u'\n', QStringLiteral("\r\n"));
}

constexpr qsizetype MiB = 1024 * 1024;

// A helper's QVERIFY returns from the helper only: the test returns after it too.
#define CHECKED(call)                                                                              \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

// What a program that ended with unsaved changes left behind.
struct EndedProgram
{
    QString copy; // its copy, kept as an ended program's
    QString text; // the text it showed
};

} // namespace

class RecoveryJournalTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void changesToAFileAreRecoveredExactly_data();
    void changesToAFileAreRecoveredExactly();
    void killedProgramsChangesAreRecovered_data();
    void killedProgramsChangesAreRecovered();
    void pauseOnALargeFileCostsTheChange();
    void keysTypedWhileALargeFileIsReadAreRecovered();
    void changesOverAChangedFile_data();
    void changesOverAChangedFile();
    void typingStaysInItsPlaceAfterTextWasPutInBeforeIt_data();
    void typingStaysInItsPlaceAfterTextWasPutInBeforeIt();
    void journalOfTheEarlierBlocksIsRecovered();
    void damagedJournalIsANewDocument();
    void twoProgramsOnOneFileKeepTheirChanges();
    void largeFileIsRebuiltReadingOnDemand();
    void journalsAndEarlierCopiesAreRead();
    void wholeCopyCostsAboutAWrite();

private:
    // Opens `document` in `fixture` as a user does, through Open.
    static void open(ProgramFixture& fixture, const QString& document);
    // Opens `document` in a program, waits until the whole file is read, lets `edit` press its
    // keys, writes the copy and keeps it as the copy of ended program number `program`: what a
    // program killed after its last pause leaves. A question about an earlier program's copy is
    // closed without an answer, which keeps that copy.
    void endAfterEditing(const QString& document, const std::function<void(Quillet&)>& edit,
        EndedProgram& ended, int program = 0);
    // Starts a program over the copies left in the state folder; its one question is answered
    // with `answer`.
    void startRecovering(ProgramFixture& fixture, MessageResult answer);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_state;
};

// Files larger than this are read as Open reads a file too large for memory; the other tests' files
// are smaller.
constexpr qint64 ReadOnDemandOverBytes = 20 * 1024 * 1024;

void RecoveryJournalTest::initTestCase()
{
    qputenv(ReadOnDemandOverVariable, QByteArray::number(ReadOnDemandOverBytes));
}

void RecoveryJournalTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_state = m_dir->filePath(QStringLiteral("state"));
}

void RecoveryJournalTest::open(ProgramFixture& fixture, const QString& document)
{
    fixture.services.fileAnswers.enqueue(document);
    trigger(fixture.window().menus().Open1);
    QCOMPARE(fixture.window().state().FileName, document);
    // Open leaves the caret at the end; the tests type from the start, where the changes reach
    // the most pieces.
    QTest::keyClick(&fixture.window().Text1(), Qt::Key_Home, Qt::ControlModifier);
}

void RecoveryJournalTest::endAfterEditing(const QString& document,
    const std::function<void(Quillet&)>& edit, EndedProgram& ended, int program)
{
    ProgramFixture fixture;
    fixture.services.state = m_state;
    fixture.services.messageAnswers.enqueue(MessageResult::Cancel);
    QVERIFY(fixture.start());
    open(fixture, document);
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.window().isOpening(), 30000);
    edit(fixture.window());
    ended.text = fixture.window().Text1().text();
    RecoveryCopy& recovery = fixture.program().recovery();
    QVERIFY(recovery.writeNow());
    ended.copy = keepAsEndedProgramsCopy(recovery.path(), program);
    QVERIFY(!ended.copy.isEmpty());
}

void RecoveryJournalTest::startRecovering(ProgramFixture& fixture, MessageResult answer)
{
    fixture.services.state = m_state;
    fixture.services.messageAnswers.enqueue(answer);
    QVERIFY(fixture.start());
    QTRY_COMPARE(fixture.services.messages.size(), 1);
}

void RecoveryJournalTest::changesToAFileAreRecoveredExactly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("savedMidway");
    QTest::addColumn<QByteArray>("name"); // as the system stores it

    QTest::newRow("CR LF lines") << QByteArray("one\r\ntwo\r\nthree\r\n") << false
                                 << QByteArray("notes.txt");
    QTest::newRow("LF lines, no final break")
        << QByteArray("one\ntwo\nthree") << false << QByteArray("notes.txt");
    QTest::newRow("CR lines") << QByteArray("one\rtwo\rthree\r") << false
                              << QByteArray("notes.txt");
    QTest::newRow("Windows-1252") << QByteArray("caf\xe9\nna\xefve\n\x80\n") << false
                                  << QByteArray("notes.txt");
    QTest::newRow("character pairs")
        << QByteArray("\xf0\x9f\x98\x80\xf0\x9f\x98\x81\nb\n") << false << QByteArray("notes.txt");
    QTest::newRow("empty") << QByteArray() << false << QByteArray("notes.txt");
    QTest::newRow("many chunks, LF lines")
        << manyLines(300 * 1024, "\n") << false << QByteArray("notes.txt");
    // The copy keeps the name's own bytes, so the recovered document is that file's.
    QTest::newRow("a name that is not UTF-8")
        << QByteArray("one\ntwo\n") << false << QByteArray("caf\xe9 \xff.txt");
    // The file is no longer the text's bytes after the save: the changes since are laid over what
    // the file still holds, or copied whole.
    QTest::newRow("saved midway") << QByteArray("one\ntwo\nthree\n") << true
                                  << QByteArray("notes.txt");
}

// Typing, deleting across breaks, typing over a selection and an undo, all by the user's keys and
// menus; the copy is the changes, and the next start brings back exactly the text they made.
void RecoveryJournalTest::changesToAFileAreRecoveredExactly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, savedMidway);
    QFETCH(QByteArray, name);
    const QString document = m_dir->filePath(fileNameFromNative(name));
    putByName(document, bytes);

    TextEncoding encoding {};
    LineBreaks breaks {};
    EndedProgram ended;
    CHECKED(endAfterEditing(
        document,
        [&](Quillet& window) {
            TextBox& box = window.Text1();
            press(box, Qt::Key_Right, 3);
            QTest::keyClicks(&box, QStringLiteral("ab"));
            press(box, Qt::Key_Delete, 4);
            press(box, Qt::Key_Down);
            press(box, Qt::Key_Right, 1, Qt::ShiftModifier);
            press(box, Qt::Key_Down, 1, Qt::ShiftModifier);
            QTest::keyClicks(&box, QStringLiteral("x"));
            // Characters no key types come from the input method.
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("\u20ac\U0001F600"));
            QApplication::sendEvent(&box, &commit);
            press(box, Qt::Key_Return);
            trigger(window.menus().Undo);
            if (savedMidway)
                trigger(window.menus().Save);
            press(box, Qt::Key_End, 1, Qt::ControlModifier);
            press(box, Qt::Key_Backspace, 3);
            QTest::keyClicks(&box, QStringLiteral("end"));
            press(box, Qt::Key_PageUp);
            press(box, Qt::Key_Backspace);
            encoding = window.state().Encoding;
            breaks = window.state().Breaks;
        },
        ended));
    // Undo in an empty file goes back to an empty text of no file's bytes: the whole text.
    if (!bytes.isEmpty() && !savedMidway)
        QVERIFY2(isJournal(ended.copy), contents(ended.copy).left(200));

    ProgramFixture fixture;
    CHECKED(startRecovering(fixture, MessageResult::Yes));
    QCOMPARE(fixture.services.messages.first().text,
        QStringLiteral("Orv Quillet ended before the changes to %1 were saved. Do you want to "
                       "recover them?")
            .arg(document));
    Quillet& window = fixture.window();
    QCOMPARE(window.Text1().text(), ended.text);
    QCOMPARE(window.state().Encoding, encoding);
    QCOMPARE(window.state().Breaks, breaks);
    QCOMPARE(window.state().Identity, identityOf(document));
    QVERIFY(window.state().Dirty);
    // The recovering program's own copy is again the changes over the file.
    if (!bytes.isEmpty() && !savedMidway)
        QVERIFY(isJournal(fixture.program().recovery().path()));
}

void RecoveryJournalTest::killedProgramsChangesAreRecovered_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("file as it was") << "";
    QTest::newRow("touched") << "touched";
    QTest::newRow("the same bytes as a new file") << "anew";
    QTest::newRow("grew at its end") << "appended";
}

// A program killed outright leaves the copy of its last pause, which is the changes over its
// file: recovered exactly after the file was touched, written anew with the same bytes, or grew.
void RecoveryJournalTest::killedProgramsChangesAreRecovered()
{
    QFETCH(QString, change);
    const QString document = m_dir->filePath(QStringLiteral("killed.txt"));
    const QByteArray bytes("first line\nsecond line\n");
    put(document, bytes);
    const QString temporaries = m_dir->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(temporaries));
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporaries);
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUILLET_UNSAVEDPROGRAM),
            { m_state, QStringLiteral("typed "), document });
        QVERIFY(program.waitForReadyRead(60000));
        QCOMPARE(program.readLine().trimmed(), QByteArray("typed"));
        QTRY_VERIFY_WITH_TIMEOUT(QDir(m_state).entryList(QDir::Files).size() == 1, 30000);
        const QString copy = QDir(m_state).filePath(QDir(m_state).entryList(QDir::Files).first());
        QTRY_VERIFY_WITH_TIMEOUT(isJournal(copy), 30000);
        program.kill();
        QVERIFY(program.waitForFinished(60000));
    }
    if (change == u"touched") {
        const utimbuf later { 1000000000, 1000000000 };
        QCOMPARE(::utime(native(document).constData(), &later), 0);
    } else if (change == u"anew") {
        writeAnew(document, bytes);
    } else if (change == u"appended") {
        append(document, "third line\n");
    }
    ProgramFixture fixture;
    CHECKED(startRecovering(fixture, MessageResult::Yes));
    QCOMPARE(fixture.window().Text1().text(), QStringLiteral("typed first line\r\nsecond line"));
    QCOMPARE(fixture.window().state().Breaks, LineBreaks::Lf);
    QCOMPARE(fixture.window().state().FileName, document);
}

namespace {

// The journal in `copy` laid over its file: the text, and whether it is exactly the one kept.
std::pair<QString, bool> rebuiltFrom(const QString& copy)
{
    const std::optional<RecoveryRecord> record = fromRecoveryBytes(contents(copy));
    if (!record || !record->journal)
        return { QString(), false };
    const RebuiltText rebuilt = rebuildText(*record->journal);
    return { rebuilt.text.toString(), rebuilt.exact };
}

QString addedIn(const QString& copy)
{
    const std::optional<RecoveryRecord> record = fromRecoveryBytes(contents(copy));
    return record && record->journal ? record->journal->added : QString();
}

} // namespace

// One key on a large file: the pause writes the change, not the file. Another program appending
// to the file costs nothing more; changing a part of it costs the text over that part, not the
// whole text; and the copy recovers exactly what is shown.
void RecoveryJournalTest::pauseOnALargeFileCostsTheChange()
{
    const QString document = m_dir->filePath(QStringLiteral("large.txt"));
    const QByteArray bytes = manyLines(16 * 1024 * 1024, "\n");
    put(document, bytes);
    ProgramFixture fixture;
    fixture.services.state = m_state;
    QVERIFY(fixture.start());
    open(fixture, document);
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.window().isOpening(), 30000);
    TextBox& box = fixture.window().Text1();
    const RecoveryCopy& recovery = fixture.program().recovery();
    const QString copy = recovery.path();
    const auto copied
        = [&](QChar key) { return addedIn(copy).contains(key) && !recovery.isWriting(); };

    press(box, Qt::Key_PageDown, 3);
    QTest::keyClick(&box, Qt::Key_K);
    QTRY_VERIFY_WITH_TIMEOUT(copied(u'k'), 30000);
    QVERIFY2(QFileInfo(copy).size() < 4096, QByteArray::number(QFileInfo(copy).size()));
    qInfo("a pause after one key on a 16 MB file wrote %lld bytes",
        static_cast<long long>(QFileInfo(copy).size()));

    append(document, "theirs\n");
    QTest::keyClick(&box, Qt::Key_L);
    QTRY_VERIFY_WITH_TIMEOUT(copied(u'l'), 30000);
    QVERIFY2(QFileInfo(copy).size() < 4096, QByteArray::number(QFileInfo(copy).size()));
    QCOMPARE(rebuiltFrom(copy), std::pair(box.text(), true));

    // Another program changes a byte in the middle of the file.
    {
        QFile file(document);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(bytes.indexOf('x', 8 * 1024 * 1024)));
        QCOMPARE(file.write("Z"), 1);
    }
    QTest::keyClick(&box, Qt::Key_M);
    QTRY_VERIFY_WITH_TIMEOUT(copied(u'm'), 30000);
    QVERIFY2(QFileInfo(copy).size() < 4 * 1024 * 1024, QByteArray::number(QFileInfo(copy).size()));
    qInfo("after another program changed a byte of it, a pause wrote %lld bytes",
        static_cast<long long>(QFileInfo(copy).size()));
    QCOMPARE(rebuiltFrom(copy), std::pair(box.text(), true));
}

// Keys typed while the rest of a large file is still read are copied at once, as changes to the
// file that its rest follows: a program ended then recovers the whole text with the keys in their
// place, never the first part alone.
void RecoveryJournalTest::keysTypedWhileALargeFileIsReadAreRecovered()
{
    const QString document = m_dir->filePath(QStringLiteral("large.txt"));
    put(document, manyLines(12 * 1024 * 1024, "\n"));
    QString edited;
    QString ended;
    {
        ProgramFixture fixture;
        fixture.services.state = m_state;
        QVERIFY(fixture.start());
        open(fixture, document);
        Quillet& window = fixture.window();
        QVERIFY(window.isOpening());
        TextBox& box = window.Text1();
        press(box, Qt::Key_Down, 2);
        QTest::keyClicks(&box, QStringLiteral("typed"));
        RecoveryCopy& recovery = fixture.program().recovery();
        QVERIFY(recovery.writeNow());
        QVERIFY(window.isOpening());
        QVERIFY(isJournal(recovery.path()));
        // The program ends here, while the file is still being read.
        ended = keepAsEndedProgramsCopy(recovery.path());
        QVERIFY(!ended.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isOpening(), 30000);
        edited = box.text();
    }
    ProgramFixture fixture;
    CHECKED(startRecovering(fixture, MessageResult::Yes));
    QCOMPARE(fixture.services.messages.first().text,
        QStringLiteral("Orv Quillet ended before the changes to %1 were saved. Do you want to "
                       "recover them?")
            .arg(document));
    QVERIFY(fixture.window().Text1().text() == edited);
    QCOMPARE(fixture.window().state().FileName, document);
}

void RecoveryJournalTest::changesOverAChangedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QString>("recovered"); // after the typed "mine "

    const QByteArray small("one\ntwo\n");
    QTest::newRow("touched") << small << "touched" << true << "one\r\ntwo";
    QTest::newRow("the same bytes as a new file") << small << "anew" << true << "one\r\ntwo";
    QTest::newRow("grew at its end") << small << "appended" << true << "one\r\ntwo";
    // An invalid byte in what was added would make the whole file Windows-1252: the file is read
    // as far as it went.
    QTest::newRow("grew by bytes that are not UTF-8")
        << QByteArray("caf\xc3\xa9\n") << "appended 1252" << true << QString("caf\u00e9");
    const QByteArray large = asciiLines(3 * MiB + 1000);
    QTest::newRow("a large file grew at its end")
        << large << "appended" << true << crLfText(large.chopped(1));
    // The bytes under the pieces changed: what is still there, and the typing.
    QTest::newRow("rewritten") << small << "rewritten" << false << "";
    QTest::newRow("removed") << small << "removed" << false << "";
    // The block that changed is taken as the file now holds it, between the blocks found again.
    QTest::newRow("a large file changed near its end")
        << large << "changed at the end" << false << crLfText(changedNearItsEnd(large).chopped(1));
}

// Changes are laid over the bytes they were made over, wherever those still are: a touch, the
// same bytes written anew or a file that grew recover exactly, under the file's name. Where the
// bytes changed, the start says so, keeps the text that can be rebuilt as a text file, and offers
// it as a new document, never under the file's name.
void RecoveryJournalTest::changesOverAChangedFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, change);
    QFETCH(bool, exact);
    QFETCH(QString, recovered);
    recovered.prepend(QStringLiteral("mine "));
    const QString document = m_dir->filePath(QStringLiteral("theirs.txt"));
    put(document, bytes);
    EndedProgram program;
    CHECKED(endAfterEditing(
        document,
        [](Quillet& window) { QTest::keyClicks(&window.Text1(), QStringLiteral("mine ")); },
        program));
    const QString& ended = program.copy;
    QVERIFY(isJournal(ended));
    const QByteArray journal = contents(ended);
    if (change == u"touched") {
        const utimbuf later { 1000000000, 1000000000 };
        QCOMPARE(::utime(native(document).constData(), &later), 0);
    } else if (change == u"anew") {
        writeAnew(document, bytes);
    } else if (change == u"appended") {
        append(document, "theirs\n");
    } else if (change == u"appended 1252") {
        append(document, "\xe9t\xe9\n");
    } else if (change == u"rewritten") {
        put(document, "one\nTWO\n");
    } else if (change == u"removed") {
        QVERIFY(QFile::remove(document));
    } else {
        put(document, changedNearItsEnd(bytes));
    }

    // Closed without an answer: the copy stays, as a text file where it can no longer be laid
    // over the file.
    {
        ProgramFixture fixture;
        CHECKED(startRecovering(fixture, MessageResult::Cancel));
        const FakeServices::Message& asked = fixture.services.messages.first();
        QCOMPARE(asked.title, QStringLiteral("Recover"));
        if (exact) {
            QCOMPARE(asked.text,
                QStringLiteral("Orv Quillet ended before the changes to %1 were saved. Do you "
                               "want to recover them?")
                    .arg(document));
            QCOMPARE(contents(ended), journal);
        } else {
            QCOMPARE(asked.text,
                QStringLiteral("Orv Quillet ended before the changes to %1 were saved, and the "
                               "file was changed or removed since. Do you want to recover the "
                               "text that can be rebuilt, with the typed text in its places, as "
                               "a new document? Until then it is kept as %2.")
                    .arg(document, ended));
            QCOMPARE(asked.buttons, int(MessageButtons::YesNo | MessageButtons::Exclamation));
            const std::optional<RecoveryRecord> kept = fromRecoveryBytes(contents(ended));
            QVERIFY(kept);
            QVERIFY(!kept->journal);
            QVERIFY(kept->text == recovered);
            QVERIFY(contents(ended).contains("mine "));
        }
    }

    ProgramFixture fixture;
    CHECKED(startRecovering(fixture, MessageResult::Yes));
    Quillet& window = fixture.window();
    QVERIFY(window.Text1().text() == recovered);
    QVERIFY(window.state().Dirty);
    QCOMPARE(window.state().HasFile, exact);
    if (exact)
        QCOMPARE(window.state().FileName, document);
    else
        QCOMPARE(window.windowTitle(), QStringLiteral("Orv Quillet - New Text Document"));
}

void RecoveryJournalTest::typingStaysInItsPlaceAfterTextWasPutInBeforeIt_data()
{
    QTest::addColumn<int>("inserted"); // bytes put in a third into the file; taken out when < 0
    // Put in where a block of the journal ends: the blocks on both sides are found, apart.
    QTest::addColumn<bool>("atABlocksEnd");
    QTest::newRow("10 bytes put in") << 10 << false;
    QTest::newRow("10 bytes taken out") << -10 << false;
    QTest::newRow("10 bytes put in where a block ends") << 10 << true;
}

// A program killed after its last pause; then another program puts text into the file a third in
// (or takes some out), before the typing two thirds in. The blocks after that place are found
// again, moved, so the typing comes back exactly in its place, and the other program's change is
// in its own: the whole text is that file with the typing. The file changed, so it is offered as a
// new document.
void RecoveryJournalTest::typingStaysInItsPlaceAfterTextWasPutInBeforeIt()
{
    QFETCH(int, inserted);
    QFETCH(bool, atABlocksEnd);
    const QString document = m_dir->filePath(QStringLiteral("moved.txt"));
    const QByteArray bytes = asciiLines(8 * MiB);
    put(document, bytes);
    qsizetype third = bytes.indexOf('\n', bytes.size() / 3) + 1;
    const qsizetype twoThirds = bytes.indexOf('\n', 2 * bytes.size() / 3) + 1;
    EndedProgram ended;
    CHECKED(endAfterEditing(
        document,
        [&](Quillet& window) {
            // The caret at the start of a line two thirds in, as Go To puts it.
            window.Text1().setSelStart(crLfText(bytes.left(twoThirds)).size());
            QTest::keyClicks(&window.Text1(), QStringLiteral("typed "));
        },
        ended));
    QVERIFY(isJournal(ended.copy));
    if (atABlocksEnd) {
        const std::optional<RecoveryRecord> record = fromRecoveryBytes(contents(ended.copy));
        QVERIFY(record && record->journal);
        const std::vector<SourceBlock>& blocks = record->journal->blocks;
        const auto block = std::find_if(blocks.begin(), blocks.end(),
            [&](const SourceBlock& candidate) { return candidate.end >= third; });
        QVERIFY(block != blocks.end() && block->end + 1000 < twoThirds);
        third = qsizetype(block->end) - 5;
    }

    QByteArray theirs = bytes;
    if (inserted > 0)
        theirs.insert(third + 5, QByteArray("0123456789", inserted));
    else
        theirs.remove(third + 5, -inserted);
    put(document, theirs);
    QByteArray expected = theirs;
    expected.insert(twoThirds + inserted, "typed ");

    ProgramFixture fixture;
    CHECKED(startRecovering(fixture, MessageResult::Yes));
    QVERIFY(fixture.services.messages.first().text.contains(
        QStringLiteral("the file was changed or removed since")));
    QVERIFY(fixture.window().Text1().text() == crLfText(expected.chopped(1)));
    QVERIFY(!fixture.window().state().HasFile);
}

// A journal as the earlier version wrote it, over blocks of a megabyte at fixed places, is still
// laid over its file: as it was, and after it grew at its end.
void RecoveryJournalTest::journalOfTheEarlierBlocksIsRecovered()
{
    const QString document = m_dir->filePath(QStringLiteral("earlier.txt"));
    const QByteArray bytes = asciiLines(3 * MiB + 1000);
    put(document, bytes);
    const std::optional<FileIdentity> identity = identityOf(document);
    QVERIFY(identity);
    // "typed " at a line in the middle, and the blocks that version cut.
    const qsizetype middle = bytes.indexOf('\n', bytes.size() / 2) + 1;
    auto original = std::make_shared<const ByteText>(ByteText::index(bytes));
    // The text as Open makes it: without the final break.
    PieceText text(original, crLfText(bytes.chopped(1)).size());
    text.replace(crLfText(bytes.left(middle)).size(), 0, u"typed ");
    std::vector<SourceBlock> blocks;
    for (qsizetype start = 0; start < bytes.size(); start += MiB)
        blocks.push_back({ std::min<qint64>(start + MiB, bytes.size()),
            chunkHash(QByteArrayView(bytes).sliced(start, std::min(MiB, bytes.size() - start))) });
    RecoveryRecord record;
    record.fileName = document;
    record.identity = identity;
    record.breaks = LineBreaks::Lf;
    record.journal = journalOf(
        text.sharedRuns(), document, *identity, blocks, std::vector<bool>(blocks.size(), true));
    record.journal->cutBits = 0;
    const QByteArray copy = toRecoveryBytes(record);
    QVERIFY(copy.startsWith("Orv Quillet recovery journal 2\n"));
    QVERIFY(!copy.contains("\ncut "));

    for (const bool grown : { false, true }) {
        if (grown)
            append(document, "theirs\n");
        QVERIFY(QDir().mkpath(m_state));
        QVERIFY(QFile::setPermissions(
            m_state, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        put(QDir(m_state).filePath(QStringLiteral("recovery-2147483000-1.txt")), copy, 0600);
        ProgramFixture fixture;
        CHECKED(startRecovering(fixture, MessageResult::Yes));
        QCOMPARE(fixture.services.messages.first().text,
            QStringLiteral("Orv Quillet ended before the changes to %1 were saved. Do you want to "
                           "recover them?")
                .arg(document));
        QVERIFY(fixture.window().Text1().text()
            == crLfText(bytes.left(middle) + "typed " + bytes.mid(middle).chopped(1)));
        QCOMPARE(fixture.window().state().FileName, document);
    }
}

// A journal with a damaged line holds less than it says: what it holds is a new document, and a
// save asks for a name instead of cutting the file.
void RecoveryJournalTest::damagedJournalIsANewDocument()
{
    const QString document = m_dir->filePath(QStringLiteral("long.txt"));
    const QByteArray bytes = asciiLines(3 * MiB);
    put(document, bytes);
    EndedProgram program;
    CHECKED(endAfterEditing(
        document,
        [](Quillet& window) {
            press(window.Text1(), Qt::Key_Down, 3);
            QTest::keyClicks(&window.Text1(), QStringLiteral("typed"));
        },
        program));
    const QString& ended = program.copy;
    QByteArray journal = contents(ended);
    const qsizetype lastPiece = journal.lastIndexOf("\nf ");
    QVERIFY(lastPiece > 0);
    journal.insert(lastPiece + 3, "x");
    put(ended, journal, 0600);

    ProgramFixture fixture;
    CHECKED(startRecovering(fixture, MessageResult::Yes));
    QCOMPARE(fixture.services.messages.first().text,
        QStringLiteral("Orv Quillet ended before the changes to %1 were saved, and the copy of "
                       "them is incomplete. Do you want to recover what it holds?")
            .arg(document));
    Quillet& window = fixture.window();
    QVERIFY(window.Text1().text().contains(QStringLiteral("typed")));
    QVERIFY(!window.state().HasFile);
    QCOMPARE(window.windowTitle(), QStringLiteral("Orv Quillet - New Text Document"));
    // Save asks where to save it (and is cancelled); the file keeps its bytes.
    QVERIFY(!window.Save_Click());
    QCOMPARE(contents(document), bytes);
    // What is kept meanwhile is the text, not a list of pieces.
    QVERIFY(!isJournal(ended) || !QFile::exists(ended));
}

// Two programs had changes to one file when they ended: recovering one and saving it leaves the
// other's changes whole, for the next start.
void RecoveryJournalTest::twoProgramsOnOneFileKeepTheirChanges()
{
    const QString document = m_dir->filePath(QStringLiteral("shared.txt"));
    put(document, "one\ntwo\n");
    QStringList edited;
    for (int program = 0; program < 2; ++program) {
        // The first program's copy is there already when the second starts: it is kept.
        EndedProgram ended;
        CHECKED(endAfterEditing(
            document,
            [program](Quillet& window) {
                press(window.Text1(), Qt::Key_End, 1, Qt::ControlModifier);
                QTest::keyClicks(&window.Text1(),
                    program == 0 ? QStringLiteral(" first") : QStringLiteral(" second"));
            },
            ended, program));
        edited << ended.text;
    }
    QStringList recovered;
    for (int start = 0; start < 2; ++start) {
        ProgramFixture fixture;
        CHECKED(startRecovering(fixture, MessageResult::Yes));
        recovered << fixture.window().Text1().text();
        QCOMPARE(fixture.window().state().FileName, document);
        // The file changed since it was read: the save asks first.
        fixture.services.messageAnswers.enqueue(MessageResult::Yes);
        QVERIFY(fixture.window().Save_Click());
    }
    recovered.sort();
    edited.sort();
    QCOMPARE(recovered, edited);
}

// A journal over a file too large for memory is laid over the file read as Open reads such a
// file, a chunk at a time, not over a copy of it in memory.
void RecoveryJournalTest::largeFileIsRebuiltReadingOnDemand()
{
    const QString document = m_dir->filePath(QStringLiteral("huge.txt"));
    put(document, asciiLines(ReadOnDemandOverBytes + 2 * MiB));
    EndedProgram ended;
    CHECKED(endAfterEditing(
        document,
        [](Quillet& window) {
            press(window.Text1(), Qt::Key_PageDown, 2);
            QTest::keyClicks(&window.Text1(), QStringLiteral("typed"));
        },
        ended));
    const std::optional<RecoveryRecord> record = fromRecoveryBytes(contents(ended.copy));
    QVERIFY(record && record->journal);
    const RebuiltText rebuilt = rebuildText(*record->journal);
    QVERIFY(rebuilt.exact);
    QVERIFY(rebuilt.text.original()->readsOnDemand());
    QVERIFY(rebuilt.text.toString() == ended.text);
}

// A journal keeps every field through its bytes, added text UTF-8 cannot hold included; a copy
// of the whole text as earlier versions wrote it is still read.
void RecoveryJournalTest::journalsAndEarlierCopiesAreRead()
{
    RecoveryRecord record;
    // Names that are not UTF-8 keep their bytes.
    record.fileName = fileNameFromNative("/tmp/saved as\nother caf\xe9\xff.txt");
    record.encoding = TextEncoding::Windows1252;
    record.breaks = LineBreaks::Cr;
    record.identity = FileIdentity { 1, 2, 3, 4 };
    record.journal = RecoveryJournal { fileNameFromNative("/tmp/read %41 caf\xe9.txt"),
        FileIdentity { 64769, 1234567, 4200000000, 1797163230483402120 }, TextEncoding::Windows1252,
        LineBreaks::Lf, { { 1048576, 0xfedcba9876543210 }, { 4200000000, 1 } },
        { { true, 0, 10, 0, 0, 10, 0 }, { false, 0, 3 },
            { true, 12, 4000000000, 13, 1, 4100000000, 1 } },
        QStringLiteral("a") + QChar(0xD800) + u'b' };
    QCOMPARE(fromRecoveryBytes(toRecoveryBytes(record)), record);
    record.journal->cutBits = 21;
    QCOMPARE(fromRecoveryBytes(toRecoveryBytes(record)), record);

    const std::optional<RecoveryRecord> earlier = fromRecoveryBytes(
        "Orv Quillet recovery copy 2\nfile /tmp/a.txt\nencoding utf-8\nbreaks lf\n"
        "identity 1 2 3 4\ntext utf-8 6\nend\nab\r\ncd");
    QVERIFY(earlier);
    QCOMPARE(earlier->text, QStringLiteral("ab\r\ncd"));
    QCOMPARE(earlier->breaks, LineBreaks::Lf);
    QCOMPARE(earlier->completeness, CopyCompleteness::Whole);
    QVERIFY(!earlier->journal);
}

// What a copy of the whole text of a file read as its bytes costs next to writing those bytes once
// through the same safe writer (as `cp` and `sync` would): figures, printed, not checked, when
// QUILLET_MEASURE_WHOLE_COPY gives a size in megabytes.
void RecoveryJournalTest::wholeCopyCostsAboutAWrite()
{
    const int megabytes = qEnvironmentVariableIntValue("QUILLET_MEASURE_WHOLE_COPY");
    if (megabytes <= 0)
        QSKIP("QUILLET_MEASURE_WHOLE_COPY=<megabytes> measures the cost of a whole copy");
    const QByteArray bytes = asciiLines(qsizetype(megabytes) * MiB);
    auto original = std::make_shared<const ByteText>(ByteText::index(bytes, 2));
    PieceText text(original, original->length());
    text.replace(10, 0, u"x");
    const QString copy = m_dir->filePath(QStringLiteral("copy.txt"));
    const QString plain = m_dir->filePath(QStringLiteral("plain.txt"));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(writeFileSafely(plain, bytes, WriteKind::PrivateFile).ok);
    const qint64 written = clock.restart();
    QVERIFY(writeFileStreamed(
        copy, toRecoveryContent(RecoveryRecord {}, text.sharedRuns()), WriteKind::PrivateFile)
                .ok);
    const qint64 copied = clock.elapsed();
    qInfo("%d MB of LF lines: written once %lld ms, its whole recovery copy %lld ms", megabytes,
        static_cast<long long>(written), static_cast<long long>(copied));
    const std::optional<RecoveryRecord> record = fromRecoveryBytes(contents(copy));
    QVERIFY(record && record->completeness == CopyCompleteness::Whole);
    QVERIFY(record->text == text.toString());
}

QTEST_MAIN(RecoveryJournalTest)
#include "tst_recoveryjournal.moc"
