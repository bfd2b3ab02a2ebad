// The whole program with a large document, running one command under a limit on its address space
// far below a copy of the text. Prints what the user was shown, whether the document and the file
// stayed as they were and, for a save, whether the file saved holds the text; a crash shows as the
// process dying instead.
#include "documentsnapshot.h"
#include "support/programfixture.h"

#include "mainwindow/quillet.h"
#include "platform/textview/textbox.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <cstdio>
#include <sys/resource.h>

using namespace quillet;

namespace {

// Lines of text, about `megabytes` of them, the same on every run.
QString largeText(int megabytes)
{
    QString text;
    text.reserve(megabytes * 1000 * 1000);
    for (int line = 0; text.size() < megabytes * 1000 * 1000; ++line)
        text += QStringLiteral("Line %1 of the large document, with enough words to fill it.\r\n")
                    .arg(line);
    return text;
}

QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(unreadable)";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// The address space in use now, in bytes.
rlim_t addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').value(0).toULongLong()) * 1024;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: faults_memorylimit <command>\n", stderr);
        return 2;
    }
    const QByteArray command = argv[1];
    ProgramFixture fixture;
    if (!fixture.start()) {
        std::fputs("the program did not start\n", stderr);
        return 2;
    }
    Quillet& window = fixture.window();
    const QString document = fixture.writeFile(QStringLiteral("large.txt"), largeText(24).toUtf8());
    const QString other = QDir(fixture.folder()).filePath(QStringLiteral("other.txt"));
    if (command != "Open") {
        fixture.services.fileAnswers.enqueue(document);
        window.menus().Open1->trigger();
        // The rest of the file read, as it would be long before the user's next command.
        window.finishOpening();
        if (window.state().FileName != document) {
            std::fputs("the document did not open\n", stderr);
            return 2;
        }
    }
    if (command == "Save") {
        window.Text1().setSelStart(0);
        window.Text1().setSelText(QStringLiteral("edited "));
    } else if (command == "Paste") {
        fixture.services.clipboard = largeText(24);
    } else if (command == "Middle button") {
        fixture.services.selection = largeText(24);
    } else if (command == "Typing" || command == "Delete") {
        // Everything selected with the keys, as Select All refuses a text this long.
        window.Text1().setFocus();
        QTest::keyClick(&window.Text1(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(&window.Text1(), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (command == "Undo") {
        // Deleting everything, so that Undo brings the whole text back.
        window.Text1().select(0, window.Text1().length());
        Q_EMIT window.menus().Edit->aboutToShow();
        window.menus().Delete->trigger();
    }
    const DocumentSnapshot before = DocumentSnapshot::of(window);
    const QByteArray fileBefore = fileDigest(document);

    rlimit original {};
    ::getrlimit(RLIMIT_AS, &original);
    rlimit limited = original;
    // Room for a few ordinary allocations, far from enough for a copy of the text.
    limited.rlim_cur = addressSpaceInUse() + 16 * 1024 * 1024;
    if (::setrlimit(RLIMIT_AS, &limited) != 0) {
        std::fputs("the limit could not be set\n", stderr);
        return 2;
    }
    fixture.services.fileAnswers.enqueue(command == "Save As" ? other : document);
    const int messagesBefore = int(fixture.services.messages.size());
    if (command == "Open")
        window.menus().Open1->trigger();
    else if (command == "Save")
        window.menus().Save->trigger();
    else if (command == "Save As")
        window.menus().Save_As->trigger();
    else if (command == "Typing")
        QTest::keyClick(&window.Text1(), Qt::Key_X);
    else if (command == "Delete")
        QTest::keyClick(&window.Text1(), Qt::Key_Delete);
    else if (command == "Middle button")
        QTest::mouseClick(window.Text1().viewport(), Qt::MiddleButton, {}, QPoint(5, 5));
    else if (command == "Paste" || command == "Undo") {
        Q_EMIT window.menus().Edit->aboutToShow();
        (command == "Paste" ? window.menus().Paste : window.menus().Undo)->trigger();
    }
    ::setrlimit(RLIMIT_AS, &original);

    for (qsizetype i = messagesBefore; i < fixture.services.messages.size(); ++i) {
        const FakeServices::Message& shown = fixture.services.messages[i];
        std::printf("message %s|%s\n", qPrintable(shown.title), qPrintable(shown.text));
    }
    std::printf("document %s\n", DocumentSnapshot::of(window) == before ? "unchanged" : "changed");
    std::printf("file %s\n", fileDigest(document) == fileBefore ? "unchanged" : "changed");
    std::printf("other file %s\n", QFile::exists(other) ? "made" : "absent");
    if (command == "Save" || command == "Save As") {
        QFile saved(command == "Save" ? document : other);
        const bool holdsText = saved.open(QIODevice::ReadOnly)
            && saved.readAll() == (window.Text1().text() + QStringLiteral("\r\n")).toUtf8();
        std::printf("saved file %s\n", holdsText ? "holds the text" : "differs");
    }
    return 0;
}
