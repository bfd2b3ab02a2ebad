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

// The text of --help and of a refusal, for a program started as `programName`.
QString usageText(const QString& programName);
QString versionText();

} // namespace quillet
