/*
 * Converts file names between the system's bytes and QString through the byte-keeping UTF-8 codec,
 * and splits native paths at their last slash.
 */
#include "platform/files/filenames.h"

#include "platform/files/bytestandins.h"

#include <QStringView>

#include <climits>
#include <unistd.h>

namespace quillet {

QString fileNameFromNative(QByteArrayView native)
{
    return decodeUtf8KeepingBytes(native);
}

QByteArray nativeFileName(const QString& name)
{
    return encodeUtf8KeepingBytes(name);
}

QString currentFolderName()
{
    char folder[PATH_MAX];
    // When getcwd fails, as for a path longer than the buffer, the name is empty.
    return ::getcwd(folder, sizeof folder) ? fileNameFromNative(folder) : QString();
}

QByteArray nativeFolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray nativeNameOf(const QByteArray& path)
{
    // With no slash, lastIndexOf gives -1, so the whole path is the name; "a/b" gives "b".
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace quillet
