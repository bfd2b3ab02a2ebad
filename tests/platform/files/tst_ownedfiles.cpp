// The program's own files (settings, recovery copies) are taken from and written to places only
// the user controls, and names of any bytes survive the way into the program and back out.
#include "platform/files/filenames.h"
#include "platform/files/ownedfiles.h"
#include "platform/files/processidentity.h"
#include "platform/files/safefilewriter.h"

#include "support/systemfaults.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillet;

namespace {

// The names in a folder as the system has them; the toolkit's listing cannot give odd bytes back.
QList<QByteArray> namesIn(const QString& folder)
{
    QList<QByteArray> names;
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return names;
    // readdir yields "." and ".." along with the real entries; they are dropped, so a folder
    // holding one file gives a one-name list whatever order the file system uses.
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(listing);
    return names;
}

// Builds a string one UTF-16 unit at a time, so the test rows can spell unpaired surrogate units
// such as 0xDCE9 as plain numbers.
QString units(std::initializer_list<char16_t> list)
{
    QString text;
    for (const char16_t unit : list)
        text.append(QChar(unit));
    return text;
}

void giveToNobody(const QString& path)
{
    // lchown changes the entry itself even when it is a symbolic link, and a group of -1 leaves
    // the group as it is; a failed QCOMPARE here returns only from this helper.
    QCOMPARE(::lchown(native(path).constData(), nobodyUser(), static_cast<gid_t>(-1)), 0);
}

} // namespace

class OwnedFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void namesOfAnyBytesRoundTrip_data();
    void namesOfAnyBytesRoundTrip();
    void privateFolderIsMadeOrClosedOrRefused();
    void filesOfOthersAreNotReadIn();
    void privateFileIsNeverWrittenThroughALink();
    void ownFileIsNeverWrittenThroughALinkNorOverAnotherUsersFile();
    void endedButUncollectedProcessIsNotRunning();
};

void OwnedFilesTest::namesOfAnyBytesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown"); // empty: the same as the name read as UTF-8
    QTest::newRow("plain") << QByteArray("notes.txt") << QString();
    QTest::newRow("UTF-8 accents and an emoji")
        << QByteArray("caf\xc3\xa9 \xf0\x9f\x98\x80.txt") << QString();
    // 0xE9 alone is not valid UTF-8, so it becomes the unit 0xDC00 plus the byte, 0xDCE9, while
    // the ASCII around it stays as it is.
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9.txt")
                                  << units({ u'c', u'a', u'f', 0xDCE9, u'.', u't', u'x', u't' });
    // 0x80 cannot start a sequence and 0xE2 0x82 lacks its third byte, so each of those bytes is
    // escaped on its own: 0xDC80, then 0xDCE2 and 0xDC82.
    QTest::newRow("stray continuation and a cut sequence")
        << QByteArray("\x80x\xe2\x82") << units({ 0xDC80, u'x', 0xDCE2, 0xDC82 });
    // 0xC0 0xAF is an overlong form of '/' and 0xED 0xA0 0x80 encodes a surrogate; neither is
    // taken as a character, so every byte is escaped and no slash appears.
    QTest::newRow("overlong slash and an encoded surrogate")
        << QByteArray("\xc0\xaf\xed\xa0\x80") << units({ 0xDCC0, 0xDCAF, 0xDCED, 0xDCA0, 0xDC80 });
    QTest::newRow("past U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << units({ 0xDCF4, 0xDC90, 0xDC80, 0xDC80 });
}

void OwnedFilesTest::namesOfAnyBytesRoundTrip()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    const QString decoded = fileNameFromNative(name);
    QCOMPARE(decoded, shown.isEmpty() ? QString::fromUtf8(name) : shown);
    // Both directions are checked: the decoded text must match, and encoding it again must give
    // back exactly the original bytes, escapes included.
    QCOMPARE(nativeFileName(decoded), name);

    // And the file of exactly those bytes is the one read and written.
    QTemporaryDir folder;
    // The file is made from the raw bytes with the system's own calls, so its name does not go
    // through the conversions under test; O_EXCL makes sure it is new.
    const QByteArray path = QFile::encodeName(folder.path()) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "before", 6), 6);
    ::close(fd);
    // The same file named as the program sees it; the reads and the safe write below must all
    // reach the file made from the raw bytes.
    const QString inProgram = folder.path() + u'/' + decoded;
    QCOMPARE(readWholeFile(inProgram).bytes, QByteArray("before"));
    QVERIFY(writeFileSafely(inProgram, "after").ok);
    QCOMPARE(readWholeFile(inProgram).bytes, QByteArray("after"));
    // One name, the original bytes: the write left no temporary file behind and made no second
    // file under a differently encoded name.
    QCOMPARE(namesIn(folder.path()), QList<QByteArray> { name });
}

void OwnedFilesTest::privateFolderIsMadeOrClosedOrRefused()
{
    QTemporaryDir home;
    // With the umask at 0 the modes checked are the ones the code sets; the guard restores it on
    // every way out, a failed check or a skip included.
    const mode_t before = ::umask(0);
    const auto restore = qScopeGuard([before] { ::umask(before); });

    const QString made = home.filePath(QStringLiteral("state/orv-quillet"));
    QVERIFY(makePrivateFolder(made).trusted());
    QCOMPARE(statusOf(made).st_mode & 07777, 0700u);

    const QString open = home.filePath(QStringLiteral("open"));
    QVERIFY(QDir().mkdir(open));
    // A world-writable folder is reported as OthersMayWrite by the check, yet makePrivateFolder
    // closes it to 0700 rather than refusing it.
    QCOMPARE(::chmod(native(open).constData(), 0777), 0);
    QCOMPARE(checkOwnedFolder(open, TrustedOwner::UserOnly).verdict,
        OwnershipCheck::Verdict::OthersMayWrite);
    QVERIFY(makePrivateFolder(open).trusted());
    QCOMPARE(statusOf(open).st_mode & 07777, 0700u);

    if (::geteuid() != 0)
        QSKIP("Only root can make a folder that belongs to another user");
    const QString others = home.filePath(QStringLiteral("others"));
    QVERIFY(QDir().mkdir(others));
    giveToNobody(others);
    const OwnershipCheck refused = makePrivateFolder(others);
    QCOMPARE(refused.verdict, OwnershipCheck::Verdict::OtherOwner);
    QVERIFY2(
        refused.reason.startsWith(u"it belongs to another user ("), qPrintable(refused.reason));
    QCOMPARE(statusOf(others).st_uid, nobodyUser());
    // A link to it is the folder it leads to.
    const QString link = home.filePath(QStringLiteral("link"));
    QCOMPARE(::symlink(native(others).constData(), native(link).constData()), 0);
    QCOMPARE(makePrivateFolder(link).verdict, OwnershipCheck::Verdict::OtherOwner);
    // Root's own folder is trusted where root is, even by another user.
    QVERIFY(checkOwnedFolder(made, TrustedOwner::UserOrRoot).trusted());
}

void OwnedFilesTest::filesOfOthersAreNotReadIn()
{
    QTemporaryDir folder;
    const QString own = folder.filePath(QStringLiteral("own"));
    put(own, "mine\r\n");
    QCOMPARE(readOwnedFile(own, TrustedOwner::UserOrRoot).bytes, QByteArray("mine\r\n"));

    const QString shared = folder.filePath(QStringLiteral("shared"));
    put(shared, "anyone's\r\n", 0666);
    // Mode 0666 lets others write, so the file is refused whatever its owner, and the exact
    // message is checked.
    const ReadResult open = readOwnedFile(shared, TrustedOwner::UserOrRoot);
    QVERIFY(!open.ok);
    QCOMPARE(
        open.error, shared + QStringLiteral(" was not read, because other users may change it."));

    if (::geteuid() != 0)
        QSKIP("Only root can make a file that belongs to another user");
    const QString others = folder.filePath(QStringLiteral("others"));
    put(others, "planted\r\n");
    giveToNobody(others);
    const ReadResult refused = readOwnedFile(others, TrustedOwner::UserOrRoot);
    QVERIFY(!refused.ok);
    QVERIFY2(
        refused.error.contains(u"because it belongs to another user ("), qPrintable(refused.error));
    QVERIFY(refused.bytes.isEmpty());
}

void OwnedFilesTest::privateFileIsNeverWrittenThroughALink()
{
    QTemporaryDir folder;
    const mode_t before = ::umask(0);
    const auto restore = qScopeGuard([before] { ::umask(before); });

    const QString copy = folder.filePath(QStringLiteral("copy.txt"));
    QVERIFY(writeFileSafely(copy, "draft", WriteKind::PrivateFile).ok);
    QCOMPARE(statusOf(copy).st_mode & 07777, 0600u);
    ::chmod(native(copy).constData(), 0644);
    // After the mode is widened to 0644, a second private write brings it back to 0600 instead of
    // keeping the file's mode as an ordinary write does.
    QVERIFY(writeFileSafely(copy, "draft 2", WriteKind::PrivateFile).ok);
    QCOMPARE(statusOf(copy).st_mode & 07777, 0600u);

    // A link under the copy's name is replaced by the copy; what it led to stays as it was.
    const QString victim = folder.filePath(QStringLiteral("victim"));
    put(victim, "precious", 0600);
    QVERIFY(QFile::remove(copy));
    QCOMPARE(::symlink(native(victim).constData(), native(copy).constData()), 0);
    // Unlike an ordinary write, which writes through a link to its target, a private write puts a
    // regular file in the link's place and leaves the victim alone.
    QVERIFY(writeFileSafely(copy, "draft 3", WriteKind::PrivateFile).ok);
    QCOMPARE(contents(victim), QByteArray("precious"));
    QVERIFY(S_ISREG(statusOf(copy).st_mode));
    QCOMPARE(contents(copy), QByteArray("draft 3"));

    if (::geteuid() != 0)
        QSKIP("Only root can make a file that belongs to another user");
    giveToNobody(copy);
    ::chmod(native(copy).constData(), 0666);
    // A file of another user, open to all, is replaced rather than refused: afterwards it belongs
    // to the effective user and has mode 0600.
    QVERIFY(writeFileSafely(copy, "draft 4", WriteKind::PrivateFile).ok);
    QCOMPARE(statusOf(copy).st_uid, ::geteuid());
    QCOMPARE(statusOf(copy).st_mode & 07777, 0600u);
}

void OwnedFilesTest::ownFileIsNeverWrittenThroughALinkNorOverAnotherUsersFile()
{
    QTemporaryDir folder;
    const QString victim = folder.filePath(QStringLiteral("victim"));
    put(victim, "precious", 0600);
    const QString setting = folder.filePath(QStringLiteral("AppFile1.DLL"));
    QCOMPARE(::symlink(native(victim).constData(), native(setting).constData()), 0);
    // An own file written through a link is refused outright, and the link is left where it was.
    const WriteResult linked = writeFileSafely(setting, "12\r\n", WriteKind::OwnFile);
    QVERIFY(!linked.ok);
    QCOMPARE(linked.error,
        setting + QStringLiteral(" is a symbolic link, so nothing was written through it."));
    QCOMPARE(contents(victim), QByteArray("precious"));
    QVERIFY(S_ISLNK(statusOf(setting).st_mode));

    if (::geteuid() != 0)
        QSKIP("Only root can make a file that belongs to another user");
    QVERIFY(QFile::remove(setting));
    put(setting, "Courier New\r\n", 0666);
    giveToNobody(setting);
    // A file of another user is refused too, though its mode 0666 would let anyone write it, and
    // its text stays.
    const WriteResult others = writeFileSafely(setting, "12\r\n", WriteKind::OwnFile);
    QVERIFY(!others.ok);
    QVERIFY2(others.error.contains(u"belongs to another user ("), qPrintable(others.error));
    QCOMPARE(contents(setting), QByteArray("Courier New\r\n"));
}

void OwnedFilesTest::endedButUncollectedProcessIsNotRunning()
{
    int channel[2];
    QCOMPARE(::pipe(channel), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child sends its identity through the pipe and waits in pause until killed; _exit skips
    // the exit handlers that exit would run in the forked copy.
    if (child == 0) {
        const QByteArray identity = thisProcessIdentity().toLatin1();
        (void)!::write(channel[1], identity.constData(), identity.size());
        ::close(channel[1]);
        ::pause();
        ::_exit(0);
    }
    ::close(channel[1]);
    char buffer[64];
    const ssize_t length = ::read(channel[0], buffer, sizeof buffer);
    ::close(channel[0]);
    QVERIFY(length > 0);
    const QString identity = QString::fromLatin1(buffer, length);
    // Kills and collects the child however the test ends; on the child already killed below,
    // waitpid collects the zombie.
    const auto reap = qScopeGuard([child] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });
    QVERIFY(isProcessRunning(identity));

    // Killed and not yet collected: a zombie that still holds its id.
    QCOMPARE(::kill(child, SIGKILL), 0);
    siginfo_t info {};
    // WNOWAIT waits for the child to end but leaves it uncollected, so its /proc entry and id
    // remain and isProcessRunning must see past them.
    QCOMPARE(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    QVERIFY(QFile::exists(QStringLiteral("/proc/%1").arg(child)));
    QVERIFY(!isProcessRunning(identity));
}

QTEST_GUILESS_MAIN(OwnedFilesTest)
#include "tst_ownedfiles.moc"
