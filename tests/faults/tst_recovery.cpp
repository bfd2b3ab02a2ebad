// Unsaved text outlives a program that ends without Exit: a recovery copy is kept while the text is
// unsaved, written at once when a signal ends the program, offered at the next start, and gone
// once the text is saved, discarded or replaced.
#include "documentsnapshot.h"
#include "support/programfixture.h"

#include "mainwindow/quillet.h"
#include "platform/textview/textbox.h"
#include "recovery/recoverycopy.h"
#include "recovery/recoveryjournal.h"
#include "recovery/recoveryrecord.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>

using namespace quillet;

namespace {

QStringList copiesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

RecoveryRecord recordOf(const QString& text, const QString& fileName = {},
    TextEncoding encoding = TextEncoding::Utf8, LineBreaks breaks = LineBreaks::CrLf)
{
    RecoveryRecord record;
    record.text = text;
    record.fileName = fileName;
    record.encoding = encoding;
    record.breaks = breaks;
    return record;
}

// The copy as the text it holds: a journal is laid over its file.
std::optional<RecoveryRecord> readCopy(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<RecoveryRecord> record = fromRecoveryBytes(file.readAll());
    if (record && record->journal) {
        const RebuiltText rebuilt = rebuildText(*record->journal);
        if (!rebuilt.exact)
            return std::nullopt;
        record->text = rebuilt.text.toString();
        record->journal.reset();
    }
    return record;
}

// One run of the whole program, with unsaved text typed into it, in a process of its own.
class UnsavedProgram
{
public:
    UnsavedProgram(const QString& stateFolder, const QString& temporaries, const QString& text,
        const QString& document = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An ended program never removes its own temporary folders; they go with the test's.
        environment.insert(QStringLiteral("TMPDIR"), temporaries);
        m_process.setProcessEnvironment(environment);
        QStringList arguments { stateFolder, text };
        if (!document.isEmpty())
            arguments << document;
        m_process.start(QStringLiteral(QUILLET_UNSAVEDPROGRAM), arguments);
    }
    ~UnsavedProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // True once the text is typed.
    bool waitUntilTyped() { return waitFor("typed"); }
    // True once the program printed `line` as its next line.
    bool waitFor(const QByteArray& line)
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(60000))
                return false;
        }
        return m_process.readLine().trimmed() == line;
    }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

    // Sends `signal` and waits until the program has ended; true when the signal ended it.
    bool end(int signal)
    {
        if (::kill(static_cast<pid_t>(m_process.processId()), signal) != 0)
            return false;
        return m_process.waitForFinished(60000) && m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess m_process;
};

} // namespace

class RecoveryTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void endedProgramsTextIsOffered_data();
    void endedProgramsTextIsOffered();
    void twoProgramsKeepACopyEach();
    void copyGoesWhenTheTextIsSavedOrReplaced_data();
    void copyGoesWhenTheTextIsSavedOrReplaced();
    void copyHoldsAnyText_data();
    void copyHoldsAnyText();
    void damagedCopyGivesWhatItHolds_data();
    void damagedCopyGivesWhatItHolds();
    void recoveredDocumentIsTheDocumentItWas();
    void earlierCopyStaysUntilTheNewOneIsWritten();
    void damagedCopyIsOfferedAsIncomplete();
    void steadyTypingIsCopiedAllTheSame();
    void signalEndsAStuckProgram();
    void fileNamedAtStartComesAfterTheRecoverQuestion();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_state;
    QString m_temporaries;
};

void RecoveryTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_state = m_dir->filePath(QStringLiteral("state"));
    m_temporaries = m_dir->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(m_temporaries));
}

void RecoveryTest::endedProgramsTextIsOffered_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<MessageResult>("answer");

    QTest::newRow("SIGTERM, new document, recovered")
        << int(SIGTERM) << false << MessageResult::Yes;
    QTest::newRow("SIGHUP, opened file, recovered") << int(SIGHUP) << true << MessageResult::Yes;
    QTest::newRow("SIGINT, opened file, declined") << int(SIGINT) << true << MessageResult::No;
    // Nothing runs at a kill: the copy written when the typing paused is what is left.
    QTest::newRow("SIGKILL, opened file, recovered") << int(SIGKILL) << true << MessageResult::Yes;
    QTest::newRow("SIGKILL, new document, declined") << int(SIGKILL) << false << MessageResult::No;
    // Esc or the close box: the question is put off, not answered.
    QTest::newRow("SIGKILL, new document, put off")
        << int(SIGKILL) << false << MessageResult::Cancel;
    QTest::newRow("SIGTERM, opened file, put off") << int(SIGTERM) << true << MessageResult::Cancel;
}

void RecoveryTest::endedProgramsTextIsOffered()
{
    QFETCH(int, signal);
    QFETCH(bool, withFile);
    QFETCH(MessageResult, answer);
    const QString document = withFile ? m_dir->filePath(QStringLiteral("notes.txt")) : QString();
    if (withFile) {
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("saved line\r\n");
    }
    const QString typed = QStringLiteral("unsaved words ");

    {
        UnsavedProgram program(m_state, m_temporaries, typed, document);
        QVERIFY2(program.waitUntilTyped(), qPrintable(program.errors()));
        if (signal == SIGKILL) {
            QTRY_VERIFY_WITH_TIMEOUT(copiesIn(m_state).size() == 1
                    && readCopy(QDir(m_state).filePath(copiesIn(m_state).first())).has_value(),
                30000);
        }
        QVERIFY2(program.end(signal), qPrintable(program.errors()));
    }
    const QStringList copies = copiesIn(m_state);
    QCOMPARE(copies.size(), 1);
    const QString copy = QDir(m_state).filePath(copies.first());
    const std::optional<RecoveryRecord> record = readCopy(copy);
    QVERIFY(record);
    QCOMPARE(record->text, withFile ? typed + QStringLiteral("saved line") : typed);
    QCOMPARE(record->fileName, document);

    ProgramFixture fixture;
    fixture.services.state = m_state;
    fixture.services.messageAnswers.enqueue(answer);
    QVERIFY(fixture.start());
    QTRY_COMPARE(fixture.services.messages.size(), 1);
    const FakeServices::Message& asked = fixture.services.messages.first();
    QCOMPARE(asked.title, QStringLiteral("Recover"));
    QCOMPARE(asked.buttons, int(MessageButtons::YesNo | MessageButtons::Question));
    QCOMPARE(asked.text,
        withFile ? QStringLiteral("Orv Quillet ended before the changes to %1 were saved. Do you "
                                  "want to recover them?")
                       .arg(document)
                 : QStringLiteral("Orv Quillet ended before a new document was saved. Do you want "
                                  "to recover its text?"));

    Quillet& window = fixture.window();
    if (answer == MessageResult::No) {
        QCOMPARE(window.Text1().text(), QString());
        QVERIFY(!window.state().Dirty);
        QCOMPARE(copiesIn(m_state), QStringList());
        return;
    }
    if (answer == MessageResult::Cancel) {
        QCOMPARE(window.Text1().text(), QString());
        QVERIFY(!window.state().Dirty);
        QCOMPARE(copiesIn(m_state), copies);
        // Asked again at the next start, and recovered then.
        ProgramFixture next;
        next.services.state = m_state;
        next.services.messageAnswers.enqueue(MessageResult::Yes);
        QVERIFY(next.start());
        QTRY_COMPARE(next.services.messages.size(), 1);
        QCOMPARE(next.services.messages.first().text, asked.text);
        QCOMPARE(next.window().Text1().text(), record->text);
        QVERIFY(next.window().state().Dirty);
        return;
    }
    QCOMPARE(window.Text1().text(), record->text);
    QVERIFY(window.state().Dirty);
    QCOMPARE(window.state().HasFile, withFile);
    QCOMPARE(window.state().FileName, document);
    QCOMPARE(window.windowTitle(),
        withFile ? QStringLiteral("Orv Quillet - ") + document
                 : QStringLiteral("Orv Quillet - New Text Document"));
    // The earlier copy is gone, and this program keeps its own from the start.
    const QString own = fixture.program().recovery().path();
    QCOMPARE(copiesIn(m_state), QStringList { QFileInfo(own).fileName() });
    QCOMPARE(readCopy(own), record);

    if (withFile) {
        trigger(window.menus().Save);
        QCOMPARE(fixture.services.messages.size(), 1);
        QFile saved(document);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), (record->text + QStringLiteral("\r\n")).toUtf8());
        QCOMPARE(copiesIn(m_state), QStringList());
    }
}

void RecoveryTest::twoProgramsKeepACopyEach()
{
    const QString document = m_dir->filePath(QStringLiteral("first.txt"));
    {
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    UnsavedProgram first(m_state, m_temporaries, QStringLiteral("first"), document);
    UnsavedProgram second(m_state, m_temporaries, QStringLiteral("second"));
    QVERIFY2(first.waitUntilTyped(), qPrintable(first.errors()));
    QVERIFY2(second.waitUntilTyped(), qPrintable(second.errors()));
    QTRY_COMPARE_WITH_TIMEOUT(copiesIn(m_state).size(), 2, 30000);

    // A program still running keeps its copy to itself.
    {
        ProgramFixture fixture;
        fixture.services.state = m_state;
        QVERIFY(fixture.start());
        QCoreApplication::processEvents();
        QCOMPARE(fixture.services.messages.size(), 0);
    }
    QStringList texts;
    for (const QString& name : copiesIn(m_state)) {
        const std::optional<RecoveryRecord> record = readCopy(QDir(m_state).filePath(name));
        QVERIFY(record);
        texts << record->text;
    }
    texts.sort();
    QCOMPARE(texts, (QStringList { "first", "second" }));

    QVERIFY(first.end(SIGTERM));
    QVERIFY(second.end(SIGTERM));
    ProgramFixture fixture;
    fixture.services.state = m_state;
    fixture.services.messageAnswers << MessageResult::No << MessageResult::Yes;
    QVERIFY(fixture.start());
    QTRY_COMPARE(fixture.services.messages.size(), 2);
    QVERIFY(fixture.services.messages[0].text != fixture.services.messages[1].text);
    const QString loaded = fixture.window().Text1().text();
    QVERIFY2(loaded == u"first" || loaded == u"second", qPrintable(loaded));
    // The declined copy is gone, the recovered one replaced by this program's own.
    QCOMPARE(copiesIn(m_state),
        QStringList { QFileInfo(fixture.program().recovery().path()).fileName() });
}

void RecoveryTest::copyGoesWhenTheTextIsSavedOrReplaced_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Save As") << "Save As";
    QTest::newRow("New, discarding the text at the prompt") << "New";
    QTest::newRow("Open, discarding the text at the prompt") << "Open";
}

void RecoveryTest::copyGoesWhenTheTextIsSavedOrReplaced()
{
    QFETCH(QString, command);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const RecoveryCopy& recovery = fixture.program().recovery();
    const QString other = fixture.writeFile(QStringLiteral("other.txt"), "other\r\n");

    QTest::keyClicks(&window.Text1(), QStringLiteral("typed"));
    QTRY_VERIFY(QFile::exists(recovery.path()));
    QTest::keyClicks(&window.Text1(), QStringLiteral(" and more"));
    QTRY_COMPARE(readCopy(recovery.path())->text, QStringLiteral("typed and more"));

    if (command == u"Save As") {
        fixture.services.fileAnswers.enqueue(fixture.folder() + QStringLiteral("/saved.txt"));
        trigger(window.menus().Save_As);
    } else {
        fixture.services.messageAnswers.enqueue(MessageResult::No);
        if (command == u"Open")
            fixture.services.fileAnswers.enqueue(other);
        trigger(command == u"New" ? window.menus().New1 : window.menus().Open1);
    }
    QVERIFY(!window.state().Dirty);
    QVERIFY(!QFile::exists(recovery.path()));
}

void RecoveryTest::copyHoldsAnyText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("every kind of line break and a NUL")
        << QString::fromUtf16(u"a\r\nb\rc\nd\u2028e\0f", 13) << QStringLiteral("/tmp/x.txt");
    QTest::newRow("a lone half of a character pair") << QString(QChar(0xD800)) + u'x' << QString();
    QTest::newRow("a file name with a line break and spaces")
        << QStringLiteral("text") << QStringLiteral("/tmp/two\nlines %41 .txt");
}

void RecoveryTest::copyHoldsAnyText()
{
    QFETCH(QString, text);
    QFETCH(QString, fileName);
    const FileIdentity identity { 64769, 1234567, 42, 1797163230483402120 };
    for (const TextEncoding encoding : { TextEncoding::Utf8, TextEncoding::Windows1252,
             TextEncoding::Utf16Le, TextEncoding::Utf16Be }) {
        for (const LineBreaks breaks : { LineBreaks::CrLf, LineBreaks::Lf, LineBreaks::Cr }) {
            RecoveryRecord record = recordOf(text, fileName, encoding, breaks);
            if (!fileName.isEmpty())
                record.identity = identity;
            QCOMPARE(fromRecoveryBytes(toRecoveryBytes(record)), record);
        }
    }
}

// A copy cut short anywhere is still a copy: what it holds, marked incomplete.
void RecoveryTest::damagedCopyGivesWhatItHolds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cut"); // bytes cut from the end
    QTest::addColumn<QString>("left");

    QTest::newRow("the last byte") << QStringLiteral("abc") << 1 << QStringLiteral("ab");
    QTest::newRow("inside a character of three bytes")
        << QStringLiteral("ab") + QChar(0x20AC) << 2 << QStringLiteral("ab");
    QTest::newRow("all of the text") << QStringLiteral("abc") << 3 << QString();
    QTest::newRow("into the header") << QStringLiteral("abc") << 10 << QString();
}

void RecoveryTest::damagedCopyGivesWhatItHolds()
{
    QFETCH(QString, text);
    QFETCH(int, cut);
    QFETCH(QString, left);
    const RecoveryRecord whole
        = recordOf(text, QStringLiteral("/tmp/notes.txt"), TextEncoding::Utf8, LineBreaks::Lf);
    const std::optional<RecoveryRecord> damaged
        = fromRecoveryBytes(toRecoveryBytes(whole).chopped(cut));
    QVERIFY(damaged);
    QCOMPARE(damaged->completeness, CopyCompleteness::Incomplete);
    QCOMPARE(damaged->text, left);
    QCOMPARE(fromRecoveryBytes(QByteArrayLiteral("some other file")), std::nullopt);
}

namespace {

// A copy as an ended program leaves it, under a name no running program has.
QString placeEndedProgramsCopy(const QString& stateFolder, const QByteArray& bytes)
{
    QDir().mkpath(stateFolder);
    const QString path = QDir(stateFolder).filePath(QStringLiteral("recovery-2147483000-1.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

// Line breaks, encoding and the file's identity come back with the text: an LF file is saved with
// LF, and a file changed by someone else since is not replaced without a question.
void RecoveryTest::recoveredDocumentIsTheDocumentItWas()
{
    const QString document = m_dir->filePath(QStringLiteral("unix.txt"));
    {
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("one\ntwo\n");
    }
    {
        UnsavedProgram program(m_state, m_temporaries, QStringLiteral("zero "), document);
        QVERIFY2(program.waitUntilTyped(), qPrintable(program.errors()));
        QVERIFY2(program.end(SIGTERM), qPrintable(program.errors()));
    }
    ProgramFixture fixture;
    fixture.services.state = m_state;
    fixture.services.messageAnswers.enqueue(MessageResult::Yes);
    QVERIFY(fixture.start());
    QTRY_COMPARE(fixture.services.messages.size(), 1);
    Quillet& window = fixture.window();
    QCOMPARE(window.Text1().text(), QStringLiteral("zero one\r\ntwo"));
    QCOMPARE(window.state().Breaks, LineBreaks::Lf);
    QCOMPARE(window.state().Identity, identityOf(document));

    trigger(window.menus().Save);
    QCOMPARE(fixture.services.messages.size(), 1);
    QCOMPARE(fixture.readFile(document), QByteArray("zero one\ntwo\n"));

    // Someone else writes the file; the next save asks, and No leaves their text.
    QTest::keyClicks(&window.Text1(), QStringLiteral("!"));
    {
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("theirs, longer\n");
    }
    fixture.services.messageAnswers.enqueue(MessageResult::No);
    QVERIFY(!window.Save_Click());
    QCOMPARE(fixture.services.messages.size(), 2);
    QCOMPARE(fixture.services.messages.last().text,
        QStringLiteral("%1 was changed by another program after Orv Quillet opened or saved it. "
                       "Do you want to replace it with this document?")
            .arg(document));
    QCOMPARE(fixture.readFile(document), QByteArray("theirs, longer\n"));
    fixture.services.messageAnswers.enqueue(MessageResult::Yes);
    QVERIFY(window.Save_Click());
    const QByteArray saved = fixture.readFile(document);
    QVERIFY2(saved.contains('!') && saved.endsWith("two\n") && !saved.contains('\r'), saved);
}

// Yes to Recover keeps the ended program's copy until this program's own is on the disk.
void RecoveryTest::earlierCopyStaysUntilTheNewOneIsWritten()
{
    ProgramFixture fixture;
    const RecoveryRecord record = recordOf(QStringLiteral("only copy"));
    const QString earlier = placeEndedProgramsCopy(fixture.services.state, toRecoveryBytes(record));
    QVERIFY(!earlier.isEmpty());
    fixture.services.messageAnswers.enqueue(MessageResult::Yes);
    QVERIFY(fixture.load());
    // This program's copy cannot be written: a folder stands where it would go.
    const QString own = fixture.program().recovery().path();
    QVERIFY(QDir().mkpath(own));
    fixture.program().show();
    QTRY_COMPARE(fixture.services.messages.size(), 1);
    Quillet& window = fixture.window();
    QCOMPARE(window.Text1().text(), QStringLiteral("only copy"));
    QVERIFY(QFile::exists(earlier));

    // Once it can be, the earlier copy goes.
    QVERIFY(QDir(own).removeRecursively());
    QTest::keyClicks(&window.Text1(), QStringLiteral("+"));
    QTRY_VERIFY(!QFile::exists(earlier));
    QCOMPARE(readCopy(own)->text, QStringLiteral("+only copy"));
}

void RecoveryTest::damagedCopyIsOfferedAsIncomplete()
{
    ProgramFixture fixture;
    const RecoveryRecord record
        = recordOf(QStringLiteral("half of it"), QStringLiteral("/tmp/half.txt"));
    QVERIFY(!placeEndedProgramsCopy(fixture.services.state, toRecoveryBytes(record).chopped(3))
                 .isEmpty());
    fixture.services.messageAnswers.enqueue(MessageResult::Yes);
    QVERIFY(fixture.start());
    QTRY_COMPARE(fixture.services.messages.size(), 1);
    QCOMPARE(fixture.services.messages.first().text,
        QStringLiteral("Orv Quillet ended before the changes to /tmp/half.txt were saved, and the "
                       "copy of them is incomplete. Do you want to recover what it holds?"));
    QCOMPARE(fixture.window().Text1().text(), QStringLiteral("half of"));
    QVERIFY(fixture.window().state().Dirty);
    // Not the file's text under its name: a save asks where to put it.
    QVERIFY(!fixture.window().state().HasFile);
    QCOMPARE(fixture.window().windowTitle(), QStringLiteral("Orv Quillet - New Text Document"));
}

// Typing that never pauses still gets a copy. How far the copy fell behind is printed: a figure,
// not a check.
void RecoveryTest::steadyTypingIsCopiedAllTheSame()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString copy = fixture.program().recovery().path();
    QElapsedTimer clock;
    clock.start();
    QList<qint64> typedAt;
    qint64 longestBehind = 0;
    bool copiedWhileTyping = false;
    for (int key = 0; key < 80; ++key) {
        QTest::keyClick(&window.Text1(), 'a');
        typedAt << clock.elapsed();
        QTest::qWait(100);
        if (const std::optional<RecoveryRecord> record = readCopy(copy)) {
            copiedWhileTyping = true;
            const qsizetype copied = record->text.size();
            const qint64 newestMissing
                = copied < typedAt.size() ? typedAt[copied] : clock.elapsed();
            longestBehind = std::max(longestBehind, clock.elapsed() - newestMissing);
        } else {
            longestBehind = std::max(longestBehind, clock.elapsed());
        }
    }
    QVERIFY(copiedWhileTyping);
    qInfo("8 s of typing at 10 keys a second: the copy was at most %lld ms behind",
        static_cast<long long>(longestBehind));
}

// The event loop stuck (here in a pipe nobody writes to): SIGTERM still ends the program, from the
// signals' own thread, and the copy is there.
void RecoveryTest::signalEndsAStuckProgram()
{
    const QString fifo = m_dir->filePath(QStringLiteral("nobody-writes"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    qputenv("QUILLET_STUCK_ON", QFile::encodeName(fifo));
    UnsavedProgram program(m_state, m_temporaries, QStringLiteral("typed, then stuck"));
    qunsetenv("QUILLET_STUCK_ON");
    QVERIFY2(program.waitUntilTyped(), qPrintable(program.errors()));
    QVERIFY2(program.waitFor("stuck"), qPrintable(program.errors()));
    QVERIFY2(program.end(SIGTERM), qPrintable(program.errors()));
    const QStringList copies = copiesIn(m_state);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readCopy(QDir(m_state).filePath(copies.first()))->text,
        QStringLiteral("typed, then stuck"));
}

// The Recover question comes first; the file named at the start then replaces the recovered text
// only through the save-changes prompt.
void RecoveryTest::fileNamedAtStartComesAfterTheRecoverQuestion()
{
    ProgramFixture fixture;
    const QString earlier = placeEndedProgramsCopy(
        fixture.services.state, toRecoveryBytes(recordOf(QStringLiteral("recovered"))));
    QVERIFY(!earlier.isEmpty());
    const QString named = fixture.writeFile(QStringLiteral("named.txt"), "named\r\n");
    fixture.services.messageAnswers << MessageResult::Yes << MessageResult::No;
    QVERIFY(fixture.load());
    fixture.program().show(named);
    QTRY_COMPARE(fixture.window().state().FileName, named);
    QCOMPARE(fixture.services.messages.size(), 2);
    QCOMPARE(fixture.services.messages[0].title, QStringLiteral("Recover"));
    QCOMPARE(fixture.services.messages[1].text, QStringLiteral("Do You Want To Save Changes?"));
    QCOMPARE(fixture.window().Text1().text(), QStringLiteral("named"));
    // The recovered text was discarded at the prompt: no copy of it is left to offer again.
    QVERIFY2(copiesIn(fixture.services.state).isEmpty(),
        qPrintable(copiesIn(fixture.services.state).join(u' ')));
    QVERIFY(!QFile::exists(earlier));
}

QTEST_MAIN(RecoveryTest)
#include "tst_recovery.moc"
