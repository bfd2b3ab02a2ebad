#include "platform/files/detectedencodings.h"
#include "platform/files/documentcodec.h"
#include "platform/files/filesource.h"
#include "platform/files/linebreaks.h"
#include "platform/text/brokentexts.h"
#include "platform/text/bytetext.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace quillet;

namespace {

// The text as Open makes it today: the whole file decoded, its breaks turned into CR LF.
struct Decoded
{
    QString text;
    TextEncoding encoding;
    LineBreaks breaks;
};

Decoded decodedCopy(const QByteArray& bytes)
{
    DecodedDocument decoded = decodeDocument(bytes);
    // The text holds a file that is no UTF-8 as Windows-1252; Open looks for another encoding.
    if (isDetectedEncoding(decoded.encoding)) {
        decoded.text = QString(bytes.size(), Qt::Uninitialized);
        decodeWindows1252(bytes, decoded.text.data());
        decoded.encoding = TextEncoding::Windows1252;
    }
    const LineBreaks breaks = lineBreaksOf(decoded.text);
    return { withCrLfBreaks(std::move(decoded.text), breaks), decoded.encoding, breaks };
}

// Whether `position` splits what the file holds as one thing: a break shown as CR LF, or the
// two units of a surrogate pair.
bool splitsCharacter(const Decoded& plain, qsizetype position)
{
    if (position <= 0 || position >= plain.text.size())
        return false;
    const QChar before = plain.text[position - 1];
    const QChar after = plain.text[position];
    if (before.isHighSurrogate() && after.isLowSurrogate())
        return true;
    return plain.breaks != LineBreaks::CrLf && before == u'\r' && after == u'\n';
}

// Every promise of the text checked against the decoded copy, at every position of a short text
// or at `samples` random ones of a long one.
void compareWithDecodedCopy(const ByteText& text, const QByteArray& bytes, int samples = 0)
{
    const Decoded plain = decodedCopy(bytes);
    const QString& model = plain.text;
    QCOMPARE(text.encoding(), plain.encoding);
    QCOMPARE(text.breaks(), plain.breaks);
    QCOMPARE(text.length(), model.size());

    std::vector<qsizetype> lineStarts { 0 };
    for (qsizetype i = 0; i + 1 < model.size(); ++i) {
        if (model[i] == u'\r' && model[i + 1] == u'\n')
            lineStarts.push_back(i + 2);
    }
    QCOMPARE(text.lineCount(), qint64(lineStarts.size()));
    // Every line of a short text, and a stride through the lines of a long one.
    const std::size_t stride = samples == 0 ? 1 : lineStarts.size() / std::size_t(samples) + 1;
    for (std::size_t line = 0; line < lineStarts.size(); line += stride)
        QCOMPARE(text.lineStart(qint64(line)), lineStarts[line]);
    QCOMPARE(text.lineStart(text.lineCount()), model.size());

    // The groups of lines by the chunk of their breaks follow one another over every line but
    // the last, each with its places and its longest line as the copy has them.
    for (qsizetype line = 0; line + 1 < qsizetype(lineStarts.size()); line += stride) {
        const ByteText::LineGroup group = text.lineGroupOf(line);
        QVERIFY(group.firstLine <= line && line < group.firstLine + group.lines);
        const auto startOf = [&](qint64 at) { return lineStarts[std::size_t(at)]; };
        QCOMPARE(group.start, startOf(group.firstLine));
        QCOMPARE(group.end, startOf(group.firstLine + group.lines));
        qint64 longest = 0;
        qint64 longestLine = 0;
        for (qint64 at = group.firstLine; at < group.firstLine + group.lines; ++at) {
            if (startOf(at + 1) - startOf(at) > longest) {
                longest = startOf(at + 1) - startOf(at);
                longestLine = at;
            }
        }
        QCOMPARE(group.longest, longest);
        QCOMPARE(group.longestLine, longestLine);
        if (samples == 0)
            line = group.firstLine + group.lines - 1;
    }

    QRandomGenerator random(5);
    const auto positions = [&](auto check) {
        if (samples == 0) {
            for (qsizetype position = 0; position <= model.size() && !QTest::currentTestFailed();
                 ++position)
                check(position);
        } else {
            for (int i = 0; i < samples && !QTest::currentTestFailed(); ++i)
                check(qsizetype(random.bounded(model.size() + 1)));
        }
    };
    positions([&](qsizetype position) {
        const auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), position);
        QCOMPARE(text.lineOf(position), qint64(after - lineStarts.begin()) - 1);
        const qsizetype longest = samples == 0 ? model.size() - position + 1 : 200;
        for (qsizetype count = 0; count <= longest; count += samples == 0 ? 1 : 37) {
            QCOMPARE(text.mid(position, count), model.mid(position, count));
            if (QTest::currentTestFailed())
                return;
            const std::optional<QByteArray> bytesOf = text.fileBytes(position, count);
            const qsizetype end = std::min(position + count, model.size());
            QCOMPARE(bytesOf.has_value(),
                !splitsCharacter(plain, position) && !splitsCharacter(plain, end));
            if (bytesOf) {
                const QString own = withFileBreaks(model.mid(position, count), plain.breaks);
                QCOMPARE(*bytesOf,
                    encodeDocument(own, plain.encoding, nullptr, ByteStandIns::AsBytes).value());
            }
        }
    });
}

// `bytes` in a file of their own, to be read on demand; the file stays open for the test to
// change it.
struct FileCopy
{
    QTemporaryDir folder;
    int fd = -1;
    std::shared_ptr<const FileSource> source;

    explicit FileCopy(const QByteArray& bytes)
    {
        const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("ondemand.txt")));
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size())
            source = FileSource::take(::open(path.constData(), O_RDONLY | O_CLOEXEC), bytes.size(),
                QString::fromUtf8(path));
    }
    ~FileCopy() { ::close(fd); }
};

} // namespace

class ByteTextTest : public QObject
{
    Q_OBJECT
private slots:
    void matchesTheDecodedCopy_data();
    void matchesTheDecodedCopy();
    void longTextsMatchOnEveryThreadCount_data();
    void longTextsMatchOnEveryThreadCount();
    void leavesUtf16ToTheDecodedPath();
    void byteInsideACharacterGivesWhereItStarts();
    void fileReadOnDemandChangedUnderTheText_data();
    void fileReadOnDemandChangedUnderTheText();
};

void ByteTextTest::matchesTheDecodedCopy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("CR LF lines") << QByteArray("one\r\ntwo\r\n\r\nthree");
    QTest::newRow("LF lines") << QByteArray("a\nbb\n\nccc\n");
    QTest::newRow("CR lines") << QByteArray("a\rbb\r\rccc");
    QTest::newRow("only breaks") << QByteArray("\n\n\n");
    QTest::newRow("mixed: lone ones are characters") << QByteArray("a\r\nb\nc\rd\n\r");
    QTest::newRow("UTF-8 of every length") << QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n"
                                                         "x\xF0\x9F\x98\x80\n\xC3\xA9");
    QTest::newRow("UTF-8, CR breaks") << QByteArray("\xE2\x82\xAC\r\xF0\x9F\x98\x80\r");
    QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBFhi\nthere");
    QTest::newRow("U+FEFF inside") << QByteArray("a\r\n\xEF\xBB\xBF\r\nb");
    QTest::newRow("Windows-1252") << QByteArray("caf\xE9\r\n\x80\x81\x9F\xFF\r\n");
    QTest::newRow("a stray byte late: UTF-8 with its stand-in")
        << QByteArray("\xC3\xA9t\xC3\xA9\nabc\ndef\xC3(");
    QTest::newRow("stray bytes beside sequences of every length")
        << QByteArray("\xF0\x9F\x98\x80\x80\xE9\xC3\xA9\r\n\xE2\x82\xE2\x82\xAC\xBF\n\xF0\x9F\x98"
                      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    QTest::newRow("more stray bytes than characters: 1252")
        << QByteArray("\xC3\xA9 caf\xE9 d\xE9j\xE0");
    QTest::newRow("sequence cut short at the end") << QByteArray("abc\n\xE2\x82");
    QTest::newRow("overlong form") << QByteArray("\xC0\xAF\n");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80\n");
    QTest::newRow("run of continuation bytes") << QByteArray("\x80\x80\x80\x80\x80\x80\n\x80");
    QTest::newRow("UTF-16 mark, odd length") << QByteArray("\xFF\xFE"
                                                           "a");
    QTest::newRow("UTF-16 mark, unpaired") << QByteArray("\xFF\xFE\x00\xD8"
                                                         "a\x00",
        6);
}

// Each case cut into chunks of every small size (so that a cut falls inside each sequence and
// each break) and of the real size, summarised on one thread and on three.
void ByteTextTest::matchesTheDecodedCopy()
{
    QFETCH(QByteArray, bytes);
    for (const qint64 chunkBytes : { 1, 2, 3, 4, 5, 7, 17, 40, int(ByteText::DefaultChunkBytes) }) {
        for (const int threads : { 1, 3 }) {
            const ByteText text = ByteText::index(bytes, threads, chunkBytes);
            compareWithDecodedCopy(text, bytes);
            if (QTest::currentTestFailed()) {
                qWarning("chunks of %lld bytes, %d threads", chunkBytes, threads);
                return;
            }
        }
    }
}

void ByteTextTest::longTextsMatchOnEveryThreadCount_data()
{
    // Long enough for many chunks and for the counting sixteen bytes at a time, made of what the
    // seams are most likely to break.
    const QList<QByteArray> pieces { "lorem ", "ipsum", "\r\n", "\n", "\r", "\xC3\xA9",
        "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\t" };
    const auto made = [&pieces](int seed, const QList<int>& allowed, qsizetype size) {
        QRandomGenerator random { quint32(seed) };
        QByteArray bytes;
        while (bytes.size() < size)
            bytes += pieces[allowed[random.bounded(int(allowed.size()))]];
        return bytes;
    };
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8, LF") << made(1, { 0, 1, 3, 5, 6, 7 }, 300000);
    QTest::newRow("UTF-8, CR LF and lone ones") << made(2, { 0, 1, 2, 3, 4, 5, 7 }, 300000);
    QTest::newRow("ASCII, CR") << made(3, { 0, 1, 4, 8 }, 300000);
    QByteArray windows1252 = made(4, { 0, 2, 3, 6 }, 300000);
    windows1252[150001] = '\x85';
    QTest::newRow("UTF-8 with one stray byte") << windows1252;
}

void ByteTextTest::longTextsMatchOnEveryThreadCount()
{
    QFETCH(QByteArray, bytes);
    const FileCopy file(bytes);
    QVERIFY(file.source);
    for (const qint64 chunkBytes : { qint64(7), qint64(1000), ByteText::DefaultChunkBytes }) {
        for (const int threads : { 1, 2, 5 }) {
            compareWithDecodedCopy(ByteText::index(bytes, threads, chunkBytes), bytes, 60);
            // The same bytes read on demand: cut, read and checked a chunk at a time.
            const ByteText onDemand = ByteText::index(file.source, threads, chunkBytes);
            QVERIFY(onDemand.readsOnDemand());
            compareWithDecodedCopy(onDemand, bytes, 60);
            QVERIFY(!onDemand.isBroken());
            if (QTest::currentTestFailed())
                return;
        }
    }
}

void ByteTextTest::leavesUtf16ToTheDecodedPath()
{
    const QByteArray utf16("\xFF\xFE"
                           "a\x00\n\x00\x3D\xD8\x00\xDE",
        10);
    QVERIFY(ByteText::isUtf16(utf16));
    QCOMPARE(decodeDocument(utf16).encoding, TextEncoding::Utf16Le);
    for (const QByteArray& other : { QByteArray("\xFE\xFF\x00", 3),
             QByteArray("\xFF\xFE\x00\xDC", 4), QByteArray("\xFE"), QByteArray("ab") }) {
        QVERIFY(!ByteText::isUtf16(other));
        QCOMPARE(decodeDocument(other).encoding == TextEncoding::Utf16Le
                || decodeDocument(other).encoding == TextEncoding::Utf16Be,
            false);
    }
}

// A place in the file's bytes that falls inside a character stands for the character's start,
// wherever the character lies against the blocks the text is counted in.
void ByteTextTest::byteInsideACharacterGivesWhereItStarts()
{
    for (const QByteArray& character :
        { QByteArray("\xC3\xA9"), QByteArray("\xE2\x82\xAC"), QByteArray("\xF0\x9F\x98\x80") }) {
        for (int before = 24; before <= 40; ++before) {
            const QByteArray bytes = QByteArray(before, 'a') + character + "tail\n";
            const ByteText text = ByteText::index(bytes);
            for (int inside = 1; inside < character.size(); ++inside)
                QCOMPARE(text.positionOfByte(before + inside), before);
            QCOMPARE(text.positionOfByte(before + character.size()),
                before + (character.size() == 4 ? 2 : 1));
        }
    }
}

void ByteTextTest::fileReadOnDemandChangedUnderTheText_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("beforeIndexing");
    QTest::newRow("shortened") << "shorten" << false;
    QTest::newRow("rewritten in place") << "rewrite" << false;
    QTest::newRow("shortened while being opened") << "shorten" << true;
}

// The text read before the change stays; what the file no longer holds as it was reads as blanks
// and gives no bytes to save, and the program hears of it.
void ByteTextTest::fileReadOnDemandChangedUnderTheText()
{
    QFETCH(QString, change);
    QFETCH(bool, beforeIndexing);
    QByteArray bytes;
    for (int line = 0; bytes.size() < 400000; ++line)
        bytes += "Line " + QByteArray::number(line) + " of a file read on demand, caf\xC3\xA9\r\n";
    const FileCopy file(bytes);
    QVERIFY(file.source);
    constexpr qint64 ChangedAt = 150000;
    const auto makeTheChange = [&] {
        if (change == u"shorten") {
            QCOMPARE(::ftruncate(file.fd, ChangedAt), 0);
        } else {
            QCOMPARE(::pwrite(file.fd, "REWRITTEN", 9, ChangedAt), 9);
        }
    };
    QSignalSpy heard(&BrokenTexts::instance(), &BrokenTexts::found);
    if (beforeIndexing)
        makeTheChange();
    const ByteText text = ByteText::index(file.source, 2, 10000);
    const Decoded plain = decodedCopy(bytes);
    if (!beforeIndexing) {
        QCOMPARE(text.length(), plain.text.size());
        QCOMPARE(text.mid(0, 100), plain.text.first(100));
        makeTheChange();
        QCOMPARE(heard.size(), 0);
        // Reading all of it finds the change.
        const QString all = text.mid(0, text.length());
        QCOMPARE(all.size(), plain.text.size());
        QVERIFY(!all.contains(u"REWRITTEN"));
    }
    QVERIFY(text.isBroken());
    QCOMPARE(heard.size(), 1);
    QVERIFY(text.takeBrokenNotice());
    QVERIFY(!text.takeBrokenNotice());

    // Broken from the chunk the change fell in, and nothing before it.
    const qint64 intact = text.intactLength();
    const QByteArray intactBytes = plain.text.first(intact).toUtf8();
    QVERIFY(intactBytes.size() > ChangedAt - 10000 - 100);
    QVERIFY(intactBytes.size() <= ChangedAt);
    QCOMPARE(text.mid(0, intact), plain.text.first(intact));
    QCOMPARE(text.fileBytes(0, intact), std::optional(intactBytes));
    if (beforeIndexing) {
        // What could not be read while indexing is not in the text at all.
        QCOMPARE(text.length(), intact);
    } else {
        QVERIFY(!text.fileBytes(intact, text.length() - intact));
        QVERIFY(!text.fileBytes(0, text.length()));
        const QString rest = text.mid(intact, text.length() - intact);
        QCOMPARE(rest.count(u' '), rest.size());
    }
    QCOMPARE(heard.size(), 1);
}

QTEST_GUILESS_MAIN(ByteTextTest)
#include "tst_bytetext.moc"
