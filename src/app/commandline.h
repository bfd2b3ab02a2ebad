#pragma once

#include <QString>
#include <QStringList>

namespace quillet {

// What the words after the program's name ask for: a start, perhaps with a file to open, or a
// short text to print instead of starting.
struct CommandLine
{
    enum class Action { Start, ShowHelp, ShowVersion, Refuse } action = Action::Start;
    QString fileName; // the file to open after start-up; empty for none
    QString problem; // why the words were refused
};

// `arguments` without the program's name. "--" ends the options, so a file whose name starts with
// a dash can still be named.
CommandLine readCommandLine(const QStringList& arguments);

// The full path of a file named on the command line, for a program started in `currentFolder`:
// the file the shell's other commands would find under that name. "." and repeated slashes go;
// ".." stays, since after a link it leads out of the link's target, not back to the link's folder.
QString commandLinePath(const QString& fileName, const QString& currentFolder);

// The text of --help and of a refusal, for a program started as `programName`.
QString usageText(const QString& programName);
QString versionText();

} // namespace quillet
