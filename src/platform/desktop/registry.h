#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <map>

namespace quillet {

// A small read-only registry of keys and typed values, behind the open, query and close calls the
// About box's lookup is written against. This desktop has no registry of its own: the program
// builds one in memory that answers the few keys it asks about (see forThisMachine()).

using RegistryKey = quint32;

// Predefined root keys.
constexpr RegistryKey HKEY_CLASSES_ROOT = 0x80000000;
constexpr RegistryKey HKEY_CURRENT_USER = 0x80000001;
constexpr RegistryKey HKEY_LOCAL_MACHINE = 0x80000002;

// Value types.
constexpr quint32 REG_SZ = 1; // text, normally stored with its terminating NUL
constexpr quint32 REG_DWORD = 4; // 32-bit number, little-endian

// Access rights asked for when a key is opened.
constexpr quint32 KEY_QUERY_VALUE = 0x0001;
constexpr quint32 KEY_SET_VALUE = 0x0002;
constexpr quint32 KEY_CREATE_SUB_KEY = 0x0004;
constexpr quint32 KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr quint32 KEY_NOTIFY = 0x0010;
constexpr quint32 KEY_READ = 0x00020019;
constexpr quint32 KEY_ALL_ACCESS = 0x000F003F;

// Result codes.
constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_ACCESS_DENIED = 5;
constexpr long ERROR_INVALID_HANDLE = 6;
constexpr long ERROR_MORE_DATA = 234;

class Registry
{
public:
    // Builds the registry's content. Key paths use "\" between their parts; key and value names
    // compare without regard to case.
    void setValue(RegistryKey root, const QString& keyPath, const QString& valueName, quint32 type,
        const QByteArray& data);
    // A text value stored the usual way: UTF-8 bytes followed by a NUL.
    void setString(
        RegistryKey root, const QString& keyPath, const QString& valueName, const QString& text);
    void setNumber(
        RegistryKey root, const QString& keyPath, const QString& valueName, quint32 number);

    // Opens `subKey` below `parent` (a root or an open key). The registry can only be read, so any
    // right beyond KEY_READ is refused with ERROR_ACCESS_DENIED.
    long openKey(RegistryKey parent, const QString& subKey, quint32 access, RegistryKey* result);
    // Reads one value. `size` holds the capacity of `data` on the way in and the value's stored
    // size on the way out; a value larger than the capacity gives ERROR_MORE_DATA and copies
    // nothing. `data` may be null to ask only for the type and size.
    long queryValue(
        RegistryKey key, const QString& valueName, quint32* type, char* data, quint32* size);
    long closeKey(RegistryKey key);

    // How many keys are open now: every successful open must be matched by a close.
    int openKeyCount() const { return static_cast<int>(m_openKeys.size()); }

    // The registry this machine offers the program: the system information key names the
    // system information program found on the search path, and nothing else is there.
    static Registry forThisMachine();
    static Registry forSearchPath(const QStringList& folders);

private:
    struct Value
    {
        quint32 type = 0;
        QByteArray data;
    };
    using Values = QHash<QString, Value>;

    static bool isRoot(RegistryKey key);
    static QString normalisedPath(const QString& path);

    // Keys by root and lower-case path; open handles by the key they stand for.
    std::map<std::pair<RegistryKey, QString>, Values> m_keys;
    std::map<RegistryKey, std::pair<RegistryKey, QString>> m_openKeys;
    RegistryKey m_nextHandle = 0x100;
};

// Where the About box looks for the system information program, and the names it tries first.
QString systemInformationKeyPath();
QString systemInformationValueName();
QStringList systemInformationProgramNames();

} // namespace quillet
