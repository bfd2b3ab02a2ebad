/*
 * Keeps registry-style values in memory, keyed by a root and a lower-cased backslash path, and
 * offers read-only access to them. openKey hands out numbered handles that queryValue and closeKey
 * accept. queryValue reports the needed size when it is given no buffer or one that is too small.
 * forSearchPath stores one string, the path of the first system-information program found in the
 * given folders; forThisMachine searches the folders listed in PATH.
 */
#include "platform/desktop/registry.h"

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace quillet {

void Registry::setValue(RegistryKey root, const QString& keyPath, const QString& valueName,
    quint32 type, const QByteArray& data)
{
    // Value names and key paths ignore case. Storing the same name again under the same key
    // replaces the earlier value.
    m_keys[{ root, normalisedPath(keyPath) }].insert(valueName.toLower(), Value { type, data });
}

void Registry::setString(
    RegistryKey root, const QString& keyPath, const QString& valueName, const QString& text)
{
    QByteArray data = text.toUtf8();
    // The stored string ends in a NUL that queryValue counts in the size: "ab" is stored as 3
    // bytes.
    data.append('\0');
    setValue(root, keyPath, valueName, REG_SZ, data);
}

void Registry::setNumber(
    RegistryKey root, const QString& keyPath, const QString& valueName, quint32 number)
{
    QByteArray data(sizeof number, '\0');
    // The number is stored as four little-endian bytes, whatever the host's byte order.
    qToLittleEndian(number, data.data());
    setValue(root, keyPath, valueName, REG_DWORD, data);
}

bool Registry::isRoot(RegistryKey key)
{
    // Any value in this range is taken as a root rather than as a handle from openKey.
    return key >= HKEY_CLASSES_ROOT && key <= HKEY_LOCAL_MACHINE;
}

QString Registry::normalisedPath(const QString& path)
{
    // Empty parts are dropped, so leading, doubled and trailing backslashes vanish:
    // `\Software\\X\` becomes `software\x`.
    QStringList parts = path.toLower().split(u'\\', Qt::SkipEmptyParts);
    return parts.join(u'\\');
}

long Registry::openKey(
    RegistryKey parent, const QString& subKey, quint32 access, RegistryKey* result)
{
    // The result is cleared first, so every failure after a valid pointer leaves it at zero.
    if (result)
        *result = 0;
    if (!result)
        return ERROR_INVALID_HANDLE;
    // Only read access is granted; a request for any other bit is refused.
    if ((access & ~KEY_READ) != 0)
        return ERROR_ACCESS_DENIED;

    std::pair<RegistryKey, QString> where;
    // A root opens the sub-key directly. An open handle extends its own root and path, and an
    // empty sub-key opens the same key again.
    if (isRoot(parent)) {
        where = { parent, normalisedPath(subKey) };
    } else {
        const auto open = m_openKeys.find(parent);
        if (open == m_openKeys.end())
            return ERROR_INVALID_HANDLE;
        const QString below = normalisedPath(subKey);
        where = { open->second.first,
            below.isEmpty() ? open->second.second
                            : normalisedPath(open->second.second + u'\\' + below) };
    }
    // A key exists when it holds values or lies on the path to one that does.
    const bool exists = where.second.isEmpty()
        || std::any_of(m_keys.begin(), m_keys.end(), [&where](const auto& entry) {
               const auto& [root, path] = entry.first;
               return root == where.first
                   && (path == where.second || path.startsWith(where.second + u'\\'));
           });
    if (!exists)
        return ERROR_FILE_NOT_FOUND;

    // Each successful open takes the next number, so several handles may name the same key.
    const RegistryKey handle = m_nextHandle++;
    m_openKeys.emplace(handle, where);
    *result = handle;
    return ERROR_SUCCESS;
}

long Registry::queryValue(
    RegistryKey key, const QString& valueName, quint32* type, char* data, quint32* size)
{
    const auto open = m_openKeys.find(key);
    if (open == m_openKeys.end())
        return ERROR_INVALID_HANDLE;
    // A key that exists only on the path to other keys holds no values of its own, so it gives
    // file-not-found here.
    const auto values = m_keys.find(open->second);
    if (values == m_keys.end())
        return ERROR_FILE_NOT_FOUND;
    const auto value = values->second.constFind(valueName.toLower());
    if (value == values->second.constEnd())
        return ERROR_FILE_NOT_FOUND;

    if (type)
        *type = value->type;
    const auto stored = static_cast<quint32>(value->data.size());
    // Without a buffer, the call reports only the type and the size.
    if (!data) {
        if (size)
            *size = stored;
        return ERROR_SUCCESS;
    }
    if (!size)
        return ERROR_INVALID_HANDLE;
    const quint32 capacity = *size;
    *size = stored;
    if (stored > capacity)
        return ERROR_MORE_DATA;
    std::memcpy(data, value->data.constData(), stored);
    return ERROR_SUCCESS;
}

long Registry::closeKey(RegistryKey key)
{
    // Closing an unknown or already closed handle fails.
    return m_openKeys.erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

QString systemInformationKeyPath()
{
    return QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
}

QString systemInformationValueName()
{
    return QStringLiteral("PATH");
}

QStringList systemInformationProgramNames()
{
    // Hardware and system overviews first, then the desktops' own system monitors.
    return { QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
        QStringLiteral("gnome-system-monitor"), QStringLiteral("mate-system-monitor"),
        QStringLiteral("xfce4-taskmanager") };
}

Registry Registry::forSearchPath(const QStringList& folders)
{
    Registry registry;
    // QStandardPaths::findExecutable searches the system PATH when its folder list is empty, so an
    // empty list must stop here to keep the registry empty.
    if (folders.isEmpty())
        return registry;
    for (const QString& name : systemInformationProgramNames()) {
        const QString path = QStandardPaths::findExecutable(name, folders);
        if (!path.isEmpty()) {
            registry.setString(
                HKEY_LOCAL_MACHINE, systemInformationKeyPath(), systemInformationValueName(), path);
            // Only the first program found, in list order, is recorded.
            break;
        }
    }
    return registry;
}

Registry Registry::forThisMachine()
{
    const QString searchPath
        = QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH"));
    // Empty entries, such as those a doubled colon produces, are skipped rather than treated as a
    // folder.
    return forSearchPath(searchPath.split(u':', Qt::SkipEmptyParts));
}

} // namespace quillet
