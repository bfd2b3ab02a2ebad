/*
 * Answers two questions: whether this process, checked by its effective IDs through faccessat, may
 * add and remove files in a folder, and where the user's settings folder lies.
 */
#include "platform/files/userfolders.h"

#include "platform/files/filenames.h"

#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace quillet {

bool canWriteInFolder(const QString& folder)
{
    return ::faccessat(AT_FDCWD, nativeFileName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

QString userSettingsHome()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("orv-quillet"));
}

} // namespace quillet
