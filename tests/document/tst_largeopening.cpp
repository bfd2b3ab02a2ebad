// A large file opened in two steps, its first part at once and the whole behind it. What the
// document holds meanwhile (the typed text, the undo record, the caret) is carried over to the
// whole by its place in the file's bytes, and a file that another program rewrites or shortens
// meanwhile never becomes the document's file, whatever its size and however it is held.
#include "document/largeopening.h"
#include "platform/files/fileidentity.h"
#include "platform/files/filereader.h"
#include "platform/text/backgroundindex.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillet;

namespace {

QByteArray linesOfAbout(qint64 bytes, const QByteArray& line)
{
    QByteArray lines;
    lines.reserve(bytes + line.size());
    for (int number = 0; lines.size() < bytes; ++number)
        lines += QByteArray::number(number) + ' ' + line + '\n';
    return lines;
}

bool writeOld(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    // A file written a while ago, as files opened usually are.
    const timespec times[2] = { { 1'700'000'000, 0 }, { 1'700'000'000, 0 } };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// What another program does to the file while the editor reads it.
enum class Change { None, RewriteInPlace, Shorten };

// On the reading thread: no test macros here, a failure shows as an unchanged file.
void change(const QString& path, Change how, qint64 size)
{
    const QByteArray name = QFile::encodeName(path);
    if (how == Change::Shorten) {
        [[maybe_unused]] const int cut = ::truncate(name.constData(), size / 3);
    } else if (how == Change::RewriteInPlace) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        const QByteArray other(int(size / 2), 'x');
        [[maybe_unused]] const ssize_t written
            = ::pwrite(fd, other.constData(), size_t(other.size()), off_t(size / 2));
        ::close(fd);
    }
}

BackgroundIndex::Result readInTheBackground(BackgroundIndex::Read read)
{
    BackgroundIndex index(std::move(read), [] {});
    return index.take();
}

} // namespace

class LargeOpeningTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fileChangedWhileTheRestIsReadNeverStandsForTheFile_data();
    void fileChangedWhileTheRestIsReadNeverStandsForTheFile();
    void textUndoRecordAndCaretKeepTheirBytesInTheWhole();
    void fileWithoutRoomAfterAllIsReadOnDemand();
};

void LargeOpeningTest::initTestCase()
{
    // readFileBytes reads every file on demand, as it reads those too large for memory;
    // readWholeFile reads into memory whatever the size.
    qputenv(ReadOnDemandOverVariable, "0");
}

void LargeOpeningTest::fileChangedWhileTheRestIsReadNeverStandsForTheFile_data()
{
    QTest::addColumn<bool>("mapped");
    QTest::addColumn<int>("changeNumber");
    QTest::newRow("read into memory, left alone") << false << int(Change::None);
    QTest::newRow("read into memory, rewritten in place part way")
        << false << int(Change::RewriteInPlace);
    QTest::newRow("read into memory, shortened part way") << false << int(Change::Shorten);
    QTest::newRow("read on demand, left alone") << true << int(Change::None);
    QTest::newRow("read on demand, rewritten in place before it is indexed")
        << true << int(Change::RewriteInPlace);
    QTest::newRow("read on demand, shortened before it is indexed") << true << int(Change::Shorten);
}

void LargeOpeningTest::fileChangedWhileTheRestIsReadNeverStandsForTheFile()
{
    QFETCH(bool, mapped);
    QFETCH(int, changeNumber);
    const auto how = Change(changeNumber);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.log"));
    const QByteArray bytes = linesOfAbout(24 << 20, "of a log that another program may change");
    QVERIFY(writeOld(path, bytes));

    const std::optional<FileIdentity> opened = identityOf(path);
    const std::shared_ptr<const ByteText> start
        = firstPartOf(readFileStart(path, FirstPartBytes).bytes);
    QVERIFY(start);
    BackgroundIndex::Read read;
    if (mapped) {
        read = [&](const ReadProgress&) {
            ReadResult file = readFileBytes(path);
            change(path, how, bytes.size());
            return file;
        };
    } else {
        // Part way through the read, as the other program would.
        read = [&](const ReadProgress& progress) {
            std::atomic<bool> changed { false };
            return readWholeFile(path, [&](qint64 done, qint64 total) {
                if (done > total / 2 && !changed.exchange(true))
                    change(path, how, bytes.size());
                return progress ? progress(done, total) : true;
            });
        };
    }
    const BackgroundIndex::Result rest = readInTheBackground(read);
    QVERIFY(!mapped || !rest.text || rest.text->readsOnDemand());
    const QString problem = restOfFileProblem(path, *start, rest, opened, identityOf(path));
    if (how == Change::None)
        QCOMPARE(problem, QString());
    else
        QCOMPARE(problem,
            path + QStringLiteral(" was changed by another program while it was being opened."));
}

// The first part is UTF-8; bytes far on make the whole file Windows-1252, so every position
// after the first "é" moves. What was typed, the caret and the undo snapshots keep their bytes.
void LargeOpeningTest::textUndoRecordAndCaretKeepTheirBytesInTheWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.txt"));
    // A few stray bytes still read as UTF-8: far more of them than the start's characters of two
    // bytes make the file Windows-1252.
    const QByteArray bytes = linesOfAbout(64, "caf\xc3\xa9 line") + linesOfAbout(12 << 20, "line")
        + "last caf" + QByteArray(64, '\xe9') + '\n';
    QVERIFY(writeOld(path, bytes));
    const std::shared_ptr<const ByteText> start
        = firstPartOf(readFileStart(path, FirstPartBytes).bytes);
    QVERIFY(start);
    QCOMPARE(start->encoding(), TextEncoding::Utf8);
    const std::shared_ptr<const ByteText> whole = indexedOnEveryCore(readWholeFile(path).bytes);
    QCOMPARE(whole->encoding(), TextEncoding::Windows1252);

    // The file as opened is the undo record; "Z" is typed at the start of the third line, and
    // the caret stands after it.
    const PieceText opened(start, start->length());
    DocumentRecord record;
    record.UndoBefore = opened;
    record.UndoAfter = opened;
    PieceText typed = opened;
    const qsizetype third = start->lineStart(2);
    typed.replace(third, 0, QStringLiteral("Z"));
    record.PrevText = typed;
    record.Dirty = true;

    const HandOver handOver(start, whole);
    const PieceText text = handOver.carry(typed);
    const qsizetype caret = handOver.carryPosition(typed, third + 1);
    handOver.carryRecord(record, text);

    const qsizetype thirdInWhole = whole->lineStart(2);
    QCOMPARE(caret, thirdInWhole + 1);
    QCOMPARE(text.mid(thirdInWhole - 2, 4), QStringLiteral("\r\nZ2"));
    const PieceText asOpened(whole, documentLengthOf(*whole));
    QVERIFY(record.UndoAfter == asOpened);
    QVERIFY(record.UndoBefore == asOpened);
    QVERIFY(record.PrevText == text);
    QCOMPARE(record.PrevLength, text.length());
    QCOMPARE(record.Encoding, TextEncoding::Windows1252);
    QCOMPARE(text.length(), asOpened.length() + 1);
}

// A file judged to fit when Open began may no longer fit when its bytes are held and indexed
// (threads and what else the program took meanwhile count against a limit): the whole is then
// read on demand, never refused after its first part was shown.
void LargeOpeningTest::fileWithoutRoomAfterAllIsReadOnDemand()
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("large.txt"));
    const QByteArray bytes = linesOfAbout(3 * 1024 * 1024, "a line of the file, caf\xC3\xA9");
    QVERIFY(writeOld(path, bytes));
    const BackgroundIndex::Read outOfMemory = [&](const ReadProgress& progress) -> ReadResult {
        const ReadResult whole = readWholeFile(path, progress);
        if (whole.ok)
            throw std::bad_alloc();
        return whole;
    };
    BackgroundIndex index(
        outOfMemory, [] {}, [&path](const ReadProgress&) { return readOnDemand(path); });
    const BackgroundIndex::Result rest = index.take();
    QVERIFY2(rest.text, qPrintable(rest.error));
    QVERIFY(rest.text->readsOnDemand());
    QCOMPARE(rest.text->fileBytes(0, rest.text->length()), std::optional(bytes));

    // Without a way to read on demand, the lack of memory is what the user hears.
    BackgroundIndex refused(outOfMemory, [] {});
    const BackgroundIndex::Result none = refused.take();
    QVERIFY(!none.text);
    QCOMPARE(none.error, QStringLiteral("There is not enough memory to read the whole file."));
}

QTEST_GUILESS_MAIN(LargeOpeningTest)
#include "tst_largeopening.moc"
