#pragma once

#include <QByteArray>

#include <sys/stat.h>
#include <sys/types.h>

namespace quillet {

// A new file beside the target that nothing else uses. Where the file system allows it, the file
// has no name until it is whole, so a save that dies part way leaves nothing behind. Otherwise it
// gets a hidden name of its own, which this process removes again unless the file was put into
// place or kept on purpose: a file is only ever removed by the save that made it.
class TemporaryFile
{
public:
    enum class Naming {
        // No name until giveName(), where the file system has unnamed files.
        UnnamedWhereAllowed,
        // A hidden name from the start: a copy that should outlive the process if it dies.
        Named,
    };

    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { discard(); }

    // `suffix` tells what a named file is for: ".tmp" for the new text on its way to replace the
    // target, ".old" for a copy of the old text that the user may need should the save not end.
    // False, with errno set, when no file could be made.
    bool create(const QByteArray& folder, const QByteArray& targetName, const char* suffix,
        mode_t mode, Naming naming);

    int fd() const { return m_fd; }
    const QByteArray& path() const { return m_path; }

    // Gives an unnamed file its hidden name beside the target, the step before the rename. The
    // file is whole by now, so a save that dies between the two leaves the complete new text.
    bool giveName();

    bool close();

    // Closes the file and removes its name, but only while the name still leads to this file.
    void discard();

    // Keeps the file: after a successful rename its name belongs to the target, and a copy the
    // user may still need stays.
    void release() { m_path.clear(); }

private:
    QByteArray nextName() const;

    QByteArray m_stem;
    const char* m_suffix = "";
    QByteArray m_path;
    struct stat m_status
    {
    };
    int m_fd = -1;
};

} // namespace quillet
