// While the document is a file's text with changes and the file is still as it was read, the
// recovery copy holds the changes over the file, and recovery lays them over the file again; once
// the file is changed, the copy is the whole text, and a copy of changes to a file changed since
// is refused and kept.
#include "support/programfixture.h"
#include "support/testfiles.h"

#include "mainwindow/quillet.h"
#include "platform/textview/textbox.h"
#include "recovery/recoverycopy.h"
#include "recovery/recoveryrecord.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utime.h>

using namespace quillet;

namespace {

const QByteArray JournalStart = QByteArrayLiteral("Orv Quillet recovery journal ");

bool isJournal(const QString& copy)
{
    return contents(copy).startsWith(JournalStart);
}

// Keeps the running program's copy as an ended program's, which the next start offers.
QString keepAsEndedProgramsCopy(const QString& copy)
{
    const QString ended
        = QFileInfo(copy).dir().filePath(QStringLiteral("recovery-2147483000-1.txt"));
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

class RecoveryJournalTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void changesToAFileAreRecoveredExactly_data();
    void changesToAFileAreRecoveredExactly();
    void killedProgramsChangesAreRecovered();
    void pauseOnALargeFileCostsTheChange();
    void keysTypedWhileALargeFileIsReadAreRecovered();
    void changesToAChangedFileAreRefusedAndKept_data();
    void changesToAChangedFileAreRefusedAndKept();
    void journalsAndEarlierCopiesAreRead();

private:
    // Opens `document` in `fixture` as a user does, through Open.
    static void open(ProgramFixture& fixture, const QString& document);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_state;
};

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
}

void RecoveryJournalTest::changesToAFileAreRecoveredExactly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("savedMidway");

    QTest::newRow("CR LF lines") << QByteArray("one\r\ntwo\r\nthree\r\n") << false;
    QTest::newRow("LF lines, no final break") << QByteArray("one\ntwo\nthree") << false;
    QTest::newRow("CR lines") << QByteArray("one\rtwo\rthree\r") << false;
    QTest::newRow("Windows-1252") << QByteArray("caf\xe9\nna\xefve\n\x80\n") << false;
    QTest::newRow("character pairs")
        << QByteArray("\xf0\x9f\x98\x80\xf0\x9f\x98\x81\nb\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("many chunks, LF lines") << manyLines(300 * 1024, "\n") << false;
    // The file is no longer the text's bytes after the save: the changes since are not laid over
    // it.
    QTest::newRow("saved midway") << QByteArray("one\ntwo\nthree\n") << true;
}

// Typing, deleting across breaks, typing over a selection and an undo, all by the user's keys and
// menus; the copy is the changes, and the next start brings back exactly the text they made.
void RecoveryJournalTest::changesToAFileAreRecoveredExactly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, savedMidway);
    const QString document = m_dir->filePath(QStringLiteral("notes.txt"));
    put(document, bytes);

    QString edited;
    TextEncoding encoding {};
    LineBreaks breaks {};
    {
        ProgramFixture fixture;
        fixture.services.state = m_state;
        QVERIFY(fixture.start());
        open(fixture, document);
        Quillet& window = fixture.window();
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
        edited = box.text();
        encoding = window.state().Encoding;
        breaks = window.state().Breaks;

        RecoveryCopy& recovery = fixture.program().recovery();
        QVERIFY(recovery.writeNow());
        // Undo in an empty file goes back to an empty text of no file's bytes: the whole text.
        if (!bytes.isEmpty() && !savedMidway)
            QVERIFY2(isJournal(recovery.path()), contents(recovery.path()).left(200));
        QVERIFY(!keepAsEndedProgramsCopy(recovery.path()).isEmpty());
    }

    ProgramFixture fixture;
    fixture.services.state = m_state;
    fixture.services.messageAnswers.enqueue(MessageResult::Yes);
    QVERIFY(fixture.start());
    QTRY_COMPARE(fixture.services.messages.size(), 1);
    QCOMPARE(fixture.services.messages.first().text,
        QStringLiteral("Orv Quillet ended before the changes to %1 were saved. Do you want to "
                       "recover them?")
            .arg(document));
    Quillet& window = fixture.window();
    QCOMPARE(window.Text1().text(), edited);
    QCOMPARE(window.state().Encoding, encoding);
    QCOMPARE(window.state().Breaks, breaks);
    QCOMPARE(window.state().Identity, identityOf(document));
    QVERIFY(window.state().Dirty);
    // The recovering program's own copy is again the changes over the file.
    if (!bytes.isEmpty() && !savedMidway)
        QVERIFY(isJournal(fixture.program().recovery().path()));
}

// A program killed outright leaves the copy of its last pause, which is the changes over its file.
void RecoveryJournalTest::killedProgramsChangesAreRecovered()
{
    const QString document = m_dir->filePath(QStringLiteral("killed.txt"));
    put(document, "first line\nsecond line\n");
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
    ProgramFixture fixture;
    fixture.services.state = m_state;
    fixture.services.messageAnswers.enqueue(MessageResult::Yes);
    QVERIFY(fixture.start());
    QTRY_COMPARE(fixture.services.messages.size(), 1);
    QCOMPARE(fixture.window().Text1().text(), QStringLiteral("typed first line\r\nsecond line"));
    QCOMPARE(fixture.window().state().Breaks, LineBreaks::Lf);
}

// One key on a large file: the pause writes the change, not the file. Once the file is changed
// behind the program, the next pause writes the whole text, which holds exactly what is shown.
void RecoveryJournalTest::pauseOnALargeFileCostsTheChange()
{
    const QString document = m_dir->filePath(QStringLiteral("large.txt"));
    put(document, manyLines(16 * 1024 * 1024, "\n"));
    ProgramFixture fixture;
    fixture.services.state = m_state;
    QVERIFY(fixture.start());
    open(fixture, document);
    TextBox& box = fixture.window().Text1();
    const QString copy = fixture.program().recovery().path();

    press(box, Qt::Key_PageDown, 3);
    QTest::keyClick(&box, Qt::Key_K);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy), 30000);
    QVERIFY(isJournal(copy));
    QVERIFY2(QFileInfo(copy).size() < 1024, QByteArray::number(QFileInfo(copy).size()));
    qInfo("a pause after one key on a 16 MB file wrote %lld bytes",
        static_cast<long long>(QFileInfo(copy).size()));

    // Another program appends to the file.
    {
        QFile file(document);
        QVERIFY(file.open(QIODevice::Append));
        file.write("theirs\n");
    }
    QTest::keyClick(&box, Qt::Key_L);
    QTRY_VERIFY_WITH_TIMEOUT(!isJournal(copy), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.program().recovery().isWriting(), 30000);
    const std::optional<RecoveryRecord> record = fromRecoveryBytes(contents(copy));
    QVERIFY(record);
    QCOMPARE(record->completeness, CopyCompleteness::Whole);
    QVERIFY(record->text == box.text());
}

// Keys typed while the rest of a large file is still read: no copy is made of the first part
// alone, which would recover the file cut short; once the whole file is in, the copy recovers the
// whole text with the keys in their place.
void RecoveryJournalTest::keysTypedWhileALargeFileIsReadAreRecovered()
{
    const QString document = m_dir->filePath(QStringLiteral("large.txt"));
    put(document, manyLines(12 * 1024 * 1024, "\n"));
    QString edited;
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
        QVERIFY(!recovery.writeNow());
        QVERIFY(!QFile::exists(recovery.path()));
        QTRY_VERIFY_WITH_TIMEOUT(!window.isOpening(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recovery.path()), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!recovery.isWriting(), 30000);
        QVERIFY(isJournal(recovery.path()));
        edited = box.text();
        QVERIFY(!keepAsEndedProgramsCopy(recovery.path()).isEmpty());
    }
    ProgramFixture fixture;
    fixture.services.state = m_state;
    fixture.services.messageAnswers.enqueue(MessageResult::Yes);
    QVERIFY(fixture.start());
    QTRY_COMPARE(fixture.services.messages.size(), 1);
    QVERIFY(fixture.window().Text1().text() == edited);
}

void RecoveryJournalTest::changesToAChangedFileAreRefusedAndKept_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("rewritten") << "rewritten";
    QTest::newRow("removed") << "removed";
    // The same bytes, written again: the copy cannot tell, so it takes no chances.
    QTest::newRow("touched") << "touched";
}

// Changes laid over text other than the text they were made to would make text nobody wrote: the
// next start says so and keeps the copy.
void RecoveryJournalTest::changesToAChangedFileAreRefusedAndKept()
{
    QFETCH(QString, change);
    const QString document = m_dir->filePath(QStringLiteral("theirs.txt"));
    put(document, "one\ntwo\n");
    QString ended;
    {
        ProgramFixture fixture;
        fixture.services.state = m_state;
        QVERIFY(fixture.start());
        open(fixture, document);
        QTest::keyClicks(&fixture.window().Text1(), QStringLiteral("mine "));
        QVERIFY(fixture.program().recovery().writeNow());
        ended = keepAsEndedProgramsCopy(fixture.program().recovery().path());
        QVERIFY(!ended.isEmpty());
    }
    const QByteArray kept = contents(ended);
    if (change == u"rewritten") {
        put(document, "one\nTWO\n");
    } else if (change == u"removed") {
        QVERIFY(QFile::remove(document));
    } else {
        const utimbuf later { 1000000000, 1000000000 };
        QCOMPARE(::utime(native(document).constData(), &later), 0);
    }

    ProgramFixture fixture;
    fixture.services.state = m_state;
    QVERIFY(fixture.start());
    QTRY_COMPARE(fixture.services.messages.size(), 1);
    const FakeServices::Message& told = fixture.services.messages.first();
    QCOMPARE(told.title, QStringLiteral("Recover"));
    QCOMPARE(told.buttons, int(MessageButtons::Ok | MessageButtons::Exclamation));
    QCOMPARE(told.text,
        QStringLiteral("The unsaved changes to %1 cannot be recovered, because the file was "
                       "changed or removed since they were made. Their copy is kept as %2.")
            .arg(document, ended));
    QCOMPARE(fixture.window().Text1().text(), QString());
    QVERIFY(!fixture.window().state().Dirty);
    QCOMPARE(contents(ended), kept);
}

// A journal keeps every field through its bytes, added text UTF-8 cannot hold included; a copy
// of the whole text as earlier versions wrote it is still read.
void RecoveryJournalTest::journalsAndEarlierCopiesAreRead()
{
    RecoveryRecord record;
    record.fileName = QStringLiteral("/tmp/saved as\nother.txt");
    record.encoding = TextEncoding::Windows1252;
    record.breaks = LineBreaks::Cr;
    record.identity = FileIdentity { 1, 2, 3, 4 };
    record.journal = RecoveryJournal { QStringLiteral("/tmp/read %41.txt"),
        FileIdentity { 64769, 1234567, 4200000000, 1797163230483402120 },
        { { true, 0, 10 }, { false, 0, 3 }, { true, 12, 4000000000 } },
        QStringLiteral("a") + QChar(0xD800) + u'b' };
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

QTEST_MAIN(RecoveryJournalTest)
#include "tst_recoveryjournal.moc"
