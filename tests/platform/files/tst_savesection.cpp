// A save under way when the program is told to end (a logout, a shutdown): a save that is busy
// writing is not stuck, so it ends first and only then does the program end; a save that is stuck
// in the middle of rewriting a file in place gets the file's old text put back.
#include "platform/files/endsignals.h"
#include "platform/files/savesection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quillet;

namespace {

void append(const QByteArray& path, const char* line)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    [[maybe_unused]] const ssize_t written = ::write(fd, line, std::strlen(line));
    ::close(fd);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SaveSectionTest : public QObject
{
    Q_OBJECT
private slots:
    void signalDuringABusySaveWaitsForItsEnd();
    void secondSaveDoesNotStartInsideTheFirst();
    void stuckRewriteGetsTheOldTextBack();
};

void SaveSectionTest::signalDuringABusySaveWaitsForItsEnd()
{
    QTemporaryDir dir;
    const QByteArray log = QFile::encodeName(dir.filePath(QStringLiteral("log")));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        EndSignals ending(nullptr, [&](int) { append(log, "ended\n"); });
        if (!ending.isActive())
            ::_exit(3);
        {
            const SaveSection save;
            ::kill(::getpid(), SIGTERM);
            // Writing a block at a time for twice as long as an idle event loop is given.
            const int blocks = int(EndSignals::StuckAfter.count() * 2 / 50);
            for (int block = 0; block < blocks; ++block) {
                ::usleep(50000);
                SaveSection::advance();
            }
            append(log, "saved\n");
        }
        // No event loop takes the signal here: the signals' own thread ends the program.
        for (;;)
            ::pause();
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGTERM);
    QCOMPARE(contents(QFile::decodeName(log)), QByteArray("saved\nended\n"));
}

void SaveSectionTest::secondSaveDoesNotStartInsideTheFirst()
{
    const SaveSection first;
    QVERIFY(first.entered());
    QVERIFY(SaveSection::underWay());
    {
        const SaveSection second;
        QVERIFY(!second.entered());
    }
    QVERIFY(SaveSection::underWay());
}

void SaveSectionTest::stuckRewriteGetsTheOldTextBack()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("linked.txt"));
    const QString backup = dir.filePath(QStringLiteral(".linked.txt.old"));
    const QByteArray old = QByteArray("the whole old text\n").repeated(10000);
    {
        QFile copy(backup);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(old);
    }
    {
        QFile half(file);
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write("the new text, half written");
    }
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC);
    const int backupFd = ::open(QFile::encodeName(backup).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0 && backupFd >= 0);
    SaveSection::beginRewrite(fd, backupFd);
    QVERIFY(SaveSection::undoStuckRewrite());
    QVERIFY(contents(file) == old);
    // Once only: the rewrite is no longer under way.
    QVERIFY(!SaveSection::undoStuckRewrite());
    SaveSection::endRewrite();
    ::close(fd);
    ::close(backupFd);
}

QTEST_GUILESS_MAIN(SaveSectionTest)
#include "tst_savesection.moc"
