#include "platform/files/fileidentity.h"

#include "platform/files/filenames.h"

#include <sys/stat.h>

namespace quillet {

std::optional<FileIdentity> identityOf(const QString& path)
{
    struct stat status
    {
    };
    // Only a file's text can be replaced by a save; anything else standing there is the save's
    // own error to report.
    if (::stat(nativeFileName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentity { static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino),
        static_cast<qint64>(status.st_size),
        static_cast<qint64>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec };
}

} // namespace quillet
