// The recovery copies hold text saved nowhere else: they are kept only in a folder that is the
// user's alone, readable by the user alone, and never written through a link.
#include "support/programfixture.h"
#include "support/systemfaults.h"

#include "mainwindow/quillet.h"
#include "platform/textview/textbox.h"
#include "recovery/recoverycopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace quillet;

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

mode_t modeOf(const QString& path)
{
    struct stat status
    {
    };
    ::lstat(native(path).constData(), &status);
    return status.st_mode;
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class RecoveryFolderTest : public QObject
{
    Q_OBJECT
private slots:
    void copiesAreTheUsersAlone_data();
    void copiesAreTheUsersAlone();
    void folderOfAnotherUserIsNotUsed_data();
    void folderOfAnotherUserIsNotUsed();
    void fullFolderIsReported();
};

void RecoveryFolderTest::copiesAreTheUsersAlone_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("missing: made for the user alone") << "missing";
    QTest::newRow("the user's own but open to all: closed") << "open";
    QTest::newRow("a link at the copy's name: replaced, its target untouched") << "link";
}

void RecoveryFolderTest::copiesAreTheUsersAlone()
{
    QFETCH(QString, folder);
    ProgramFixture fixture;
    // Set after the program folder is made: settings open to everyone would not be read.
    const mode_t umaskBefore = ::umask(0);
    const auto restore = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    const QString state = fixture.services.state;
    const QString victim = QDir(fixture.folder()).filePath(QStringLiteral("victim"));
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    if (folder != u"missing") {
        QVERIFY(QDir().mkpath(state));
        QCOMPARE(::chmod(native(state).constData(), folder == u"open" ? 0777 : 0700), 0);
    }
    QVERIFY(fixture.start());
    const RecoveryCopy& recovery = fixture.program().recovery();
    if (folder == u"link")
        QVERIFY(QFile::link(victim, recovery.path()));

    QTest::keyClicks(&fixture.window().Text1(), QStringLiteral("unsaved"));
    QTRY_VERIFY(S_ISREG(modeOf(recovery.path())));
    QCOMPARE(modeOf(recovery.path()) & 07777, 0600u);
    QCOMPARE(modeOf(state) & 07777, 0700u);
    QCOMPARE(fixture.readFile(victim), QByteArray("precious"));
    QCOMPARE(fixture.services.messages.size(), 0);
}

void RecoveryFolderTest::folderOfAnotherUserIsNotUsed_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("the folder is another user's") << false;
    QTest::newRow("the folder is a link to another user's folder") << true;
}

// No copy goes where another user could read it or plant a link, nor is one read from there; the
// user is told once.
void RecoveryFolderTest::folderOfAnotherUserIsNotUsed()
{
    QFETCH(bool, throughLink);
    if (::geteuid() != 0)
        QSKIP("Only root can make a folder that belongs to another user");
    ProgramFixture fixture;
    const QString state = fixture.services.state;
    const QString others
        = throughLink ? QDir(fixture.folder()).filePath(QStringLiteral("others")) : state;
    QVERIFY(QDir().mkpath(others));
    QCOMPARE(::chmod(native(others).constData(), 0755), 0);
    QCOMPARE(::chown(native(others).constData(), nobodyUser(), static_cast<gid_t>(-1)), 0);
    if (throughLink)
        QVERIFY(QFile::link(others, state));
    // A copy planted there is not offered either.
    {
        QFile planted(QDir(others).filePath(QStringLiteral("recovery-1-1.txt")));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write("planted");
    }

    QVERIFY(fixture.start());
    QTRY_COMPARE(fixture.services.messages.size(), 1);
    const FakeServices::Message shown = fixture.services.messages.first();
    QCOMPARE(shown.title, QStringLiteral("Recover"));
    QCOMPARE(shown.text,
        QStringLiteral("No recovery copy of unsaved text is kept in %1, because it belongs to "
                       "another user (nobody). Text not yet saved will be lost if the editor ends "
                       "without Exit.")
            .arg(state));
    QVERIFY(fixture.program().recovery().path().isEmpty());

    QTest::keyClicks(&fixture.window().Text1(), QStringLiteral("unsaved"));
    QTest::qWait(2 * RecoveryCopy::PauseMs);
    fixture.program().recovery().writeNow();
    QCOMPARE(namesIn(others), QStringList { QStringLiteral("recovery-1-1.txt") });
    QCOMPARE(fixture.services.messages.size(), 1);
    QCOMPARE(fixture.window().Text1().text(), QStringLiteral("unsaved"));
}

// A copy that does not fit on the disk is not kept quietly: the user is told once that the text is
// not being kept, and the copy is written again once there is room.
void RecoveryFolderTest::fullFolderIsReported()
{
    ProgramFixture fixture;
    const QString state = fixture.services.state;
    QVERIFY(QDir().mkpath(state));
    QCOMPARE(::chmod(native(state).constData(), 0700), 0);
    SmallDisk disk(state);
    if (!disk.isMounted())
        QSKIP("Mounting a small disk needs root");
    // Nothing is left of the disk.
    const QString filler = QDir(state).filePath(QStringLiteral("filler"));
    {
        QFile file(filler);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (file.write(block) == block.size() && file.flush()) { }
    }
    QVERIFY(fixture.start());
    const RecoveryCopy& recovery = fixture.program().recovery();
    TextBox& box = fixture.window().Text1();
    QTest::keyClicks(&box, QStringLiteral("unsaved"));
    QTRY_COMPARE_WITH_TIMEOUT(fixture.services.messages.size(), 1, 30000);
    const FakeServices::Message& told = fixture.services.messages.first();
    QCOMPARE(told.title, QStringLiteral("Recover"));
    QVERIFY2(told.text.startsWith(QStringLiteral("The recovery copy of unsaved text could not be "
                                                 "written. The disk is full")),
        qPrintable(told.text));
    QVERIFY(told.text.endsWith(
        QStringLiteral("Text not yet saved will be lost if the editor ends without Exit.")));
    // Told once, however often it fails.
    QTest::keyClicks(&box, QStringLiteral(" more"));
    QTRY_VERIFY_WITH_TIMEOUT(!recovery.isWriting(), 30000);
    QTest::qWait(2 * RecoveryCopy::PauseMs);
    QTRY_VERIFY_WITH_TIMEOUT(!recovery.isWriting(), 30000);
    QCOMPARE(fixture.services.messages.size(), 1);

    QVERIFY(QFile::remove(filler));
    QTest::keyClicks(&box, QStringLiteral("!"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recovery.path()), 30000);
    QCOMPARE(fixture.services.messages.size(), 1);
}

QTEST_MAIN(RecoveryFolderTest)
#include "tst_recoveryfolder.moc"
