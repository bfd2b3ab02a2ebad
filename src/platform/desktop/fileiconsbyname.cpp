/*
 * Answers the file dialogs' icon and type questions from the file name's extension and the icon
 * theme. Where the theme has no icon, it falls back to the style's generic file and folder icons.
 */
#include "platform/desktop/fileiconsbyname.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

namespace quillet {

FileIconsByName::FileIconsByName()
{
    // Folders get the themed or generic folder icon, never a custom icon set for that folder.
    setOptions(DontUseCustomDirectoryIcons);
}

QIcon FileIconsByName::icon(IconType type) const
{
    const QIcon themed = QAbstractFileIconProvider::icon(type);
    if (!themed.isNull())
        return themed;
    return QApplication::style()->standardIcon(
        type == Folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
}

QMimeType FileIconsByName::typeByName(const QFileInfo& info) const
{
    // MatchExtension looks at the name alone, so the file is never opened; a name with no known
    // extension gives the database's default type.
    return m_types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

QIcon FileIconsByName::icon(const QFileInfo& info) const
{
    // Asking whether it is a folder reads the folder entry, never the file.
    if (info.isDir())
        return icon(Folder);
    const QIcon byName = QIcon::fromTheme(typeByName(info).iconName());
    return byName.isNull() ? icon(File) : byName;
}

QString FileIconsByName::type(const QFileInfo& info) const
{
    if (info.isDir())
        return QAbstractFileIconProvider::type(info);
    if (!info.isFile())
        return QAbstractFileIconProvider::type(info);
    const QMimeType byName = typeByName(info);
    // The type's readable description is preferred, and its MIME name is used when the description
    // is empty.
    return byName.comment().isEmpty() ? byName.name() : byName.comment();
}

} // namespace quillet
