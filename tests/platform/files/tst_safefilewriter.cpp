/*
 * Checks writeFileSafely and writeFileStreamed against real files. Each test gets a fresh
 * temporary folder from init, lays out files, links, modes or mounts in it, and writes. It then
 * checks the text, mode, owner and inode of the result, and the names left in the folder. A
 * replace keeps the file's mode and owner, a symbolic link stays a link while its target is
 * written, and a hard-linked or bind-mounted file is rewritten in place. A refused or failed
 * write, a full disk or a producer that stops must leave the old text and no extra names behind.
 * Cases that need root skip themselves otherwise.
 */
#include "platform/files/safefilewriter.h"

#include "support/systemfaults.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillet;

// QtTest runs init before each test function and each data row, so no test sees another's files.
class TestSafeFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void newFileGetsTheDefaultMode();
    void replacingKeepsTheFileMode();
    void symbolicLinkStaysALinkAndItsTargetIsWritten_data();
    void symbolicLinkStaysALinkAndItsTargetIsWritten();
    void hardLinksKeepSharingTheText();
    void anotherUsersFileKeepsItsOwner();
    void filesItDidNotMakeStay();
    void refusedWriteLeavesTheFileIntact_data();
    void refusedWriteLeavesTheFileIntact();
    void unusablePathIsReported_data();
    void unusablePathIsReported();
    void fullDiskLeavesTheFileIntact_data();
    void fullDiskLeavesTheFileIntact();
    void streamedContentMayReadTheFileItReplaces_data();
    void streamedContentMayReadTheFileItReplaces();
    void streamThatStopsLeavesTheFileIntact_data();
    void streamThatStopsLeavesTheFileIntact();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Held by pointer so init can put a new folder in its place; the QTemporaryDir removes its
    // folder when it is replaced.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

const QByteArray oldText = "old text\r\n";
// Longer than oldText, so writing oldText over it shows whether the file is cut to the new length.
const QByteArray newText = "new text, a little longer than the old one\r\n";

// Every name in the folder, hidden ones included: a temporary file left behind shows up here.
QStringList namesIn(const QString& folder)
{
    // Sorted by name, so a result compares equal to a list in the same order.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

void TestSafeFileWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Lets an ordinary user reach the folders below when the suite runs as root.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
}

void TestSafeFileWriter::newFileGetsTheDefaultMode()
{
    // umask returns the old mask only when a new one is set, so it is set and at once put back;
    // with 022 the expected mode is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);

    const WriteResult result = writeFileSafely(path("new.txt"), newText);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.error.isEmpty());
    QCOMPARE(contents(path("new.txt")), newText);
    QCOMPARE(statusOf(path("new.txt")).st_mode & 07777, 0666 & ~mask);
    // Only the new file: no temporary name is left in the folder.
    QCOMPARE(namesIn(m_dir->path()), QStringList { "new.txt" });
}

void TestSafeFileWriter::replacingKeepsTheFileMode()
{
    put(path("doc.txt"), newText, 0640);

    const WriteResult result = writeFileSafely(path("doc.txt"), oldText);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(contents(path("doc.txt")), oldText);
    QCOMPARE(statusOf(path("doc.txt")).st_mode & 07777, 0640u);
    QCOMPARE(namesIn(m_dir->path()), QStringList { "doc.txt" });

    // Empty content is written, not refused: the file is cut to nothing.
    QVERIFY(writeFileSafely(path("doc.txt"), QByteArray()).ok);
    QCOMPARE(contents(path("doc.txt")), QByteArray());
}

void TestSafeFileWriter::symbolicLinkStaysALinkAndItsTargetIsWritten_data()
{
    QTest::addColumn<QStringList>("links"); // each "name -> destination", the first one written
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("targetExists");

    QTest::addRow("relative link into a subfolder")
        << QStringList { "link.txt -> sub/target.txt" } << "sub/target.txt" << true;
    QTest::addRow("chain of relative links")
        << QStringList { "first -> sub/second", "sub/second -> ../sub/target.txt" }
        << "sub/target.txt" << true;
    // The link leads nowhere; the write makes the target at the place the link names.
    QTest::addRow("dangling link creates its target")
        << QStringList { "link.txt -> sub/target.txt" } << "sub/target.txt" << false;
}

void TestSafeFileWriter::symbolicLinkStaysALinkAndItsTargetIsWritten()
{
    QFETCH(QStringList, links);
    QFETCH(QString, target);
    QFETCH(bool, targetExists);

    QVERIFY(QDir(m_dir->path()).mkpath("sub"));
    if (targetExists)
        put(path(target), oldText, 0600);
    // symlink takes the destination first; destinations are relative and resolve from the link's
    // own folder, so sub/second -> ../sub/target.txt reaches sub/target.txt.
    for (const QString& link : links) {
        const QStringList parts = link.split(" -> ");
        QCOMPARE(::symlink(QFile::encodeName(parts[1]).constData(),
                     QFile::encodeName(path(parts[0])).constData()),
            0);
    }
    const QString written = path(links.first().section(" -> ", 0, 0));

    const WriteResult result = writeFileSafely(written, newText);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(contents(path(target)), newText);
    QVERIFY(S_ISREG(statusOf(path(target)).st_mode));
    if (targetExists)
        QCOMPARE(statusOf(path(target)).st_mode & 07777, 0600u);
    // Each link still leads where it did, so the writer wrote through the links rather than
    // replacing them; first -> sub/second is compared as the temporary folder's sub/second.
    for (const QString& link : links) {
        const QStringList parts = link.split(" -> ");
        QCOMPARE(QFileInfo(path(parts[0])).symLinkTarget(),
            QFileInfo(QFileInfo(path(parts[0])).path() + '/' + parts[1]).absoluteFilePath());
    }
    // Only links and target in sub: one name for a single link, two for the chain (second and
    // target.txt), so no temporary file is left there.
    QCOMPARE(namesIn(path("sub")).size(), links.size());
}

void TestSafeFileWriter::hardLinksKeepSharingTheText()
{
    put(path("one.txt"), oldText, 0640);
    QCOMPARE(::link(QFile::encodeName(path("one.txt")).constData(),
                 QFile::encodeName(path("two.txt")).constData()),
        0);
    const ino_t inode = statusOf(path("one.txt")).st_ino;

    const WriteResult result = writeFileSafely(path("one.txt"), newText);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(contents(path("two.txt")), newText);
    // The same inode with two links: the file was rewritten in place, since a rename would have
    // put a new inode under one.txt and left two.txt with the old text.
    QCOMPARE(statusOf(path("one.txt")).st_ino, inode);
    QCOMPARE(statusOf(path("one.txt")).st_nlink, nlink_t(2));
    QCOMPARE(statusOf(path("one.txt")).st_mode & 07777, 0640u);
    QCOMPARE(namesIn(m_dir->path()), (QStringList { "one.txt", "two.txt" }));

    QVERIFY(writeFileSafely(path("two.txt"), oldText).ok);
    QCOMPARE(contents(path("one.txt")), oldText);
}

// Files beside the document whose names look like a save's temporary files belong to someone
// else as far as the writer can tell, whether or not a program holds them open.
void TestSafeFileWriter::filesItDidNotMakeStay()
{
    put(path("doc.txt"), oldText);
    const QStringList others { ".doc.txt.1ub0ion39lp1i.tmp", ".doc.txt.0.tmp",
        ".doc.txt.3k2j1h.old", ".doc.txt.backup.tmp", ".doc.txt.other.tmp.txt", "doc.txt.4f.tmp" };
    for (const QString& name : others)
        put(path(name), "left behind");

    // Two saves in a row; after both, every look-alike name must remain with its text.
    for (const QByteArray& text : { newText, oldText }) {
        const WriteResult result = writeFileSafely(path("doc.txt"), text);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(contents(path("doc.txt")), text);
    }
    QStringList expected = others;
    expected.append(QStringLiteral("doc.txt"));
    expected.sort();
    QCOMPARE(namesIn(m_dir->path()), expected);
    for (const QString& name : others)
        QCOMPARE(contents(path(name)), QByteArray("left behind"));
}

void TestSafeFileWriter::anotherUsersFileKeepsItsOwner()
{
    if (::geteuid() != 0)
        QSKIP("Only root can give a file to another user to test that its owner is kept");
    put(path("theirs.txt"), oldText);
    const uid_t owner = nobodyUser();
    QCOMPARE(::chown(QFile::encodeName(path("theirs.txt")).constData(), owner, owner), 0);

    const WriteResult result = writeFileSafely(path("theirs.txt"), newText);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(contents(path("theirs.txt")), newText);
    QCOMPARE(statusOf(path("theirs.txt")).st_uid, owner);
    // Owner and group both stay those of the other user, though the write ran as root.
    QCOMPARE(statusOf(path("theirs.txt")).st_gid, gid_t(owner));
}

void TestSafeFileWriter::refusedWriteLeavesTheFileIntact_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("fileOfAnotherUser");
    QTest::addColumn<QString>("message"); // {folder} and {file} stand for the paths

    // The file itself is writable, yet the message names the folder, where the writer cannot work.
    QTest::addRow("folder without write permission")
        << 0555 << 0666 << false << "Permission denied: cannot write in the folder {folder}.";
    // The folder would allow a new file, yet a read-only file is refused and named in the message.
    QTest::addRow("read-only file in a writable folder")
        << 0777 << 0444 << false << "Permission denied: cannot write {file}.";
}

void TestSafeFileWriter::refusedWriteLeavesTheFileIntact()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(bool, fileOfAnotherUser);
    QFETCH(QString, message);

    if (fileOfAnotherUser && ::geteuid() != 0)
        QSKIP("Only root can create a file owned by another user");
    const QString folder = path("locked");
    const QString file = path("locked/doc.txt");
    QVERIFY(QDir(m_dir->path()).mkdir("locked"));
    put(file, oldText, static_cast<mode_t>(fileMode));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), static_cast<mode_t>(folderMode)), 0);
    // Restores the folder's mode so the file in it can be removed with the temporary folder.
    const auto unlock = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });

    WriteResult result { false, {} };
    {
        // The write runs in the block where user lives; if user is not ordinary, root would pass
        // over the permission bits and nothing would be refused, so the test is skipped.
        const OrdinaryUser user;
        if (!user.isOrdinary())
            QSKIP("Running as root and cannot switch to an ordinary user, so permissions would not "
                  "apply");
        result = writeFileSafely(file, newText);
    }
    QVERIFY(!result.ok);
    QVERIFY2(result.error.startsWith(
                 QString(message).replace("{folder}", folder).replace("{file}", file)),
        qPrintable(result.error));
    QCOMPARE(contents(file), oldText);
    QCOMPARE(namesIn(folder), QStringList { "doc.txt" });
}

void TestSafeFileWriter::unusablePathIsReported_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // {path} the path written, {missing} the missing folder

    QTest::addRow("folder") << "folder"
                            << "{path} is a folder, not a file.";
    // Only the end of the message is checked for a path ending in a slash and for the link.
    QTest::addRow("folder with a final slash") << "folder/"
                                               << "is a folder, not a file.";
    QTest::addRow("link to a folder") << "folder-link"
                                      << "is a folder, not a file.";
    QTest::addRow("missing folder") << "missing/doc.txt"
                                    << "The folder {missing} does not exist.";
    // plain.txt is a file, so the path under it is reported as not existing.
    QTest::addRow("file used as a folder") << "plain.txt/doc.txt"
                                           << "does not exist.";
    QTest::addRow("link loop") << "loop"
                               << "{path} is a symbolic link that leads round in a circle.";
    QTest::addRow("no name") << ""
                             << "No file name was given.";
}

void TestSafeFileWriter::unusablePathIsReported()
{
    QFETCH(QString, name);
    QFETCH(QString, message);

    QVERIFY(QDir(m_dir->path()).mkdir("folder"));
    put(path("plain.txt"), oldText);
    QCOMPARE(::symlink("folder", QFile::encodeName(path("folder-link")).constData()), 0);
    QCOMPARE(::symlink("loop", QFile::encodeName(path("loop")).constData()), 0);
    const QStringList before = namesIn(m_dir->path());

    // An empty name must give the writer an empty path, not one built from the temporary folder.
    const QString target = name.isEmpty() ? QString() : path(name);
    const WriteResult result = writeFileSafely(target, newText);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(
                 QString(message).replace("{path}", target).replace("{missing}", path("missing"))),
        qPrintable(result.error));
    // A refused path makes nothing anywhere: no names appear beside it or in folder, and plain.txt
    // keeps its text.
    QCOMPARE(namesIn(m_dir->path()), before);
    QVERIFY(namesIn(path("folder")).isEmpty());
    QCOMPARE(contents(path("plain.txt")), oldText);
}

void TestSafeFileWriter::fullDiskLeavesTheFileIntact_data()
{
    QTest::addColumn<bool>("hardLinked");

    QTest::addRow("ordinary file") << false;
    QTest::addRow("hard-linked file, rewritten in place") << true;
}

void TestSafeFileWriter::fullDiskLeavesTheFileIntact()
{
    QFETCH(bool, hardLinked);

    if (::geteuid() != 0)
        QSKIP("A full disk is made by mounting a 64 KiB tmpfs, which needs root");
    const QString folder = path("small");
    QVERIFY(QDir(m_dir->path()).mkdir("small"));
    const SmallDisk disk(folder);
    if (!disk.isMounted())
        QSKIP("Could not mount a 64 KiB tmpfs to fill, so a full disk cannot be tested here");

    const QString file = folder + "/doc.txt";
    // About a kilobyte, which fits the 64 KiB disk; the 256 KiB written below cannot.
    const QByteArray before = QByteArray(1000, 'a') + oldText;
    put(file, before);
    if (hardLinked)
        QCOMPARE(::link(QFile::encodeName(file).constData(),
                     QFile::encodeName(folder + "/other.txt").constData()),
            0);
    const QStringList names = namesIn(folder);

    const WriteResult result = writeFileSafely(file, QByteArray(256 * 1024, 'b'));
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("The disk is full: %1 could not be written.").arg(file));
    // Old text and the same names remain, in the hard-linked row too, where the file is rewritten
    // in place and not renamed.
    QCOMPARE(contents(file), before);
    QCOMPARE(namesIn(folder), names);

    // Space freed by the failed attempt is usable again.
    QVERIFY(writeFileSafely(file, newText).ok);
    QCOMPARE(contents(file), newText);
}

namespace {

// Content that a file being replaced is the source of, as a text held as a mapping of its file
// is: each of the `size` bytes of the file as it was, twice, read block by block as the writing
// goes on.
StreamedContent doubledContentOf(int source, off_t size)
{
    return { [source, size](ContentSink& sink) {
                // Reads at most 64 KiB at a time; pread takes the offset itself, so the
                // descriptor's position is neither used nor moved.
                char block[65536];
                for (off_t offset = 0; offset < size;) {
                    const ssize_t count = ::pread(
                        source, block, std::min<off_t>(sizeof block, size - offset), offset);
                    // A read of 0 means the file ended before size, and the producer stops with
                    // success; an error stops it with failure.
                    if (count <= 0)
                        return count == 0;
                    QByteArray doubled;
                    doubled.reserve(count * 2);
                    for (ssize_t i = 0; i < count; ++i)
                        doubled.append(block[i]).append(block[i]);
                    // Each block is handed on doubled as soon as it is read, so reading goes on
                    // while writing does.
                    if (!sink.write(doubled))
                        return false;
                    offset += count;
                }
                return true;
            },
        -1, true };
}

} // namespace

void TestSafeFileWriter::streamedContentMayReadTheFileItReplaces_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("replaced by a rename") << "plain";
    QTest::newRow("a hard link, rewritten in place") << "hard link";
    QTest::newRow("a file bind-mounted onto it, rewritten in place") << "bind mount";
}

// A file rewritten in place must not be read while it is overwritten: the content is produced
// whole beside it first. Larger than the blocks the writer gathers, so that writing directly
// would overwrite bytes not read yet.
void TestSafeFileWriter::streamedContentMayReadTheFileItReplaces()
{
    QFETCH(QString, kind);
    const bool hardLink = kind == u"hard link";
    QByteArray old(3 * 1024 * 1024, Qt::Uninitialized);
    // The letters depend on the position and shift every 4096 bytes, so a block read from the
    // wrong place shows: i = 0 gives 'a', i = 1 gives 'h'.
    for (qsizetype i = 0; i < old.size(); ++i)
        old[i] = char('a' + (i * 7 + i / 4096) % 26);
    put(path("doc.txt"), old);
    if (hardLink)
        QCOMPARE(
            ::link(native(path("doc.txt")).constData(), native(path("link.txt")).constData()), 0);
    bool mounted = false;
    // Undoes the bind mount however the test ends; MNT_DETACH takes it away even while something
    // still uses it.
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            ::umount2(native(path("doc.txt")).constData(), MNT_DETACH);
    });
    if (kind == u"bind mount") {
        if (::geteuid() != 0)
            QSKIP("Only root can bind-mount a file");
        put(path("source.txt"), old);
        // source.txt now shows under doc.txt; a mount point cannot be replaced by a rename, so the
        // writer must write it in place and the text lands in source.txt.
        mounted = ::mount(native(path("source.txt")).constData(),
                      native(path("doc.txt")).constData(), nullptr, MS_BIND, nullptr)
            == 0;
        if (!mounted)
            QSKIP("Could not bind-mount a file here");
    }
    const int source = ::open(native(path("doc.txt")).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(source >= 0);
    const auto closeSource = qScopeGuard([source] { ::close(source); });

    const WriteResult result
        = writeFileStreamed(path("doc.txt"), doubledContentOf(source, old.size()));
    QVERIFY2(result.ok, qPrintable(result.error));
    QByteArray doubled;
    for (const char byte : std::as_const(old))
        doubled.append(byte).append(byte);
    // All 6 MiB must be each old byte twice, so no byte was read after being overwritten.
    QVERIFY(contents(path("doc.txt")) == doubled);
    if (hardLink)
        QVERIFY(contents(path("link.txt")) == doubled);
    if (mounted)
        QVERIFY(contents(path("source.txt")) == doubled);
    // Plain: doc.txt alone; hard link: doc.txt and link.txt; bind mount: doc.txt and source.txt; a
    // leftover temporary would add one.
    QCOMPARE(namesIn(m_dir->path()).size(), kind == u"plain" ? 1 : 2);
}

void TestSafeFileWriter::streamThatStopsLeavesTheFileIntact_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<bool>("readsFileOnDemand");
    QTest::newRow("replaced by a rename") << false << false;
    QTest::newRow("a hard link, written directly") << true << false;
    QTest::newRow("a hard link, produced beside it first") << true << true;
}

// A producer that stops part way for its own reason (its source changed, say) after more than
// the writer gathers has gone to the file: the old content stays and the reason is the message.
void TestSafeFileWriter::streamThatStopsLeavesTheFileIntact()
{
    QFETCH(bool, hardLink);
    QFETCH(bool, readsFileOnDemand);
    put(path("doc.txt"), oldText);
    if (hardLink)
        QCOMPARE(
            ::link(native(path("doc.txt")).constData(), native(path("link.txt")).constData()), 0);
    const QString reason = QStringLiteral("The source changed, so nothing was saved.");
    const StreamedContent content { [&reason](ContentSink& sink) {
                                       // 3 MiB goes to the sink first, then fail gives the reason;
                                       // fail is reached only if the write succeeded.
                                       return sink.write(QByteArray(3 * 1024 * 1024, 'n'))
                                           && sink.fail(reason);
                                   },
        -1, readsFileOnDemand };

    const WriteResult result = writeFileStreamed(path("doc.txt"), content);
    QVERIFY(!result.ok);
    // The message is the producer's reason exactly, and the old text stays in every row, the one
    // where a hard link is written directly included.
    QCOMPARE(result.error, reason);
    QCOMPARE(contents(path("doc.txt")), oldText);
    QCOMPARE(namesIn(m_dir->path()).size(), hardLink ? 2 : 1);
}

QTEST_GUILESS_MAIN(TestSafeFileWriter)
#include "tst_safefilewriter.moc"
