/*
 * Reads and writes the numbered one-value settings files in the folder that settingsFolderFor
 * picks. The constructor decides once whether that folder may be read. If the folder exists but
 * fails the ownership check, a reason is stored in m_distrust, and from then on readField answers
 * from the built-in values instead of the files. readField throws StartupFailure for a missing
 * folder, an unreadable file or content with no field. readFlag builds on readField to compare a
 * field with 1, and writeValue replaces a whole file through the safe writer.
 */
#include "settingsfolder.h"

#include "settingslocation.h"

#include "platform/files/documentcodec.h"
#include "platform/files/filereader.h"
#include "platform/files/ownedfiles.h"
#include "platform/files/safefilewriter.h"

#include <QDir>
#include <QFileInfo>

namespace quillet {

namespace {

// The values the program is installed with, for a folder that may not be read.
const char* const InstalledDefaults[] = {
    "Courier New",
    "12",
    "0",
    "0",
    "0",
    "0",
    "1",
    "111111",
};

} // namespace

SettingsFolder::SettingsFolder(const QString& programFolder)
    : m_folder(settingsFolderFor(programFolder))
{
    // A folder that does not exist leaves m_distrust empty, so later reads throw MissingFolder
    // instead of falling back to the built-in values.
    if (!QFileInfo(m_folder).isDir())
        return;
    const OwnershipCheck check = checkOwnedFolder(m_folder, TrustedOwner::UserOrRoot);
    if (!check.trusted())
        m_distrust = QStringLiteral("The settings in %1 were not read, because %2. The editor "
                                    "starts with its default settings and will not save them "
                                    "there.")
                         .arg(m_folder, check.reason);
}

QString SettingsFolder::filePath(int number) const
{
    return QDir(m_folder).filePath(QStringLiteral("AppFile%1.DLL").arg(number));
}

SettingsField SettingsFolder::readField(int number) const
{
    if (!m_distrust.isEmpty()) {
        // File number n maps to entry n - 1, so file 1 reads the first entry. The appended line
        // end makes the content non-empty, so readFirstField always yields a field and the
        // dereference holds.
        const QString value = QString::fromLatin1(InstalledDefaults[number - 1]);
        return *readFirstField(QString(value + QStringLiteral("\r\n")));
    }
    // The folder's existence is checked again on every read, not only when the object is built.
    if (!QFileInfo(m_folder).isDir())
        throw StartupFailure { StartupFailure::Kind::MissingFolder, {} };
    const QString path = filePath(number);
    const ReadResult file = readOwnedFile(path, TrustedOwner::UserOrRoot);
    if (!file.ok)
        throw StartupFailure { StartupFailure::Kind::Other, file.error };
    // The file's bytes are decoded to text before the first field is taken. An empty optional
    // means the decoded text held no field at all.
    const std::optional<SettingsField> field = readFirstField(decodeDocument(file.bytes).text);
    if (!field)
        throw StartupFailure { StartupFailure::Kind::Other,
            QStringLiteral("Input past end of file: the settings file %1 is empty.").arg(path) };
    return *field;
}

bool SettingsFolder::readFlag(int number) const
{
    const SettingsField field = readField(number);
    QString failure;
    // A text field that is not a number leaves on false and fills failure, so the error is told
    // apart by failure, not by on.
    const bool on = fieldIsOne(field, &failure);
    if (!failure.isEmpty())
        throw StartupFailure { StartupFailure::Kind::Other,
            QStringLiteral("%1: the settings file %2 holds \"%3\" where a number belongs.")
                .arg(failure, filePath(number), field.text) };
    return on;
}

bool SettingsFolder::writeValue(int number, const QString& value, QString* error) const
{
    QString problem;
    // The value is encoded as UTF-8 and ends with CR LF, the line end that readFirstField stops
    // at. A value that cannot be encoded is reported through error, and no file is touched.
    const std::optional<QByteArray> bytes
        = encodeDocument(value + QStringLiteral("\r\n"), TextEncoding::Utf8, &problem);
    if (!bytes) {
        *error = problem;
        return false;
    }
    // Only complete bytes reach the writer. On a failed write, the writer's message is passed on
    // through error.
    const WriteResult written = writeFileSafely(filePath(number), *bytes, WriteKind::OwnFile);
    if (!written.ok)
        *error = written.error;
    return written.ok;
}

} // namespace quillet
