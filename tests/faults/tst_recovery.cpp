// Unsaved text outlives a program that ends without Exit: a recovery copy is kept while the text is
// unsaved, written at once when a signal ends the program, offered at the next start, and gone
// once the text is saved, discarded or replaced.
#include "documentsnapshot.h"
#include "support/programfixture.h"

#include "mainwindow/quillet.h"
#include "platform/textview/textbox.h"
#include "recovery/recoverycopy.h"
#include "recovery/recoveryrecord.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using namespace quillet;

namespace {

QStringList copiesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

std::optional<RecoveryRecord> readCopy(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return fromRecoveryBytes(file.readAll());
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
    bool waitUntilTyped()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(60000))
                return false;
        }
        return m_process.readLine().trimmed() == "typed";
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
    QTest::addColumn<bool>("recover");

    QTest::newRow("SIGTERM, new document, recovered") << int(SIGTERM) << false << true;
    QTest::newRow("SIGHUP, opened file, recovered") << int(SIGHUP) << true << true;
    QTest::newRow("SIGINT, opened file, declined") << int(SIGINT) << true << false;
    // Nothing runs at a kill: the copy written when the typing paused is what is left.
    QTest::newRow("SIGKILL, opened file, recovered") << int(SIGKILL) << true << true;
    QTest::newRow("SIGKILL, new document, declined") << int(SIGKILL) << false << false;
}

void RecoveryTest::endedProgramsTextIsOffered()
{
    QFETCH(int, signal);
    QFETCH(bool, withFile);
    QFETCH(bool, recover);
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
    fixture.services.messageAnswers.enqueue(recover ? MessageResult::Yes : MessageResult::No);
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
    if (!recover) {
        QCOMPARE(window.Text1().text(), QString());
        QVERIFY(!window.state().Dirty);
        QCOMPARE(copiesIn(m_state), QStringList());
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
    for (const TextEncoding encoding : { TextEncoding::Utf8, TextEncoding::Windows1252,
             TextEncoding::Utf16Le, TextEncoding::Utf16Be }) {
        const RecoveryRecord record { text, fileName, encoding };
        const QByteArray bytes = toRecoveryBytes(record);
        QCOMPARE(fromRecoveryBytes(bytes), record);
        // A copy cut short is no copy.
        if (!bytes.isEmpty())
            QCOMPARE(fromRecoveryBytes(bytes.chopped(1)), std::nullopt);
    }
}

QTEST_MAIN(RecoveryTest)
#include "tst_recovery.moc"
