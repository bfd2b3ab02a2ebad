#include "app/program.h"
#include "platform/qtservices.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orv Quillet"));
    // Lets the desktop match the running program to its installed entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("orv-quillet"));
    // The program ends only through its own exit path, which writes the settings first.
    QApplication::setQuitOnLastWindowClosed(false);

    quillet::QtServices services;
    quillet::Program program(services);
    if (!program.load())
        return 1;
    program.show();
    return QApplication::exec();
}
