// Opens the document named on the command line in the whole program and saves it over and over,
// alternating between two texts, until it is killed. Prints "saving" as each save starts and
// "saved" with the milliseconds it took as it ends, so the test that kills it knows when it saves.
#include "savevariants.h"
#include "support/programfixture.h"

#include "mainwindow/quillet.h"
#include "platform/textview/textbox.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace quillet;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: faults_saveloop <document>\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);

    ProgramFixture fixture;
    if (!fixture.load()) {
        std::fputs("the program did not start\n", stderr);
        return 2;
    }
    Quillet& window = fixture.window();
    fixture.services.fileAnswers.enqueue(path);
    window.menus().Open1->trigger();
    if (!fixture.services.messages.isEmpty() || window.state().FileName != path) {
        std::fputs("the document did not open\n", stderr);
        return 2;
    }
    const QByteArray opened = saveVariant(0);
    int next = window.Text1().text().size() + 2 == opened.size() ? 1 : 0;
    QString texts[2];
    for (int variant = 0; variant < 2; ++variant) {
        texts[variant] = QString::fromLatin1(saveVariant(variant));
        texts[variant].chop(2);
    }

    for (;;) {
        window.Text1().setText(texts[next]);
        std::fputs("saving\n", stdout);
        std::fflush(stdout);
        QElapsedTimer saving;
        saving.start();
        window.menus().Save->trigger();
        const qint64 took = saving.elapsed();
        if (!fixture.services.messages.isEmpty() || window.state().Dirty) {
            std::fprintf(stderr, "the save failed: %s\n",
                qPrintable(fixture.services.messages.value(0).text));
            return 1;
        }
        std::printf("saved %lld\n", static_cast<long long>(took));
        std::fflush(stdout);
        next = 1 - next;
    }
}
