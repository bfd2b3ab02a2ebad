#include "getkeyvalue.h"

#include <QByteArray>
#include <QtEndian>

#include <optional>

namespace quillet {

namespace {

constexpr quint32 FirstBufferSize = 1024;

// The value's bytes; a value larger than the first buffer is read again into one of its size.
std::optional<QByteArray> queryBytes(
    Registry& registry, RegistryKey key, const QString& name, quint32& type)
{
    QByteArray buffer(FirstBufferSize, '\0');
    quint32 size = FirstBufferSize;
    long result = registry.queryValue(key, name, &type, buffer.data(), &size);
    if (result == ERROR_MORE_DATA) {
        buffer = QByteArray(static_cast<qsizetype>(size), '\0');
        result = registry.queryValue(key, name, &type, buffer.data(), &size);
    }
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    buffer.truncate(static_cast<qsizetype>(size));
    return buffer;
}

// A string's stored size may or may not count its terminating NUL.
QString stringFrom(QByteArray bytes)
{
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

// Decoded from its little-endian bytes as a whole; a short value counts its missing high bytes
// as zero.
QString numberFrom(const QByteArray& bytes)
{
    char word[sizeof(quint32)] = {};
    for (qsizetype i = 0; i < bytes.size() && i < qsizetype(sizeof word); ++i)
        word[i] = bytes[i];
    return QString::number(qFromLittleEndian<quint32>(word));
}

} // namespace

bool GetKeyValue(Registry& registry, RegistryKey keyRoot, const QString& keyName,
    const QString& subKeyRef, QString& keyVal)
{
    keyVal.clear();
    RegistryKey key = 0;
    // Reading is all the lookup does, so it asks for no more than the right to read.
    if (registry.openKey(keyRoot, keyName, KEY_READ, &key) != ERROR_SUCCESS)
        return false;

    bool found = false;
    quint32 type = 0;
    if (const std::optional<QByteArray> bytes = queryBytes(registry, key, subKeyRef, type)) {
        if (type == REG_SZ) {
            keyVal = stringFrom(*bytes);
            found = true;
        } else if (type == REG_DWORD) {
            keyVal = numberFrom(*bytes);
            found = true;
        }
    }
    registry.closeKey(key);
    return found;
}

} // namespace quillet
