// Open of whatever a user may choose: each file either opens and saves back byte for byte, or is
// refused with a message while the document stays exactly as it was.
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

QByteArray repeated(const QByteArray& unit, qsizetype times)
{
    return unit.repeated(times);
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
    void opensAndSavesBackByteForByte_data();
    void opensAndSavesBackByteForByte();
    void refusedOpenLeavesTheDocument_data();
    void refusedOpenLeavesTheDocument();
};

void OpenFaultsTest::opensAndSavesBackByteForByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // what the text box holds; null when not checked
    QTest::addColumn<QByteArray>("saved");

    // A saved file always ends with one line break, which Open takes off again; so a file that
    // ends with one comes back as it was, and one without gains it.
    QTest::newRow("0-byte file, saved as one line break")
        << QByteArray() << QString() << QByteArray("\r\n");
    QTest::newRow("NUL bytes") << QByteArray("a\0b\0\0c\r\n\0\r\n", 11)
                               << QString::fromUtf16(u"a\0b\0\0c\r\n\0", 9)
                               << QByteArray("a\0b\0\0c\r\n\0\r\n", 11);
    QTest::newRow("invalid UTF-8 reads as 8-bit text")
        << QByteArray("caf\xE9 \xC3\x28 \xED\xA0\x80 \xF4\x90\x80\x80 \xC0\xAF \xFF\r\n")
        << QString()
        << QByteArray("caf\xE9 \xC3\x28 \xED\xA0\x80 \xF4\x90\x80\x80 \xC0\xAF \xFF\r\n");
    QTest::newRow("UTF-8 cut short at the end")
        << QByteArray("ok \xE2\x82") << QString() << QByteArray("ok \xE2\x82\r\n");
    QTest::newRow("UTF-8 byte-order mark is kept")
        << QByteArray("\xEF\xBB\xBFhello\r\n") << QStringLiteral("\uFEFFhello")
        << QByteArray("\xEF\xBB\xBFhello\r\n");
    QTest::newRow("two byte-order marks")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx\r\n") << QStringLiteral("\uFEFF\uFEFFx")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx\r\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r\r\r\n") << QStringLiteral("a\rb\r\r")
                             << QByteArray("a\rb\r\r\r\n");
    QTest::newRow("lone LF") << QByteArray("a\nb\n\n\r\n") << QStringLiteral("a\nb\n\n")
                             << QByteArray("a\nb\n\n\r\n");
    QTest::newRow("LF CR and CR CR LF")
        << QByteArray("a\n\rb\r\r\nc\r\n") << QStringLiteral("a\n\rb\r\r\nc")
        << QByteArray("a\n\rb\r\r\nc\r\n");
    QTest::newRow("a lone CR as the only break is the file's line break")
        << QByteArray("abc\r") << QStringLiteral("abc") << QByteArray("abc\r");
    QTest::newRow("no-break space in UTF-8")
        << QByteArray("a\xC2\xA0\x62\r\n") << QStringLiteral("a\u00A0b")
        << QByteArray("a\xC2\xA0\x62\r\n");
    QTest::newRow("no-break space in 8-bit text")
        << QByteArray("a\xA0\x62\r\n") << QStringLiteral("a\u00A0b") << QByteArray("a\xA0\x62\r\n");
    QTest::newRow("line and paragraph separators")
        << QByteArray("a\xE2\x80\xA8\x62\xE2\x80\xA9\x63\r\n") << QStringLiteral("a\u2028b\u2029c")
        << QByteArray("a\xE2\x80\xA8\x62\xE2\x80\xA9\x63\r\n");
    QTest::newRow("characters the view uses itself")
        << QByteArray("\xEF\xB7\x90\xEF\xB7\x91\xEF\xBF\xBC\xEF\xBF\xBD\r\n")
        << QStringLiteral("\uFDD0\uFDD1\uFFFC\uFFFD")
        << QByteArray("\xEF\xB7\x90\xEF\xB7\x91\xEF\xBF\xBC\xEF\xBF\xBD\r\n");
    QTest::newRow("characters beyond the basic plane")
        << QByteArray("\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\r\n") << QString()
        << QByteArray("\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\r\n");
    QTest::newRow("2 MB on one line") << repeated("x", 2 << 20) + "\r\n"
                                      << QString() << repeated("x", 2 << 20) + "\r\n";
    QTest::newRow("2 MB line of two-byte UTF-8 characters") << repeated("\xC3\xA9", 1 << 20)
            + "\r\n" << QString(1 << 20, u'\u00E9') << repeated("\xC3\xA9", 1 << 20) + "\r\n";
    QTest::newRow("2 MB line of 8-bit text")
        << repeated("\xE9", 2 << 20) + "\r\n"
        << QString(2 << 20, u'\u00E9') << repeated("\xE9", 2 << 20) + "\r\n";
    QTest::newRow("many empty lines")
        << repeated("\r\n", 100000) << QString() << repeated("\r\n", 100000);
}

void OpenFaultsTest::opensAndSavesBackByteForByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QByteArray, saved);

    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    const QString path = fixture.writeFile(QStringLiteral("doc.txt"), bytes);
    fixture.services.fileAnswers.enqueue(path);
    trigger(window.menus().Open1);
    QCOMPARE(fixture.services.messages.size(), 0);
    if (!text.isNull())
        QCOMPARE(window.Text1().text(), text);
    QCOMPARE(window.windowTitle(), QStringLiteral("Orv Quillet - ") + path);
    QVERIFY(!window.state().Dirty);
    QVERIFY(window.state().HasFile);

    const QString copy = QDir(fixture.folder()).filePath(QStringLiteral("copy.txt"));
    fixture.services.fileAnswers.enqueue(copy);
    trigger(window.menus().Save_As);
    QCOMPARE(fixture.services.messages.size(), 0);
    const QByteArray written = fixture.readFile(copy);
    if (written != saved) {
        qsizetype first = 0;
        while (first < written.size() && first < saved.size() && written[first] == saved[first])
            ++first;
        QFAIL(qPrintable(QStringLiteral("%1 bytes saved, %2 expected, first difference at %3")
                             .arg(written.size())
                             .arg(saved.size())
                             .arg(first)));
    }
    QCOMPARE(fixture.readFile(path), bytes);
}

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
    QTest::newRow("file too large to edit")
        << "huge"
        << "{path} is too large to open: it holds more than 1 GB.";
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
    } else if (kind == u"huge") {
        // Sparse: it takes no room on the disk, but reading it would take gigabytes of memory.
        fixture.writeFile(QStringLiteral("chosen.txt"), QByteArray());
        QCOMPARE(::truncate(native(path).constData(), (off_t(1) << 30) + 1), 0);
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
