#pragma once

#include <QAbstractFileIconProvider>
#include <QMimeDatabase>

namespace quillet {

// Icons and type names for the file dialogs from a file's name and kind alone. The toolkit's own
// provider learns a file's type by reading its first bytes, which never returns for a pipe nobody
// writes to or a device such as /proc/kmsg, and would hang the dialog on a folder that holds one.
class FileIconsByName : public QAbstractFileIconProvider
{
public:
    FileIconsByName();

    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    QMimeType typeByName(const QFileInfo& info) const;

    QMimeDatabase m_types;
};

} // namespace quillet
