// The program killed at any moment while it saves: the file on disk is always the old text or the
// new one, whole, never a mix of them, a part of one, or empty.
#include "savevariants.h"

#include "platform/files/rewritenotes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillet;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QString describe(const QByteArray& bytes)
{
    if (bytes == saveVariant(0))
        return QStringLiteral("the first text");
    if (bytes == saveVariant(1))
        return QStringLiteral("the second text");
    return QStringLiteral("%1 bytes that are neither text, starting \"%2\"")
        .arg(bytes.size())
        .arg(QString::fromLatin1(bytes.left(40)));
}

} // namespace

class KilledSaveTest : public QObject
{
    Q_OBJECT
private slots:
    void fileIsOldOrNewWheneverTheProgramDies_data();
    void fileIsOldOrNewWheneverTheProgramDies();
};

void KilledSaveTest::fileIsOldOrNewWheneverTheProgramDies_data()
{
    QTest::addColumn<bool>("hardLinked");
    QTest::newRow("ordinary file, replaced whole") << false;
    // Rewritten in place to keep its links: a kill part way leaves a mix in the file, but the old
    // text is kept whole beside it.
    QTest::newRow("hard-linked file, rewritten in place") << true;
}

void KilledSaveTest::fileIsOldOrNewWheneverTheProgramDies()
{
    QFETCH(bool, hardLinked);
    // Enough kills that a good number land inside a save, not only between two of them.
    constexpr int leastRuns = 60;
    constexpr int leastKillsInsideASave = 20;
    constexpr int mostRuns = 200;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString document = dir.filePath(QStringLiteral("doc.txt"));
    {
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(saveVariant(0));
    }
    const QString otherName = dir.filePath(QStringLiteral("other.txt"));
    if (hardLinked)
        QCOMPARE(::link(QFile::encodeName(document).constData(),
                     QFile::encodeName(otherName).constData()),
            0);
    const QByteArray first = saveVariant(0);
    const QByteArray second = saveVariant(1);

    // The killed program never removes its own temporary folders; they go with this one.
    QTemporaryDir childTemporaries;
    QVERIFY(childTemporaries.isValid());
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    childEnvironment.insert(QStringLiteral("TMPDIR"), childTemporaries.path());

    int runs = 0;
    int killsInsideASave = 0; // the save had started and not reported its end
    int saves = 0;
    int mixesWithTheOldTextKept = 0;
    double saveMs = 30; // a guess, refined from what the program reports
    QRandomGenerator random(20260314);
    while (runs < leastRuns || (killsInsideASave < leastKillsInsideASave && runs < mostRuns)) {
        ++runs;
        QProcess program;
        program.setProcessEnvironment(childEnvironment);
        program.start(QStringLiteral(QUILLET_SAVELOOP), { document });
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        // The first or second save, at any moment from its start to a little past its end.
        const int savesBeforeKill = static_cast<int>(random.bounded(2));
        int started = 0;
        int ended = 0;
        while (started <= savesBeforeKill) {
            if (!program.canReadLine()) {
                QVERIFY2(program.waitForReadyRead(60000),
                    qPrintable(QString::fromLocal8Bit(program.readAllStandardError())));
                continue;
            }
            const QByteArray line = program.readLine().trimmed();
            if (line == "saving") {
                ++started;
            } else if (line.startsWith("saved ")) {
                ++saves;
                ++ended;
                saveMs = (saveMs * 3 + line.mid(6).toDouble()) / 4;
            }
        }
        QTest::qSleep(static_cast<int>(random.bounded(saveMs * 1.25)));
        QCOMPARE(program.state(), QProcess::Running);
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGKILL), 0);
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        const int endedAfter = static_cast<int>(program.readAllStandardOutput().count("saved "));
        saves += endedAfter;
        if (ended + endedAfter < started)
            ++killsInsideASave;

        QByteArray now = contents(document);
        // What the next start is told: the rewrites the killed program left part way, each with
        // where the file's whole old text is. A copy killed before it was whole goes unmentioned,
        // and so does one of a file that is whole again.
        std::vector<InterruptedRewrite> told;
        for (const QString& run :
            QDir(childTemporaries.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            setRewriteNotesFolder(
                QDir(childTemporaries.path()).filePath(run + QStringLiteral("/state")));
            for (InterruptedRewrite& rewrite : interruptedRewrites()) {
                forgetInterruptedRewrite(rewrite, true);
                if (!rewrite.fileIsWhole)
                    told.push_back(std::move(rewrite));
            }
        }
        QVERIFY(told.size() <= 1);
        if (hardLinked && now != first && now != second) {
            QCOMPARE(told.size(), std::size_t(1));
            QCOMPARE(told[0].file, document);
            QVERIFY(contents(told[0].backup) == first || contents(told[0].backup) == second);
        }
        QByteArray kept; // a copy of the old text left beside the file
        // A hard-linked file killed while it is rewritten leaves the copy of its old text beside
        // it. An ordinary file's new text has no name until it is whole, so at most a kill
        // between naming it and renaming it leaves that whole text; nothing else may appear.
        const QStringList names
            = QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            if (name == u"doc.txt" || (hardLinked && name == u"other.txt"))
                continue;
            QVERIFY2(name.startsWith(u".doc.txt.") && name.endsWith(hardLinked ? u".old" : u".tmp"),
                qPrintable(name));
            if (hardLinked) {
                kept = contents(dir.filePath(name));
                // None piles up unmentioned: a copy left beside the file is one the next start
                // tells of, or an empty one killed as it was made.
                QVERIFY2(kept.isEmpty() || (!told.empty() && told[0].backup == dir.filePath(name)),
                    qPrintable(name));
            } else {
                QVERIFY2(
                    contents(dir.filePath(name)) == first || contents(dir.filePath(name)) == second,
                    qPrintable(describe(contents(dir.filePath(name)))));
            }
            QVERIFY(QFile::remove(dir.filePath(name)));
        }
        if (hardLinked && now != first && now != second) {
            QVERIFY2(kept == first || kept == second,
                qPrintable(
                    QStringLiteral("After kill %1 the file holds %2 and the copy beside it %3")
                        .arg(runs)
                        .arg(describe(now), describe(kept))));
            ++mixesWithTheOldTextKept;
            // What the user would do: put the kept text back, in place so the links stay.
            QFile file(document);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(kept), kept.size());
            file.close();
            now = kept;
        }
        QVERIFY2(now == first || now == second,
            qPrintable(
                QStringLiteral("After kill %1 the file holds %2").arg(runs).arg(describe(now))));
        if (hardLinked)
            QCOMPARE(contents(otherName), now);
    }
    qInfo("%d kills, %d of them inside a save, %d saves completed in all; %d left a mix in the "
          "file with the old text kept whole beside it",
        runs, killsInsideASave, saves, mixesWithTheOldTextKept);
    QVERIFY2(killsInsideASave >= leastKillsInsideASave,
        qPrintable(QStringLiteral("Only %1 of %2 kills landed inside a save")
                       .arg(killsInsideASave)
                       .arg(runs)));
}

QTEST_GUILESS_MAIN(KilledSaveTest)
#include "tst_killedsave.moc"
