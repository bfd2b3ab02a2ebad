/*
 * Judges whether a file or folder belongs to the user, or to root where allowed, and whether its
 * group or other users may write it, giving a verdict with a reason. Each check looks at an open
 * descriptor, and readOwnedFile reads through the same descriptor it checked, so the object judged
 * is the object read. makePrivateFolder creates a folder with mode 0700, then checks it and
 * tightens it if needed.
 */
#include "platform/files/ownedfiles.h"

#include "platform/files/filenames.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {

using Verdict = OwnershipCheck::Verdict;

QString userName(uid_t user)
{
    const passwd* entry = ::getpwuid(user);
    // Falls back to the numeric id when the user has no password entry.
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(user);
}

bool isTrustedOwner(uid_t owner, TrustedOwner trusted)
{
    // Compared with the effective user id, the one the program acts as.
    return owner == ::geteuid() || (trusted == TrustedOwner::UserOrRoot && owner == 0);
}

OwnershipCheck failed(Verdict verdict, QString reason)
{
    return { verdict, std::move(reason) };
}

OwnershipCheck systemError(int error)
{
    // A missing name gets Missing; any other error gets Unreadable, with the system's text for it.
    return failed(error == ENOENT ? Verdict::Missing : Verdict::Unreadable,
        QStringLiteral("it cannot be examined: %1")
            .arg(QString::fromLocal8Bit(std::strerror(error))));
}

// Opens without waiting on a pipe and without giving the file anything but a look.
int openToExamine(const QString& path, int flags)
{
    // O_NONBLOCK keeps the open of a pipe from waiting for a writer; O_CLOEXEC keeps the
    // descriptor out of child programs.
    return ::open(nativeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
}

} // namespace

OwnershipCheck checkOwnedDescriptor(int fd, TrustedOwner owner)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return systemError(errno);
    if (!isTrustedOwner(status.st_uid, owner))
        return failed(Verdict::OtherOwner,
            QStringLiteral("it belongs to another user (%1)").arg(userName(status.st_uid)));
    // Only group and other write bits count. For example, 0644 passes and 0664 fails.
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return failed(Verdict::OthersMayWrite,
            S_ISDIR(status.st_mode) ? QStringLiteral("other users may write in it")
                                    : QStringLiteral("other users may change it"));
    return {};
}

OwnershipCheck checkOwnedFolder(const QString& folder, TrustedOwner owner)
{
    // Opened without O_DIRECTORY, so that a file in the folder's place is reported as NotFolder
    // after fstat.
    const int fd = openToExamine(folder, 0);
    if (fd < 0)
        return systemError(errno);
    struct stat status;
    OwnershipCheck check;
    if (::fstat(fd, &status) != 0)
        check = systemError(errno);
    else if (!S_ISDIR(status.st_mode))
        check = failed(Verdict::NotFolder, QStringLiteral("it is not a folder"));
    else
        check = checkOwnedDescriptor(fd, owner);
    ::close(fd);
    return check;
}

OwnershipCheck makePrivateFolder(const QString& folder)
{
    const QByteArray native = nativeFileName(folder);
    const QString parent = QFileInfo(folder).path();
    if (!QFileInfo(parent).isDir()) {
        // The folders above are made private too: they would be the user's own state or settings
        // home, which the system leaves to the user.
        const mode_t before = ::umask(077);
        // With umask 077, every folder mkpath creates gets mode 0700.
        QDir().mkpath(parent);
        ::umask(before);
    }
    // An existing folder is accepted here and judged by the check below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return systemError(errno);

    // O_DIRECTORY makes the open fail with ENOTDIR when something other than a folder holds the
    // name.
    const int fd = openToExamine(folder, O_DIRECTORY);
    if (fd < 0)
        return errno == ENOTDIR ? failed(Verdict::NotFolder, QStringLiteral("it is not a folder"))
                                : systemError(errno);
    OwnershipCheck check = checkOwnedDescriptor(fd, TrustedOwner::UserOnly);
    // Only writable group or other bits are repaired, by setting the mode to 0700; a folder owned
    // by someone else stays refused.
    if (check.verdict == Verdict::OthersMayWrite && ::fchmod(fd, 0700) == 0)
        check = {};
    ::close(fd);
    return check;
}

ReadResult readOwnedFile(const QString& path, TrustedOwner owner)
{
    const int fd = openToExamine(path, 0);
    if (fd < 0)
        return readWholeFile(path); // the same open fails again and says why in the usual words
    struct stat status;
    // Only regular files face the ownership check; other kinds pass here and are then refused by
    // readWholeOpenFile under its own rules.
    OwnershipCheck check = ::fstat(fd, &status) != 0 ? systemError(errno)
        : S_ISREG(status.st_mode)                    ? checkOwnedDescriptor(fd, owner)
                                                     : OwnershipCheck {};
    if (!check.trusted()) {
        ::close(fd);
        ReadResult refused;
        // Gives, for example, "… was not read, because other users may change it."
        refused.error = QStringLiteral("%1 was not read, because %2.").arg(path, check.reason);
        return refused;
    }
    // readWholeOpenFile takes over the descriptor and closes it.
    return readWholeOpenFile(fd, path);
}

} // namespace quillet
