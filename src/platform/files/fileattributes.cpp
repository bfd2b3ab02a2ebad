#include "platform/files/fileattributes.h"

#include <QList>

#include <cerrno>
#include <optional>
#include <sys/xattr.h>
#include <unistd.h>

namespace quillet {

namespace {

// The names in a list of extended attributes: each ends with a zero byte.
QList<QByteArray> attributeNames(const QByteArray& list)
{
    QList<QByteArray> names = list.split('\0');
    names.removeAll(QByteArray());
    return names;
}

// The names of the extended attributes that the file (or, with a path, the file it names) has;
// nothing when the file system keeps none.
std::optional<QByteArray> attributeList(int fd, const QByteArray& path = {})
{
    for (;;) {
        const ssize_t size = path.isEmpty() ? ::flistxattr(fd, nullptr, 0)
                                            : ::listxattr(path.constData(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional(QByteArray()) : std::nullopt;
        QByteArray list(size, Qt::Uninitialized);
        const ssize_t read = path.isEmpty()
            ? ::flistxattr(fd, list.data(), list.size())
            : ::listxattr(path.constData(), list.data(), list.size());
        if (read >= 0) {
            list.truncate(read);
            return list;
        }
        if (errno != ERANGE) // ERANGE: the list grew in between
            return std::nullopt;
    }
}

std::optional<QByteArray> attributeValue(const QByteArray& path, const QByteArray& name)
{
    for (;;) {
        const ssize_t size = ::getxattr(path.constData(), name.constData(), nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(size, Qt::Uninitialized);
        const ssize_t read = ::getxattr(path.constData(), name.constData(), value.data(), size);
        if (read >= 0) {
            value.truncate(read);
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

} // namespace

bool carryAttributes(const QByteArray& original, int fd)
{
    const std::optional<QByteArray> wanted = attributeList(-1, original);
    if (!wanted)
        return false;
    const QList<QByteArray> names = attributeNames(*wanted);
    if (const std::optional<QByteArray> present = attributeList(fd)) {
        for (const QByteArray& name : attributeNames(*present)) {
            // An attribute the file system gives every file (a label) may refuse to go; a copy
            // with something extra loses nothing.
            if (!names.contains(name))
                ::fremovexattr(fd, name.constData());
        }
    }
    for (const QByteArray& name : names) {
        const std::optional<QByteArray> value = attributeValue(original, name);
        if (!value) {
            if (errno == ENODATA) // removed in the meantime
                continue;
            return false;
        }
        if (::fsetxattr(fd, name.constData(), value->constData(), value->size(), 0) != 0)
            return false;
    }
    return true;
}

bool keepOwnership(int fd, const struct stat& target)
{
    struct stat temporary;
    if (::fstat(fd, &temporary) != 0)
        return false;
    const bool otherOwner = temporary.st_uid != target.st_uid;
    const bool otherGroup = temporary.st_gid != target.st_gid;
    if (!otherOwner && !otherGroup)
        return true;
    return ::fchown(fd, otherOwner ? target.st_uid : static_cast<uid_t>(-1),
               otherGroup ? target.st_gid : static_cast<gid_t>(-1))
        == 0;
}

} // namespace quillet
