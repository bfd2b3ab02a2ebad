#include "settingslocation.h"

#include "platform/files/ownedfiles.h"
#include "platform/files/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace quillet {

namespace {

const QString FolderName = QStringLiteral("AppFiles");

// Copies the installed settings into `target` whole or not at all: a copy cut short would leave a
// folder that every later start reads as broken.
bool copyDefaults(const QString& installed, const QString& target)
{
    const QString home = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(home))
        return false;
    QTemporaryDir partial(QDir(home).filePath(FolderName + QStringLiteral("-XXXXXX")));
    if (!partial.isValid())
        return false;
    const QDir from(installed);
    for (const QString& name : from.entryList(QDir::Files)) {
        const QString copy = QDir(partial.path()).filePath(name);
        if (!QFile::copy(from.filePath(name), copy))
            return false;
        // The installed files may be read-only for everyone; the user's copies are the user's.
        QFile::setPermissions(copy,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                | QFileDevice::ReadOther);
    }
    if (!QDir().rename(partial.path(), target))
        return QFileInfo(target).isDir(); // another start made it meanwhile
    partial.setAutoRemove(false);
    return true;
}

} // namespace

QString settingsFolderFor(const QString& programFolder)
{
    const QString beside = QDir(programFolder).filePath(FolderName);
    const bool installed = QFileInfo(beside).isDir();
    // Another user's folder beside the program (root starting a user's build) is not this user's
    // settings, nor the defaults for them.
    const bool besideTrusted
        = installed && checkOwnedFolder(beside, TrustedOwner::UserOrRoot).trusted();
    if (canWriteInFolder(installed ? beside : programFolder) && (besideTrusted || !installed))
        return beside;

    const QString own = QDir(userSettingsHome()).filePath(FolderName);
    if (QFileInfo(own).isDir())
        return own;
    if (besideTrusted && copyDefaults(beside, own))
        return own;
    return beside;
}

} // namespace quillet
