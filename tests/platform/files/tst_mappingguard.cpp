// Copies out of a mapped file that another program shortens: the guard turns the fault into a
// failed copy on the thread that made it, and leaves every other SIGBUS as deadly as ever.
#include "support/sanitizer.h"

#include "platform/files/mappedfile.h"
#include "platform/files/mappingguard.h"

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quillet;

namespace {

constexpr qint64 Page = 4096;

// A file of `pages` pages of letters, mapped whole, then cut to its first page.
struct ShortenedMapping
{
    QTemporaryDir folder;
    std::shared_ptr<const MappedFile> mapping;

    explicit ShortenedMapping(qint64 pages)
    {
        const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("mapped.txt")));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        const QByteArray bytes(pages * Page, 'x');
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            return;
        mapping = MappedFile::map(fd, bytes.size(), QString::fromUtf8(path));
        if (::ftruncate(fd, Page) != 0)
            mapping.reset();
        ::close(fd);
    }
};

} // namespace

class MappingGuardTest : public QObject
{
    Q_OBJECT
private slots:
    void copiesWhatTheFileStillHolds();
    void aFaultFailsTheCopyEveryTimeOnEveryThread();
    void aFaultOutsideTheGuardStillEndsTheProgram();
};

void MappingGuardTest::copiesWhatTheFileStillHolds()
{
    const ShortenedMapping file(4);
    QVERIFY(file.mapping);
    QByteArray copy(Page, '\0');
    QVERIFY(copyGuarded(copy.data(), file.mapping->data(), size_t(Page)));
    QCOMPARE(copy, QByteArray(Page, 'x'));
    QCOMPARE(MappedFile::holding(file.mapping->bytes()), file.mapping);
    QVERIFY(!MappedFile::holding(QByteArray(Page, 'x')));
}

void MappingGuardTest::aFaultFailsTheCopyEveryTimeOnEveryThread()
{
    const ShortenedMapping file(4);
    QVERIFY(file.mapping);
    QByteArray copy(2 * Page, '\0');
    const auto pastTheEnd
        = [&] { return copyGuarded(copy.data(), file.mapping->data() + Page, size_t(2 * Page)); };
    // Twice: the signal must not stay blocked after the first jump out of its handler.
    QVERIFY(!pastTheEnd());
    QVERIFY(!pastTheEnd());
    bool onAnotherThread = true;
    std::thread([&] { onAnotherThread = pastTheEnd(); }).join();
    QVERIFY(!onAnotherThread);
    // A copy that straddles the end fails too, rather than passing part of it off as whole.
    QVERIFY(!copyGuarded(copy.data(), file.mapping->data(), size_t(2 * Page)));
}

void MappingGuardTest::aFaultOutsideTheGuardStillEndsTheProgram()
{
    const ShortenedMapping file(4);
    QVERIFY(file.mapping);
    QByteArray copy(Page, '\0');
    QVERIFY(!copyGuarded(copy.data(), file.mapping->data() + Page, size_t(Page))); // installed
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const volatile char* past = file.mapping->data() + 2 * Page;
        [[maybe_unused]] const char byte = *past;
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
#if defined(QUILLET_ADDRESS_SANITIZER)
    // The sanitizer's own handler, the one before the guard's, reports the fault and exits.
    if (WIFEXITED(status)) {
        QVERIFY(WEXITSTATUS(status) != 0);
        return;
    }
#endif
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGBUS);
}

QTEST_GUILESS_MAIN(MappingGuardTest)
#include "tst_mappingguard.moc"
