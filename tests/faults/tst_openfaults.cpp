// Open of whatever a user may choose that is no text file it can take: each is refused with a
// message while the document stays exactly as it was.
#include "documentsnapshot.h"
#include "support/programfixture.h"
#include "support/systemfaults.h"

#include "mainwindow/quillet.h"
#include "platform/textview/textbox.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillet;

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Closes a descriptor the test holds open for the length of a case.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

class OpenFaultsTest : public QObject
{
    Q_OBJECT
private slots:
    void refusedOpenLeavesTheDocument_data();
    void refusedOpenLeavesTheDocument();
};

void OpenFaultsTest::refusedOpenLeavesTheDocument_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // {path} stands for the chosen path

    QTest::newRow("file that vanished after it was chosen") << "vanished"
                                                            << "The file {path} does not exist.";
    QTest::newRow("folder that vanished after the file was chosen")
        << "folder vanished"
        << "The file {path} does not exist.";
    QTest::newRow("file without read permission") << "unreadable"
                                                  << "Permission denied: {path} cannot be read.";
    QTest::newRow("folder") << "folder"
                            << "{path} is a folder, not a file.";
    QTest::newRow("endless device") << "/dev/zero"
                                    << "{path} is not a regular file.";
    QTest::newRow("empty device") << "/dev/null"
                                  << "{path} is not a regular file.";
    QTest::newRow("link to a device") << "link to /dev/zero"
                                      << "{path} is not a regular file.";
    QTest::newRow("pipe with no writer") << "fifo"
                                         << "{path} is not a regular file.";
    QTest::newRow("pipe with a writer that never writes") << "fifo with writer"
                                                          << "{path} is not a regular file.";
}

void OpenFaultsTest::refusedOpenLeavesTheDocument()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    QCOMPARE(::chmod(native(fixture.folder()).constData(), 0755), 0);
    const QDir dir(fixture.folder());
    const QString current = fixture.writeFile(QStringLiteral("current.txt"), "current\r\ntext\r\n");
    fixture.services.fileAnswers.enqueue(current);
    trigger(window.menus().Open1);
    window.Text1().setSelStart(window.Text1().length());
    window.Text1().setSelText(QStringLiteral(" edited"));
    QVERIFY(window.state().Dirty);
    const DocumentSnapshot before = DocumentSnapshot::of(window);

    QString path = dir.filePath(QStringLiteral("chosen.txt"));
    Descriptor writer;
    bool ordinary = false;
    if (kind == u"vanished") {
        QFile::remove(fixture.writeFile(QStringLiteral("chosen.txt"), "gone\r\n"));
    } else if (kind == u"folder vanished") {
        QVERIFY(dir.mkdir(QStringLiteral("gone")));
        path = fixture.writeFile(QStringLiteral("gone/chosen.txt"), "gone\r\n");
        QVERIFY(QDir(dir.filePath(QStringLiteral("gone"))).removeRecursively());
    } else if (kind == u"unreadable") {
        fixture.writeFile(QStringLiteral("chosen.txt"), "secret\r\n");
        QCOMPARE(::chmod(native(path).constData(), 0200), 0);
        ordinary = true;
    } else if (kind == u"folder") {
        path = dir.filePath(QStringLiteral("AppFiles"));
    } else if (kind.startsWith(u"/dev/")) {
        path = kind;
    } else if (kind == u"link to /dev/zero") {
        QCOMPARE(::symlink("/dev/zero", native(path).constData()), 0);
    } else if (kind.startsWith(u"fifo")) {
        QCOMPARE(::mkfifo(native(path).constData(), 0644), 0);
        if (kind == u"fifo with writer") {
            writer.fd = ::open(native(path).constData(), O_RDWR | O_CLOEXEC);
            QVERIFY(writer.fd >= 0);
        }
    } else {
        QFAIL(qPrintable(kind));
    }

    fixture.services.messageAnswers.enqueue(MessageResult::No); // do not save first
    fixture.services.fileAnswers.enqueue(path);
    {
        const OrdinaryUser user;
        if (ordinary && !user.isOrdinary())
            QSKIP("Running as root and cannot switch to an ordinary user, so permissions would "
                  "not apply");
        trigger(window.menus().Open1);
    }

    QCOMPARE(fixture.services.messages.size(), 2);
    QCOMPARE(fixture.services.messages.first().title, QStringLiteral("Save"));
    const FakeServices::Message& shown = fixture.services.messages.last();
    QCOMPARE(shown.title, QStringLiteral("Error"));
    QCOMPARE(shown.buttons, int(MessageButtons::Ok));
    QCOMPARE(shown.text, QString(reason).replace(QStringLiteral("{path}"), path));
    QCOMPARE(DocumentSnapshot::of(window), before);
    QCOMPARE(fixture.readFile(current), QByteArray("current\r\ntext\r\n"));
}

QTEST_MAIN(OpenFaultsTest)
#include "tst_openfaults.moc"
