#pragma once

#include "settingsfield.h"

#include <QString>

#include <stdexcept>

namespace quillet {

// Why start-up could not read its settings.
struct StartupFailure
{
    enum class Kind { MissingFolder, Other } kind;
    QString description;
};

// The folder of eight one-value files: beside the program, or the user's own copy of it where the
// program's folder is not the user's to write.
class SettingsFolder
{
public:
    explicit SettingsFolder(const QString& programFolder);

    QString folderPath() const { return m_folder; }
    // Why the folder is not used, when it is there but belongs to another user or others may
    // write in it; empty when it is used. The fields then read as the installed defaults, and
    // nothing is written.
    QString distrust() const { return m_distrust; }
    QString filePath(int number) const;

    // The first field of settings file `number` (1 to 8); throws StartupFailure. A file that is
    // another user's, or that others may change, is not read and counts as a failure.
    SettingsField readField(int number) const;
    // The same, compared with 1; a field that is text and no number throws StartupFailure.
    bool readFlag(int number) const;

    // Writes `value` and a line break as the whole file, or leaves the old file as it was.
    bool writeValue(int number, const QString& value, QString* error) const;

private:
    QString m_folder;
    QString m_distrust;
};

} // namespace quillet
