#include "platform/files/newfile.h"

#include "platform/files/filenames.h"

#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace quillet {

bool namesFileToCreate(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Asked of the name's own bytes, which Qt's file classes would not give back for a name that
    // is not UTF-8.
    struct stat status
    {
    };
    if (::lstat(nativeFileName(path).constData(), &status) == 0 || errno != ENOENT)
        return false;
    const QByteArray folder = nativeFileName(QFileInfo(path).absolutePath());
    return ::stat(folder.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace quillet
