// The whole program with unsaved text in it, waiting to be ended: opens the file named on the
// command line (if any), types the given text and prints "typed", then runs until it is ended.
// Its recovery copy goes to the state folder named first.
#include "support/programfixture.h"

#include "mainwindow/quillet.h"
#include "platform/textview/textbox.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include "recovery/recoverycopy.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace quillet;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fputs("usage: faults_unsavedprogram <state folder> <text> [<document>]\n", stderr);
        return 2;
    }
    ProgramFixture fixture;
    fixture.services.state = QString::fromLocal8Bit(argv[1]);
    if (!fixture.start()) {
        std::fputs("the program did not start\n", stderr);
        return 2;
    }
    Quillet& window = fixture.window();
    if (argc == 4) {
        const QString path = QString::fromLocal8Bit(argv[3]);
        fixture.services.fileAnswers.enqueue(path);
        window.menus().Open1->trigger();
        if (window.state().FileName != path) {
            std::fputs("the document did not open\n", stderr);
            return 2;
        }
    }
    // Typed at the start of the text, before an opened file's first line.
    QTest::keyClick(&window.Text1(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(&window.Text1(), QString::fromLocal8Bit(argv[2]));
    std::fputs("typed\n", stdout);
    std::fflush(stdout);
    // With QUILLET_STUCK_ON naming a pipe nobody writes to, the event loop gets stuck in it once
    // the copy of the typing is on the disk, as a main thread stuck in the kernel would.
    const QByteArray stuckOn = qgetenv("QUILLET_STUCK_ON");
    if (!stuckOn.isEmpty()) {
        const QString copy = fixture.program().recovery().path();
        while (!QFile::exists(copy))
            QTest::qWait(50);
        std::fputs("stuck\n", stdout);
        std::fflush(stdout);
        const int never = ::open(stuckOn.constData(), O_RDONLY);
        ::close(never);
    }
    return QApplication::exec();
}
