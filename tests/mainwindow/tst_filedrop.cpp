// A file dragged from a file manager onto the window opens by its name's own bytes, whether or
// not they are UTF-8, and Save writes back into that file rather than beside it.
#include "support/programfixture.h"
#include "support/testfiles.h"

#include "mainwindow/quillet.h"
#include "platform/files/filenames.h"
#include "platform/textview/textbox.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

using namespace quillet;

namespace {

// POSIX calls take the name's bytes as given. The function returns true only if every byte was
// written and close succeeded. A short write counts as failure and is not retried.
bool writeNative(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

QByteArray readNative(const QByteArray& path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    // A marker text rather than an empty array makes a failed open show up in the comparison
    // against the expected contents.
    if (fd < 0)
        return QByteArrayLiteral("(unreadable)");
    char block[4096];
    // Reading stops at end of file (0) or on error (-1). After an error, the bytes read so far are
    // returned.
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;)
        bytes.append(block, got);
    ::close(fd);
    return bytes;
}

// The names in a folder as the system holds them.
QList<QByteArray> namesIn(const QByteArray& folder)
{
    QList<QByteArray> names;
    // If the folder cannot be opened, the list is empty.
    if (DIR* listing = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(listing);
    }
    // Sorting makes the before and after lists comparable whatever order readdir returns.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class FileDropTest : public QObject
{
    Q_OBJECT
private slots:
    void dropOpensTheFileByItsBytes_data();
    void dropOpensTheFileByItsBytes();
};

void FileDropTest::dropOpensTheFileByItsBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9 menu.txt");
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("caf\xE9 menu.txt");
    // The literal "%41" must survive the trip, so the location has to carry the percent sign
    // itself encoded.
    QTest::newRow("a byte no encoding reads, and a percent sign") << QByteArray("\xFF%41.txt");
}

void FileDropTest::dropOpensTheFileByItsBytes()
{
    QFETCH(QByteArray, name);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    // A file location needs an absolute path, kept here as the system's bytes.
    const QByteArray folder = native(QDir(fixture.folder()).absolutePath());
    const QByteArray path = folder + '/' + name;
    QVERIFY(writeNative(path, "inside\n"));
    // These names are taken before the drop to show later that Save added no file beside the
    // dropped one.
    const QList<QByteArray> before = namesIn(folder);

    // As a file manager offers it: the name's bytes percent-encoded in a file location.
    QMimeData data;
    // toPercentEncoding("/") keeps slashes and encodes other bytes outside the unreserved set. For
    // example, "\xFF%41.txt" becomes "%FF%2541.txt". Each uri-list entry ends in CR LF.
    data.setData(QStringLiteral("text/uri-list"), "file://" + path.toPercentEncoding("/") + "\r\n");
    const QPointF at(window.width() / 2.0, window.height() - 4.0);
    QDragEnterEvent enter(
        at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    // The window has to accept the drag on entry before a drop is delivered.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(
        at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier, QEvent::Drop);
    QApplication::sendEvent(&window, &drop);
    QVERIFY(drop.isAccepted());
    // Both copy and move are offered, and the window must choose copy.
    QCOMPARE(drop.dropAction(), Qt::CopyAction);

    // The title shows the name as fileNameFromNative turns the bytes into text.
    const QString shownPath = fileNameFromNative(path);
    // QTRY_COMPARE keeps polling until the title matches or the wait runs out.
    QTRY_COMPARE(window.windowTitle(), QStringLiteral("Orv Quillet - ") + shownPath);
    // The file's final break does not appear in the text.
    QCOMPARE(window.Text1().text(), QStringLiteral("inside"));
    window.Text1().setFocus();
    QTest::keyClick(&window.Text1(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&window.Text1(), "!");
    trigger(window.menus().Save);
    QCOMPARE(fixture.services.messages.size(), 0);
    // The typed "!" lands before the kept final break in the very file that was dropped.
    QCOMPARE(readNative(path), QByteArray("inside!\n"));
    // No new name appears, such as one spelled from the name's decoded text.
    QCOMPARE(namesIn(folder), before);
}

QTEST_MAIN(FileDropTest)
#include "tst_filedrop.moc"
