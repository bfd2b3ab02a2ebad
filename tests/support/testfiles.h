#pragma once

// Making and reading the files a test works on, by the names' own bytes, so that a name that is
// not UTF-8 reaches the system as it is.

#include "platform/files/filenames.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <sys/stat.h>

namespace quillet {

inline QByteArray native(const QString& path)
{
    return nativeFileName(path);
}

// Writes `bytes` to `path` and gives it `mode`.
inline void put(const QString& path, const QByteArray& bytes, mode_t mode = 0644)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QCOMPARE(::chmod(native(path).constData(), mode), 0);
}

inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The file itself, not where a link leads.
inline struct stat statusOf(const QString& path)
{
    struct stat status
    {
    };
    ::lstat(native(path).constData(), &status);
    return status;
}

} // namespace quillet
