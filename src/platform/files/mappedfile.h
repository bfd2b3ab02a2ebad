#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace quillet {

// A file mapped read-only into memory, unmapped when the last holder lets go. Its bytes are the
// file's own pages: another program that shortens or rewrites the file changes them too, so they
// are read only through copyGuarded and checked against what was indexed.
class MappedFile
{
public:
    // Maps the first `size` bytes of the open file `fd`, named `path`; nothing, with errno set,
    // when that fails.
    static std::shared_ptr<const MappedFile> map(int fd, qint64 size, const QString& path);
    // The live mapping whose bytes `bytes` are, if any: how the bytes handed around as a plain
    // QByteArray (which cannot own a mapping) find the mapping again.
    static std::shared_ptr<const MappedFile> holding(const QByteArray& bytes);

    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const char* data() const { return m_data; }
    qint64 size() const { return m_size; }
    const QString& path() const { return m_path; }
    // Which file is mapped: its device and inode.
    quint64 device() const { return m_device; }
    quint64 inode() const { return m_inode; }
    // The bytes, not copied: valid while this mapping lives.
    QByteArray bytes() const { return QByteArray::fromRawData(m_data, m_size); }

private:
    MappedFile(const char* data, qint64 size, const QString& path);

    const char* m_data;
    qint64 m_size;
    QString m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
};

} // namespace quillet
