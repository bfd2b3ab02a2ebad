#include "platform/files/newfile.h"

#include <QFileInfo>

namespace quillet {

bool namesFileToCreate(const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || file.exists() || file.isSymLink())
        return false;
    return QFileInfo(file.absolutePath()).isDir();
}

} // namespace quillet
