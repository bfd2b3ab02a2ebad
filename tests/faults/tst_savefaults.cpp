// Save and Save As when the system refuses the write: the file on disk stays as it was, the user
// is told why, the document stays changed, and saving somewhere else still works.
#include "documentsnapshot.h"
#include "support/programfixture.h"
#include "support/systemfaults.h"
#include "support/testfiles.h"

#include "mainwindow/quillet.h"
#include "platform/desktop/qtprinter.h"
#include "platform/textview/textbox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace quillet;

namespace {

// The file each refused save must leave untouched: 1000 'o' bytes, then a CRLF, "old last line"
// and a CRLF, 1017 bytes in all, compared byte for byte after the save fails.
const QByteArray OldFile = QByteArray(1000, 'o') + "\r\nold last line\r\n";
// Saving appends a final CRLF, so every check of the written file expects this text plus "\r\n",
// encoded as UTF-8.
const QString Edited = QStringLiteral("the edited text\r\nof two lines");

// An access list in the form the kernel stores it: the owner, group and others from the mode,
// plus one entry that lets the given user read and write, and the mask that entry needs.
QByteArray accessListLettingWrite(uid_t user)
{
    // Each entry is 8 bytes: a 2-byte tag, 2-byte permissions and a 4-byte id, copied straight
    // from memory and so in the host's byte order.
    const auto entry = [](quint16 tag, quint16 permissions, quint32 id) {
        QByteArray bytes;
        bytes.append(reinterpret_cast<const char*>(&tag), 2);
        bytes.append(reinterpret_cast<const char*>(&permissions), 2);
        bytes.append(reinterpret_cast<const char*>(&id), 4);
        return bytes;
    };
    const quint32 version = 2;
    // The id written into every entry except the one that names the user.
    const quint32 none = 0xFFFFFFFF;
    // A 4-byte version, then five 8-byte entries: 44 bytes, compared byte for byte with what the
    // file system returns after the save.
    return QByteArray(reinterpret_cast<const char*>(&version), 4) + entry(0x01, 6, none)
        + entry(0x02, 6, user) + entry(0x04, 4, none) + entry(0x10, 6, none) + entry(0x20, 4, none);
}

// Reads one extended attribute so a test can compare it before and after a save.
QByteArray attribute(const QString& path, const char* name)
{
    char value[1024];
    // getxattr returns -1 when the attribute is absent or larger than the 1024-byte buffer;
    // otherwise it returns the value's length.
    const ssize_t size = ::getxattr(native(path).constData(), name, value, sizeof value);
    // A readable marker rather than an empty array, so a failed comparison shows that the
    // attribute was lost, not that it was empty.
    return size < 0 ? QByteArray("(none)") : QByteArray(value, size);
}

// Every name in the folder, hidden ones included, so a temporary file left behind shows.
QStringList namesIn(const QString& folder)
{
    // Sorted by name, so a test can compare the result with a list it sorts itself.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Opens a file through the menu, the way the user would: the queued path is the answer the fake
// file dialog gives to Open.
void open(ProgramFixture& fixture, const QString& path)
{
    fixture.services.fileAnswers.enqueue(path);
    trigger(fixture.window().menus().Open1);
    // value(0) yields an empty message when there is none, so the failure text can be built in
    // either case.
    QVERIFY2(
        fixture.services.messages.isEmpty(), qPrintable(fixture.services.messages.value(0).text));
    // Also shows that the program took the path as the document's name, which the Save rows rely
    // on.
    QCOMPARE(fixture.window().state().FileName, path);
}

// Acts as `user` with `group` as its group and `memberOf` as its only other group, for as long as
// this lives; does nothing when not root.
class ActingAs
{
public:
    ActingAs(uid_t user, gid_t group, gid_t memberOf)
    {
        // Without root nothing changes: m_savedCount stays -1 and m_active false, so the
        // destructor does nothing and isActive() lets the caller skip.
        if (::geteuid() != 0)
            return;
        // Saves up to 256 supplementary groups; more than that makes getgroups return -1, and then
        // nothing is changed and nothing is restored.
        m_savedCount = ::getgroups(int(std::size(m_saved)), m_saved);
        // Groups and the effective group must be set while the effective user is still root,
        // because after seteuid to an ordinary user those calls are refused. The && stops at the
        // first failure.
        m_active = m_savedCount >= 0 && ::setgroups(1, &memberOf) == 0 && ::setegid(group) == 0
            && ::seteuid(user) == 0;
    }
    ~ActingAs()
    {
        // Runs whenever the groups were saved, even if one of the later switches failed, so a
        // partial switch is still undone.
        if (m_savedCount < 0)
            return;
        // Reverse order: root must be the effective user again before the group and the group list
        // can be set back.
        if (::seteuid(0) != 0 || ::setegid(0) != 0
            || ::setgroups(static_cast<size_t>(m_savedCount), m_saved) != 0) {
            std::fputs("Could not return to root after acting as another user\n", stderr);
            // Carrying on as the other user would run every later test with the wrong rights, so
            // the process is stopped instead.
            std::abort();
        }
    }
    // Not copyable: two copies would each restore root, and the first to be destroyed would end
    // the acting for both.
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

    bool isActive() const { return m_active; }

private:
    // Room for the groups saved by the constructor; only the first m_savedCount of them are
    // restored.
    gid_t m_saved[256] {};
    // -1 means nothing was saved, so there is nothing to restore.
    int m_savedCount = -1;
    bool m_active = false;
};

// Looks a group up by name; on a system without that name the fallback id given by the caller is
// used.
gid_t groupNamed(const char* name, gid_t fallback)
{
    const group* entry = ::getgrnam(name);
    return entry ? entry->gr_gid : fallback;
}

// Sets or clears the file's immutable or append-only attribute; false where the file system has
// none.
bool setMarking(const QString& path, int flag, bool on)
{
    // Read-only is enough for the flag calls, and works for a folder as well as a file.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    // Reads the current flags first, so only the one bit named by flag changes and any other flags
    // the file carries stay as they are.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // For example, flags 0 with FS_APPEND_FL turned on become FS_APPEND_FL, and turning it off
    // again gives 0.
    flags = on ? flags | flag : flags & ~flag;
    // Not attempted when reading failed, so flags read as 0 are never written back over the real
    // ones.
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    // False when either call was refused; the callers skip the test then.
    return done;
}

// The refused save's message box: the "Error" title, only an OK button, and the reason.
void checkErrorShown(const FakeServices& services, const QString& reason)
{
    // Exactly one message: the refusal is reported once and nothing else is shown.
    QCOMPARE(services.messages.size(), 1);
    const FakeServices::Message& shown = services.messages.first();
    QCOMPARE(shown.title, QStringLiteral("Error"));
    QCOMPARE(shown.buttons, int(MessageButtons::Ok));
    // Only contains: callers that need the whole text to be the reason also check how it ends.
    QVERIFY2(shown.text.contains(reason), qPrintable(shown.text));
}

// After a refused save the text is still in the program and can go somewhere with room.
void checkSaveElsewhereWorks(ProgramFixture& fixture)
{
    Quillet& window = fixture.window();
    // Taken before the rescue save, so the check below proves the edited text reached the new
    // file.
    const QString text = window.Text1().text();
    const QString rescue = QDir(fixture.folder()).filePath(QStringLiteral("rescue.txt"));
    // Cleared so the count below counts only what this rescue save shows.
    fixture.services.messages.clear();
    fixture.services.fileAnswers.enqueue(rescue);
    // The rescue file lies in the fixture's own folder, outside the full disk, the removed folder
    // or the read-only folder the test made.
    trigger(window.menus().Save_As);
    QCOMPARE(fixture.services.messages.size(), 0);
    QCOMPARE(contents(rescue), (text + QStringLiteral("\r\n")).toUtf8());
    QVERIFY(!window.state().Dirty);
    QCOMPARE(window.state().FileName, rescue);
    // The title shows the program's name followed by the new path.
    QCOMPARE(window.windowTitle(), QStringLiteral("Orv Quillet - ") + rescue);
}

} // namespace

// Each slot whose name ends in _data fills a table, and QTest runs the slot of the same name once
// for each of its rows.
class SaveFaultsTest : public QObject
{
    Q_OBJECT
private slots:
    void fullDisk_data();
    void fullDisk();
    void refusedSave_data();
    void refusedSave();
    void savedFileKeepsWhatItIs_data();
    void savedFileKeepsWhatItIs();
    void folderThatTakesNoFilesIsNamedAsTheCause();
    void savesTheUserMayMakeAreMadeInPlace_data();
    void savesTheUserMayMakeAreMadeInPlace();
    void linkPlantedInASharedFolderIsNotFollowed_data();
    void linkPlantedInASharedFolderIsNotFollowed();
    void markedFileIsNamedAsTheCause_data();
    void markedFileIsNamedAsTheCause();
    void windows1252DocumentCanBeSavedAsUtf8_data();
    void windows1252DocumentCanBeSavedAsUtf8();
    void pdfOntoAFullDiskIsReportedAndLeavesNoPart();
};

void SaveFaultsTest::fullDisk_data()
{
    QTest::addColumn<QString>("command");
    // A bare name; the test joins it to the full folder's path.
    QTest::addColumn<QString>("target"); // in the full folder

    // Only this row opens doc.txt first; the Save As rows save an untitled document over it or
    // beside it.
    QTest::newRow("Save over the opened file") << "Save"
                                               << "doc.txt";
    QTest::newRow("Save As over another file") << "Save As"
                                               << "doc.txt";
    QTest::newRow("Save As to a new name") << "Save As"
                                           << "new.txt";
}

void SaveFaultsTest::fullDisk()
{
    QFETCH(QString, command);
    QFETCH(QString, target);
    if (::geteuid() != 0)
        QSKIP("A full disk is made by mounting a 64 KiB tmpfs, which needs root");

    // The fixture's own folder stays on the normal disk; only the "small" folder inside it is the
    // full disk.
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString folder = QDir(fixture.folder()).filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkdir(folder));
    const SmallDisk disk(folder);
    if (!disk.isMounted())
        QSKIP("Could not mount a 64 KiB tmpfs to fill, so a full disk cannot be made here");
    const QString file = folder + QStringLiteral("/doc.txt");
    // Written before the save, so part of the small disk is already taken by the old file.
    put(file, OldFile);
    // Recorded before the save, so a temporary or partial file left behind would show up as a new
    // name.
    const QStringList names = namesIn(folder);

    // Save needs an opened file to write over; Save As gets its target from the dialog answer
    // queued below.
    if (command == u"Save")
        open(fixture, file);
    // Four times the size of the disk.
    window.Text1().setText(QString(256 * 1024, u'n'));
    // 256 * 1024 one-byte characters are 262144 bytes of UTF-8, four times the 64 KiB disk, so the
    // write cannot fit.
    QVERIFY(window.state().Dirty);
    // A snapshot of the window's document state, compared after the failure to show that the
    // refused save changed nothing.
    const DocumentSnapshot before = DocumentSnapshot::of(window);

    if (command == u"Save") {
        trigger(window.menus().Save);
    } else {
        fixture.services.fileAnswers.enqueue(folder + u'/' + target);
        trigger(window.menus().Save_As);
    }

    // The message names the path that was asked for, which for the new-name row is a file that
    // does not exist.
    checkErrorShown(fixture.services,
        QStringLiteral("The disk is full: %1 could not be written.").arg(folder + u'/' + target));
    // Even for the new-name row, doc.txt must still hold the old bytes.
    QCOMPARE(contents(file), OldFile);
    QCOMPARE(namesIn(folder), names);
    QCOMPARE(DocumentSnapshot::of(window), before);
    checkSaveElsewhereWorks(fixture);
}

void SaveFaultsTest::refusedSave_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("asOrdinaryUser");
    QTest::addColumn<QString>("command");
    // The placeholders are filled in after the fault is made, when the real paths are known.
    QTest::addColumn<QString>("reason"); // {folder} and {file} stand for the paths

    // Where the user may not write, the message names the way out.
    const QString wayOut = QStringLiteral(" You can use Save As to save the text somewhere else.");
    const QString noWrite
        = QStringLiteral("Permission denied: cannot write in the folder {folder}.") + wayOut;
    const QString readOnly = QStringLiteral("Permission denied: cannot write {file}.") + wayOut;
    // asOrdinaryUser is true only for permission rows: root may write regardless of mode bits, so
    // these faults would not refuse a save made as root.
    QTest::newRow("Save into a folder without write permission")
        << "folder read-only" << true << "Save" << noWrite;
    QTest::newRow("Save As into a folder without write permission")
        << "folder read-only" << true << "Save As" << noWrite;
    QTest::newRow("Save over a read-only file") << "file read-only" << true << "Save" << readOnly;
    QTest::newRow("Save As over a read-only file")
        << "file read-only" << true << "Save As" << readOnly;
    // Missing folders and folders in the way refuse the save for root as well, so these rows run
    // as whoever runs the suite.
    QTest::newRow("Save after the file's folder vanished") << "folder removed" << false << "Save"
                                                           << "The folder {folder} does not exist.";
    QTest::newRow("Save As into a folder that vanished") << "folder removed" << false << "Save As"
                                                         << "The folder {folder} does not exist.";
    QTest::newRow("Save after the file was replaced by a folder")
        << "file replaced by a folder" << false << "Save"
        << "{file} is a folder, not a file.";
    QTest::newRow("Save As onto a folder") << "file replaced by a folder" << false << "Save As"
                                           << "{file} is a folder, not a file.";
}

void SaveFaultsTest::refusedSave()
{
    QFETCH(QString, fault);
    QFETCH(bool, asOrdinaryUser);
    QFETCH(QString, command);
    QFETCH(QString, reason);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    // Lets an ordinary user reach the folders below when the suite runs as root.
    QCOMPARE(::chmod(native(fixture.folder()).constData(), 0755), 0);
    const QString folder = QDir(fixture.folder()).filePath(QStringLiteral("docs"));
    const QString file = folder + QStringLiteral("/doc.txt");
    QVERIFY(QDir().mkdir(folder));
    // Folder 0777 and file 0666 let the ordinary user write everything before the fault, so the
    // fault alone is why the save is refused.
    QCOMPARE(::chmod(native(folder).constData(), 0777), 0);
    put(file, OldFile, 0666);
    // Restores a mode the fixture can clean up; its result is ignored, which covers the rows where
    // the folder is gone.
    const auto unlock = qScopeGuard([&] { ::chmod(native(folder).constData(), 0755); });

    // The file is opened before the fault is made, so for Save the file on disk changes behind the
    // program's back.
    if (command == u"Save")
        open(fixture, file);
    window.Text1().setText(Edited);
    QVERIFY(window.state().Dirty);
    const DocumentSnapshot before = DocumentSnapshot::of(window);

    // Each fault is made after the edit and before the save, exactly as the row names it.
    if (fault == u"folder read-only") {
        QCOMPARE(::chmod(native(folder).constData(), 0555), 0);
    } else if (fault == u"file read-only") {
        QCOMPARE(::chmod(native(file).constData(), 0444), 0);
    } else if (fault == u"folder removed") {
        QVERIFY(QDir(folder).removeRecursively());
    } else if (fault == u"file replaced by a folder") {
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
    } else {
        // Any other fault name is a typo in the data table and fails the row.
        QFAIL(qPrintable(fault));
    }
    // Taken after the fault, because the checks compare with the state the fault left, not the
    // state before it.
    const bool folderExists = QFileInfo(folder).isDir();
    const QStringList names = folderExists ? namesIn(folder) : QStringList();
    // Empty when there is no regular file, as in the removed-folder and folder-in-the-way rows;
    // the content check is then skipped.
    const QByteArray fileBefore = QFileInfo(file).isFile() ? contents(file) : QByteArray();

    {
        // Only the triggered save runs as the ordinary user; leaving the scope switches back
        // before the checks.
        const OrdinaryUser user;
        if (asOrdinaryUser && !user.isOrdinary())
            QSKIP("Running as root and cannot switch to an ordinary user, so permissions would "
                  "not apply");
        // Save writes to the opened file; Save As gets the same path from the dialog, so both
        // commands meet the same fault.
        if (command == u"Save") {
            trigger(window.menus().Save);
        } else {
            fixture.services.fileAnswers.enqueue(file);
            trigger(window.menus().Save_As);
        }
    }

    checkErrorShown(
        fixture.services, QString(reason).replace("{folder}", folder).replace("{file}", file));
    // The message is the reason, whole, and nothing after it.
    const QString shown = fixture.services.messages.first().text;
    // Together with the contains check in checkErrorShown, this makes the reason the end of the
    // message.
    QVERIFY2(shown.endsWith(QString(reason).replace("{folder}", folder).replace("{file}", file)),
        qPrintable(shown));
    QCOMPARE(DocumentSnapshot::of(window), before);
    // The save neither made the folder again nor removed it.
    QCOMPARE(QFileInfo(folder).isDir(), folderExists);
    if (folderExists)
        QCOMPARE(namesIn(folder), names);
    if (!fileBefore.isEmpty())
        QCOMPARE(contents(file), fileBefore);
    // The rescue save runs as the user running the suite, into the fixture's folder.
    checkSaveElsewhereWorks(fixture);
}

void SaveFaultsTest::savedFileKeepsWhatItIs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link: the target is written and the link stays") << "symbolic link";
    QTest::newRow("unusual mode is kept") << "mode";
    QTest::newRow("hard link: both names see the new text") << "hard link";
    QTest::newRow("another user's file saved by root keeps its owner") << "owner";
    QTest::newRow("access list and user attribute are carried over") << "attributes";
    QTest::newRow("a file bind-mounted onto it is rewritten in place") << "bind mount";
    QTest::newRow("look-alike temporary names beside it stay") << "look-alikes";
}

void SaveFaultsTest::savedFileKeepsWhatItIs()
{
    QFETCH(QString, kind);
    // Both rows need root; every other row runs as any user.
    if (kind == u"owner" && ::geteuid() != 0)
        QSKIP("Only root can give a file to another user");
    if (kind == u"bind mount" && ::geteuid() != 0)
        QSKIP("Only root can bind-mount a file");

    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QDir dir(fixture.folder());
    QVERIFY(dir.mkdir(QStringLiteral("sub")));
    const QString target = dir.filePath(QStringLiteral("sub/target.txt"));
    // The "mode" row uses 0604 so a save that set a default mode would show in the mode comparison
    // below.
    put(target, OldFile, kind == u"mode" ? 0604 : 0640);
    // The path the program opens; only the symbolic-link row opens something other than the
    // target.
    QString opened = target;
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    if (kind == u"symbolic link") {
        opened = dir.filePath(QStringLiteral("link.txt"));
        // A relative target, resolved against the link's own folder, so the link leads to
        // sub/target.txt.
        QCOMPARE(::symlink("sub/target.txt", native(opened).constData()), 0);
    } else if (kind == u"hard link") {
        // A second name for the same file; its link count then is 2, and the count comparison
        // below checks it is still 2.
        QCOMPARE(::link(native(target).constData(), native(other).constData()), 0);
    } else if (kind == u"owner") {
        QCOMPARE(::chown(native(target).constData(), nobodyUser(), nobodyUser()), 0);
    }
    QStringList lookAlikes;
    if (kind == u"look-alikes") {
        // Names a user or another program may give its own files beside the document.
        lookAlikes = QStringList { ".target.txt.backup.tmp", ".target.txt.v2.tmp",
            ".target.txt.old.tmp", ".target.txt.0.tmp", ".target.txt.3k2j1h.old" };
        for (const QString& name : std::as_const(lookAlikes))
            put(dir.filePath(QStringLiteral("sub/") + name), "kept");
    }
    // Built for every row, but set on the file only for the attributes row and compared only
    // there.
    const QByteArray accessList = accessListLettingWrite(nobodyUser());
    if (kind == u"attributes") {
        // Lets the user the access list names reach the file when the suite runs as root.
        QCOMPARE(::chmod(native(fixture.folder()).constData(), 0755), 0);
        const QByteArray path = native(target);
        // 7 is the length of "scanner" without its terminating zero.
        if (::setxattr(path.constData(), "user.origin", "scanner", 7, 0) != 0)
            QSKIP("This file system keeps no user attributes");
        if (::setxattr(path.constData(), "system.posix_acl_access", accessList.constData(),
                accessList.size(), 0)
            != 0)
            QSKIP("This file system keeps no access lists");
    }
    const QString mountSource = dir.filePath(QStringLiteral("source.txt"));
    bool mounted = false;
    // Declared before the mount can be skipped or fail, so the bind mount is detached however the
    // test ends.
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            ::umount2(native(target).constData(), MNT_DETACH);
    });
    if (kind == u"bind mount") {
        put(mountSource, OldFile, 0640);
        // The source is bound over the target, so writes to the target path land in the source's
        // file.
        mounted = ::mount(native(mountSource).constData(), native(target).constData(), nullptr,
                      MS_BIND, nullptr)
            == 0;
        if (!mounted)
            QSKIP("Could not bind-mount a file here");
    }
    // Taken after all setup, so the links, owner, mode and mount made above are what the save must
    // keep.
    const struct stat before = statusOf(target);

    open(fixture, opened);
    window.Text1().setText(Edited);
    trigger(window.menus().Save);

    QCOMPARE(fixture.services.messages.size(), 0);
    QVERIFY(!window.state().Dirty);
    QCOMPARE(window.windowTitle(), QStringLiteral("Orv Quillet - ") + opened);
    const QByteArray saved = (Edited + QStringLiteral("\r\n")).toUtf8();
    // For the symbolic-link row this reads the target through its own path, showing the text went
    // through the link.
    QCOMPARE(contents(target), saved);
    const struct stat after = statusOf(target);
    QVERIFY(S_ISREG(after.st_mode));
    // Only the permission bits are compared, which also covers the set-id and sticky bits.
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    // The link count tells a save that kept the name of a hard link apart from one that split it
    // off.
    QCOMPARE(after.st_nlink, before.st_nlink);
    if (kind == u"symbolic link") {
        QVERIFY(S_ISLNK(statusOf(opened).st_mode));
        // symLinkTarget gives an absolute path, so it is compared with the absolute target path.
        QCOMPARE(QFileInfo(opened).symLinkTarget(), target);
    } else if (kind == u"hard link") {
        // The same inode means the file was rewritten where it is rather than replaced by a new
        // one.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(contents(other), saved);
    } else if (kind == u"attributes") {
        QCOMPARE(attribute(target, "user.origin"), QByteArray("scanner"));
        QCOMPARE(attribute(target, "system.posix_acl_access"), accessList);
        const OrdinaryUser user;
        // AT_EACCESS checks with the effective ids, so this asks whether the ordinary user may
        // still write the file through the carried-over access list.
        if (user.isOrdinary())
            QCOMPARE(::faccessat(AT_FDCWD, native(target).constData(), W_OK, AT_EACCESS), 0);
    } else if (kind == u"bind mount") {
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(contents(mountSource), saved);
    }
    // The folder must hold exactly the look-alikes and the target, so no temporary file was left
    // and none of the look-alikes was removed.
    QStringList names = lookAlikes;
    names.append(QStringLiteral("target.txt"));
    names.sort();
    QCOMPARE(namesIn(dir.filePath(QStringLiteral("sub"))), names);
    for (const QString& name : std::as_const(lookAlikes))
        QCOMPARE(contents(dir.filePath(QStringLiteral("sub/") + name)), QByteArray("kept"));
}

// /proc exists but makes no files: the message says so rather than that the folder is missing.
void SaveFaultsTest::folderThatTakesNoFilesIsNamedAsTheCause()
{
    // /proc/self as the test for a /proc file system here.
    if (!QFileInfo(QStringLiteral("/proc/self")).isDir())
        QSKIP("There is no /proc here to refuse new files");
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    window.Text1().setText(Edited);
    const DocumentSnapshot before = DocumentSnapshot::of(window);

    // Save As with a new name in /proc, the folder that exists but refuses new files.
    fixture.services.fileAnswers.enqueue(QStringLiteral("/proc/doc.txt"));
    trigger(window.menus().Save_As);

    checkErrorShown(fixture.services,
        QStringLiteral("The folder /proc does not allow new files, so /proc/doc.txt could not be "
                       "written."));
    QCOMPARE(DocumentSnapshot::of(window), before);
    checkSaveElsewhereWorks(fixture);
}

void SaveFaultsTest::savesTheUserMayMakeAreMadeInPlace_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("another user's file that everyone may write") << "everyone";
    QTest::newRow("a shared file of the user's group, in a set-group folder") << "shared";
    QTest::newRow("the user's own file of a group the user is not in") << "own";
}

// The user may write the file but cannot give a new file its owner or group: the file itself is
// rewritten, and keeps owner, group and mode.
void SaveFaultsTest::savesTheUserMayMakeAreMadeInPlace()
{
    QFETCH(QString, kind);
    if (::geteuid() != 0)
        QSKIP("Only root can set up files of other users and groups");
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    // Lets the other user reach the team folder inside the fixture's folder.
    QCOMPARE(::chmod(native(fixture.folder()).constData(), 0755), 0);
    const QString folder = QDir(fixture.folder()).filePath(QStringLiteral("team"));
    const QString file = folder + QStringLiteral("/minutes.txt");
    QVERIFY(QDir().mkdir(folder));
    put(file, OldFile, 0664);
    // The fallback ids are used where the system has no group of that name.
    const gid_t team = groupNamed("users", 100);
    const gid_t nobodyGroup = groupNamed("nogroup", 65534);
    gid_t memberOf = nobodyGroup;
    // Any user may write folder and file, yet only root could give a new file another user as its
    // owner.
    if (kind == u"everyone") {
        QCOMPARE(::chmod(native(folder).constData(), 0777), 0);
        QCOMPARE(::chmod(native(file).constData(), 0666), 0);
    } else if (kind == u"shared") {
        // The set-group bit 02775 makes files made in the folder take its group; the file is
        // root's, and the other user writes it only through the group it shares.
        QCOMPARE(::chown(native(folder).constData(), 0, team), 0);
        QCOMPARE(::chmod(native(folder).constData(), 02775), 0);
        QCOMPARE(::chown(native(file).constData(), 0, team), 0);
        memberOf = team;
    } else {
        // The other user owns folder and file, but the file's group is 0, which the other user is
        // not in and so could not give a new file.
        QCOMPARE(::chown(native(folder).constData(), nobodyUser(), nobodyGroup), 0);
        QCOMPARE(::chown(native(file).constData(), nobodyUser(), 0), 0);
        QCOMPARE(::chmod(native(file).constData(), 0644), 0);
    }
    // Opened as root, before the switch; only the save below runs as the other user.
    open(fixture, file);
    window.Text1().setText(Edited);
    const struct stat before = statusOf(file);
    {
        // The other user as effective user, with memberOf as its one supplementary group: the team
        // group in the shared row, otherwise nogroup.
        const ActingAs user(nobodyUser(), nobodyGroup, memberOf);
        if (!user.isActive())
            QSKIP("Could not act as another user");
        trigger(window.menus().Save);
    }
    QVERIFY2(
        fixture.services.messages.isEmpty(), qPrintable(fixture.services.messages.value(0).text));
    QVERIFY(!window.state().Dirty);
    QCOMPARE(contents(file), (Edited + QStringLiteral("\r\n")).toUtf8());
    const struct stat after = statusOf(file);
    // Inode, owner, group and full mode unchanged show the file was written in place, not
    // replaced.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    // No temporary file is left beside the document.
    QCOMPARE(namesIn(folder), QStringList { QStringLiteral("minutes.txt") });
}

void SaveFaultsTest::linkPlantedInASharedFolderIsNotFollowed_data()
{
    QTest::addColumn<bool>("linkIsNobodys");
    QTest::addColumn<bool>("folderIsNobodys");
    QTest::addColumn<bool>("followed");
    // followed is true only where the link's owner is the saving user or the folder's owner, the
    // rule the kernel applies in sticky, world-writable folders.
    QTest::newRow("another user's link in root's sticky folder: refused") << true << false << false;
    QTest::newRow("the folder owner's own link: followed") << true << true << true;
    QTest::newRow("the user's own link: followed") << false << false << true;
}

// nobody makes /tmp/…/minutes.txt, root edits it, nobody swaps it for a link to a file only root
// may read, root saves: the kernel would not follow that link for root, nor does the program.
void SaveFaultsTest::linkPlantedInASharedFolderIsNotFollowed()
{
    QFETCH(bool, linkIsNobodys);
    QFETCH(bool, folderIsNobodys);
    QFETCH(bool, followed);
    if (::geteuid() != 0)
        QSKIP("Only root can set up another user's link");
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    // A fresh folder under the system's temporary folder, removed when the test ends.
    QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/quillet-shared-XXXXXX"));
    QVERIFY(shared.isValid());
    // World-writable with the sticky bit, like the system's shared temporary folder.
    QCOMPARE(::chmod(native(shared.path()).constData(), 01777), 0);
    if (folderIsNobodys)
        QCOMPARE(
            ::chown(native(shared.path()).constData(), nobodyUser(), static_cast<gid_t>(-1)), 0);
    const QString minutes = shared.filePath(QStringLiteral("minutes.txt"));
    // The file the other user made and root opens; it is swapped for a link after opening.
    put(minutes, OldFile, 0644);
    QCOMPARE(::chown(native(minutes).constData(), nobodyUser(), static_cast<gid_t>(-1)), 0);
    const QString secret = QDir(fixture.folder()).filePath(QStringLiteral("secret"));
    // Readable by root alone; the link is aimed at it, and it must stay unchanged where the link
    // is refused.
    put(secret, "root only\n", 0600);

    open(fixture, minutes);
    window.Text1().setText(Edited);
    // The swap happens after the edit, so the program meets the link only when it saves.
    QVERIFY(QFile::remove(minutes));
    QCOMPARE(::symlink(native(secret).constData(), native(minutes).constData()), 0);
    // lchown changes the owner of the link itself, not of the secret it points to.
    if (linkIsNobodys)
        QCOMPARE(::lchown(native(minutes).constData(), nobodyUser(), static_cast<gid_t>(-1)), 0);
    // The file is no longer the one that was opened: root is asked first and insists.
    fixture.services.messageAnswers.enqueue(MessageResult::Yes);
    trigger(window.menus().Save);

    // In every row the planted link is still a link after the save.
    QVERIFY(S_ISLNK(statusOf(minutes).st_mode));
    QVERIFY(!fixture.services.messages.isEmpty());
    // takeFirst removes the question, so the messages left are only what the save itself showed.
    QVERIFY2(fixture.services.messages.takeFirst().text.contains(
                 QStringLiteral("was changed by another program")),
        "the swap was not noticed");
    // Where the link may be followed, no error follows the question and the secret holds the
    // edited text.
    if (followed) {
        QVERIFY(fixture.services.messages.isEmpty());
        QCOMPARE(contents(secret), (Edited + QStringLiteral("\r\n")).toUtf8());
        return;
    }
    checkErrorShown(fixture.services,
        minutes
            + QStringLiteral(" is a symbolic link that another user (nobody) made in the shared "
                             "folder ")
            + shared.path() + QStringLiteral(", so it was not followed and nothing was written."));
    // Neither the secret's contents nor its mode changed.
    QCOMPARE(contents(secret), QByteArray("root only\n"));
    QCOMPARE(statusOf(secret).st_mode & 07777, 0600u);
    // The document stays changed, so the text is not lost.
    QVERIFY(window.state().Dirty);
}

void SaveFaultsTest::markedFileIsNamedAsTheCause_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("onFolder");
    QTest::addColumn<QString>("reason");
    // The reasons use the same placeholders as the refusedSave table, filled in with the real
    // paths below.
    QTest::newRow("immutable file") << int(FS_IMMUTABLE_FL) << false
                                    << "{file} is marked immutable: it cannot be changed, so it "
                                       "was left unchanged.";
    QTest::newRow("append-only file")
        << int(FS_APPEND_FL) << false
        << "{file} is marked append-only: it can only be added to, not rewritten, so it was left "
           "unchanged.";
    QTest::newRow("append-only folder")
        << int(FS_APPEND_FL) << true
        << "The folder {folder} is marked append-only: no file in it can be renamed or removed, so "
           "{file} was left unchanged.";
}

void SaveFaultsTest::markedFileIsNamedAsTheCause()
{
    QFETCH(int, flag);
    QFETCH(bool, onFolder);
    QFETCH(QString, reason);
    if (::geteuid() != 0)
        QSKIP("Only root can mark a file immutable or append-only");
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString folder = QDir(fixture.folder()).filePath(QStringLiteral("kept"));
    QVERIFY(QDir().mkdir(folder));
    const QString file = folder + QStringLiteral("/log.txt");
    put(file, OldFile);
    open(fixture, file);
    window.Text1().setText(Edited);
    // The folder is marked in the last row, the file in the others.
    const QString marked = onFolder ? folder : file;
    if (!setMarking(marked, flag, true))
        QSKIP("This file system keeps no immutable or append-only attribute");
    // Clears the mark when the test ends, so the fixture can remove the file and folder
    // afterwards.
    const auto unmark = qScopeGuard([&] { setMarking(marked, flag, false); });

    trigger(window.menus().Save);
    checkErrorShown(
        fixture.services, QString(reason).replace("{folder}", folder).replace("{file}", file));
    QCOMPARE(contents(file), OldFile);
    // No temporary file was made or left beside the marked file.
    QCOMPARE(namesIn(folder), QStringList { QStringLiteral("log.txt") });
    QVERIFY(window.state().Dirty);
}

void SaveFaultsTest::windows1252DocumentCanBeSavedAsUtf8_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("yes");

    QTest::newRow("Save, Yes: saved as UTF-8") << "Save" << true;
    QTest::newRow("Save, No: nothing written") << "Save" << false;
    QTest::newRow("Save As, Yes: saved as UTF-8") << "Save As" << true;
    QTest::newRow("Save As, No: nothing written") << "Save As" << false;
}

void SaveFaultsTest::windows1252DocumentCanBeSavedAsUtf8()
{
    QFETCH(QString, command);
    QFETCH(bool, yes);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    // The program reads these bytes as "café au lait", as the check below shows; the file is its
    // Windows-1252 document.
    const QByteArray old = "caf\xE9 au lait\r\n";
    const QString file = fixture.writeFile(QStringLiteral("menu.txt"), old);
    open(fixture, file);
    QCOMPARE(window.Text1().text(), QStringLiteral("caf\u00e9 au lait"));
    // A character outside the code page, committed by an input method as Japanese is typed.
    QTest::keyClick(&window.Text1(), Qt::Key_End);
    QTest::keyClicks(&window.Text1(), QStringLiteral(" 14"));
    // The character arrives as an input-method commit, as text typed in an input method does, not
    // as a key click.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("\u6642"));
    QApplication::sendEvent(&window.Text1(), &typed);
    const DocumentSnapshot before = DocumentSnapshot::of(window);
    const QString target = command == u"Save" ? file : fixture.folder() + QStringLiteral("/as.txt");

    // Queued before the save, so the question about switching to UTF-8 gets this answer.
    fixture.services.messageAnswers.enqueue(yes ? MessageResult::Yes : MessageResult::No);
    if (command == u"Save") {
        trigger(window.menus().Save);
    } else {
        fixture.services.fileAnswers.enqueue(target);
        trigger(window.menus().Save_As);
    }

    // The question is the only message: after Yes nothing else is shown, and after No no error is
    // shown either.
    QCOMPARE(fixture.services.messages.size(), 1);
    const FakeServices::Message& asked = fixture.services.messages.first();
    QCOMPARE(asked.text,
        QStringLiteral("The character \u201c\u6642\u201d (U+6642) cannot be stored in the "
                       "Windows-1252 code page. Do you want to save the document as UTF-8 "
                       "instead?"));
    // Yes and No buttons, with the question flag set as well.
    QCOMPARE(asked.buttons, int(MessageButtons::YesNo | MessageButtons::Question));
    if (!yes) {
        QCOMPARE(DocumentSnapshot::of(window), before);
        QCOMPARE(contents(file), old);
        // For Save As with No, the new file was not made.
        QVERIFY(!QFileInfo::exists(fixture.folder() + QStringLiteral("/as.txt")));
        return;
    }
    // The whole text as UTF-8 with the appended CRLF; é now takes two bytes where the old file had
    // one.
    const QString saved = QStringLiteral("caf\u00e9 au lait 14\u6642\r\n");
    QCOMPARE(contents(target), saved.toUtf8());
    QVERIFY(!window.state().Dirty);
    QCOMPARE(window.state().FileName, target);

    // The document stays UTF-8: the next save asks nothing and writes UTF-8 again.
    QTest::keyClicks(&window.Text1(), QStringLiteral("!"));
    trigger(window.menus().Save);
    // Still one message: the earlier question was not cleared, so any new question would make two.
    QCOMPARE(fixture.services.messages.size(), 1);
    // The "!" is typed at the end of the line, so it goes just before the final CRLF, two
    // characters before the end.
    QCOMPARE(contents(target), QString(saved).insert(saved.size() - 2, u'!').toUtf8());
}

void SaveFaultsTest::pdfOntoAFullDiskIsReportedAndLeavesNoPart()
{
    if (::geteuid() != 0)
        QSKIP("A full disk is made by mounting a 64 KiB tmpfs, which needs root");
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    const QString folder = QDir(fixture.folder()).filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkdir(folder));
    const SmallDisk disk(folder);
    if (!disk.isMounted())
        QSKIP("Could not mount a 64 KiB tmpfs to fill, so a full disk cannot be made here");
    const QString earlier = folder + QStringLiteral("/earlier.pdf");
    put(earlier, "an earlier print");

    // A real printer set to PDF output, used by the fixture in place of its fake, so the print
    // really writes a file.
    QtPrinter printer;
    printer.device().setOutputFormat(QPrinter::PdfFormat);
    fixture.services.realPrinter = &printer;
    QStringList lines;
    // 4000 lines of about 45 characters each, enough that the PDF will not fit the small disk.
    for (int number = 0; number < 4000; ++number)
        lines << QStringLiteral("Line %1 of a document too large for the disk").arg(number);
    fixture.window().Text1().setText(lines.join(QStringLiteral("\r\n")));

    // Once to a new name and once over the earlier file, which must survive both failures.
    for (const QString& name : { QStringLiteral("new.pdf"), QStringLiteral("earlier.pdf") }) {
        fixture.services.messages.clear();
        printer.device().setOutputFileName(folder + u'/' + name);
        // The answer the fake print dialog returns, queued before each print.
        fixture.services.printAnswers.enqueue(1);
        trigger(fixture.window().menus().Print1);
        checkErrorShown(fixture.services,
            QStringLiteral("The disk is full: %1 could not be written.").arg(folder + u'/' + name));
        // Only the earlier file is in the folder: no partial PDF is left under either name.
        QCOMPARE(namesIn(folder), QStringList { "earlier.pdf" });
        // Even when the failed print targeted it, the earlier file keeps its contents.
        QCOMPARE(contents(earlier), QByteArray("an earlier print"));
    }

    // The same print where there is room.
    fixture.services.messages.clear();
    // Outside the small disk, where the same print has room.
    const QString roomy = QDir(fixture.folder()).filePath(QStringLiteral("roomy.pdf"));
    printer.device().setOutputFileName(roomy);
    fixture.services.printAnswers.enqueue(1);
    trigger(fixture.window().menus().Print1);
    QCOMPARE(fixture.services.messages.size(), 0);
    // A PDF file begins with "%PDF-".
    QVERIFY(contents(roomy).startsWith("%PDF-"));
    // Larger than 64 KiB, so the same output could not have fit on the small disk and the failures
    // above were real.
    QVERIFY2(
        QFileInfo(roomy).size() > 64 * 1024, qPrintable(QString::number(QFileInfo(roomy).size())));
}

// Makes the main function that creates the application and runs every slot of the test object.
QTEST_MAIN(SaveFaultsTest)
#include "tst_savefaults.moc"
