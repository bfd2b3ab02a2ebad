#include "app/commandline.h"
#include "app/program.h"
#include "app/qtservices.h"
#include "mainwindow/quillet.h"
#include "platform/desktop/displayplatform.h"
#include "platform/files/filenames.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << quillet::fileNameFromNative(argv[i]);
    const quillet::CommandLine command = quillet::readCommandLine(arguments);
    const QString programName = QFileInfo(QFile::decodeName(argv[0])).fileName();
    switch (command.action) {
    case quillet::CommandLine::Action::ShowHelp:
        std::fputs(qPrintable(quillet::usageText(programName)), stdout);
        return 0;
    case quillet::CommandLine::Action::ShowVersion:
        std::fputs(qPrintable(quillet::versionText()), stdout);
        return 0;
    case quillet::CommandLine::Action::Refuse:
        std::fprintf(stderr, "%s: %s\n%s", qPrintable(programName), qPrintable(command.problem),
            qPrintable(quillet::usageText(programName)));
        return 2;
    case quillet::CommandLine::Action::Start:
        break;
    }

    quillet::preferX11Display();
    // The toolkit sees no arguments: the program takes no configuration from its command line.
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Orv Quillet"));
    // Lets the desktop match the running program to its installed entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("orv-quillet"));
    // The program ends only through its own exit path, which writes the settings first.
    QApplication::setQuitOnLastWindowClosed(false);

    quillet::QtServices services;
    quillet::Program program(services);
    if (!program.load())
        return 1;
    // Opened once the window is up, as if the user had chosen the file in the Open dialog, which
    // gives full paths, resolved as the shell would.
    program.show(command.fileName.isEmpty()
            ? QString()
            : quillet::commandLinePath(command.fileName, quillet::currentFolderName()));
    return QApplication::exec();
}
