/*
 * Turns the program's arguments into a CommandLine and supplies the help and version texts.
 * readCommandLine walks the arguments in order and returns at the first help, version or refusal.
 * commandLinePath makes a named file absolute against the current folder.
 */
#include "commandline.h"

namespace quillet {

CommandLine readCommandLine(const QStringList& arguments)
{
    CommandLine result;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        // A lone "-" is no option, so it counts as a file name. After "--" nothing is an option,
        // so a second "--" is a file name too.
        const bool isOption = !optionsEnded && argument.startsWith(u'-') && argument != u'-';
        if (isOption && argument == QStringLiteral("--")) {
            optionsEnded = true;
        } else if (isOption
            && (argument == QStringLiteral("--help") || argument == QStringLiteral("-h"))) {
            // Help wins only if it comes before any refusal: "x y --help" is refused at y, the
            // second file.
            return { CommandLine::Action::ShowHelp, {}, {} };
        } else if (isOption && argument == QStringLiteral("--version")) {
            return { CommandLine::Action::ShowVersion, {}, {} };
        } else if (isOption) {
            return { CommandLine::Action::Refuse, {},
                QStringLiteral("unknown option \"%1\"").arg(argument) };
        } else if (argument.isEmpty()) {
            return { CommandLine::Action::Refuse, {}, QStringLiteral("an empty file name") };
        } else if (!result.fileName.isEmpty()) {
            return { CommandLine::Action::Refuse, {},
                QStringLiteral("one file at a time (\"%1\" is a second)").arg(argument) };
        } else {
            result.fileName = argument;
        }
    }
    return result;
}

QString commandLinePath(const QString& fileName, const QString& currentFolder)
{
    // "a//./b" in "/home/u" becomes "/home/u/a/b"; a bare "/" leaves nothing kept and gives "/".
    const QString whole = fileName.startsWith(u'/') ? fileName : currentFolder + u'/' + fileName;
    QStringList kept;
    for (const QString& part : whole.split(u'/')) {
        if (!part.isEmpty() && part != u'.')
            kept << part;
    }
    return u'/' + kept.join(u'/');
}

QString usageText(const QString& programName)
{
    return QStringLiteral(
        "Usage: %1 [FILE]\n"
        "Orv Quillet, a plain-text editor. Opens FILE, when given, as File > Open does;\n"
        "a FILE that does not exist yet, in a folder that does, opens empty under its\n"
        "name and Save makes it.\n\n"
        "  -h, --help     show this text and end\n"
        "      --version  show the version and end\n"
        "  --             treat what follows as a file name\n")
        .arg(programName);
}

QString versionText()
{
    return QStringLiteral("Orv Quillet %1\n").arg(QStringLiteral(QUILLET_VERSION));
}

} // namespace quillet
