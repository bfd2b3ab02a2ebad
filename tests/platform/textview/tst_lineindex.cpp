/*
 * Checks LineIndex, which keeps where the lines of a PieceText start, against line starts found by
 * scanning the whole text, where only CR LF ends a line and a lone CR or LF is ordinary text. Each
 * edit goes into the PieceText first and is then reported to the index with its position, the
 * count removed and the count inserted. After that, the index's line starts, line ends, longest
 * line and line-of-offset answers must match a fresh scan. The cases run from single hand-picked
 * edits, through thousands of random ones, to texts read from a file's bytes in small chunks, in
 * several line endings and encodings.
 */
#include "platform/text/bytetext.h"
#include "platform/text/piecetext.h"
#include "platform/textview/lineindex.h"

#include <QRandomGenerator>
#include <QTest>

using namespace quillet;

namespace {

// The starts of the lines of `text`, read from the whole of it.
QList<qsizetype> lineStartsOf(const QString& text)
{
    QList<qsizetype> starts { 0 };
    // Only a CR followed directly by an LF starts a line, two characters later; a lone CR or LF
    // stays inside its line, and stopping one short of the end keeps a final CR from pairing with
    // nothing. For "ab\r\ncd" the starts are {0, 4}.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'\r' && text[i + 1] == u'\n')
            starts.append(i + 2);
    }
    return starts;
}

QList<qsizetype> lineStartsOf(const LineIndex& index)
{
    QList<qsizetype> starts;
    for (qsizetype line = 0; line < index.lineCount(); ++line)
        starts.append(index.lineStart(line));
    return starts;
}

// Every answer of the index against a reading of the whole text.
void compareWithText(const LineIndex& index, const QString& text)
{
    const QList<qsizetype> starts = lineStartsOf(text);
    QCOMPARE(index.lineCount(), starts.size());
    QCOMPARE(index.length(), text.size());
    QCOMPARE(lineStartsOf(index), starts);
    // Asking for the start of the line one past the last gives the text's length.
    QCOMPARE(index.lineStart(starts.size()), text.size());
    // Starting below zero lets the single line of an empty text, of length 0, still count as the
    // longest.
    qsizetype longest = -1;
    qsizetype longestNumber = 0;
    for (qsizetype line = 0; line < starts.size(); ++line) {
        const qsizetype next = line + 1 < starts.size() ? starts[line + 1] : text.size();
        QCOMPARE(index.lineEnd(line), line + 1 < starts.size() ? next - 2 : next);
        if (next - starts[line] > longest) {
            longest = next - starts[line];
            longestNumber = line;
        }
    }
    QCOMPARE(index.longestLine(), longest);
    QCOMPARE(index.longestLineNumber(), longestNumber);
    qsizetype line = 0;
    // Offsets run up to the length itself. An offset at a line's start belongs to that line, and
    // an offset between a CR and its LF belongs to the line before.
    for (qsizetype offset = 0; offset <= text.size(); ++offset) {
        while (line + 1 < starts.size() && offset >= starts[line + 1])
            ++line;
        QCOMPARE(index.lineOf(offset), line);
    }
}

// Bytes made of `pieces` picked at random, `size` of them or a few more.
QByteArray randomBytes(quint32 seed, const QList<QByteArray>& pieces, qsizetype size)
{
    QRandomGenerator random(seed);
    QByteArray bytes;
    // The loop stops once the size is reached, so the result can run past it by up to one piece
    // less a byte.
    while (bytes.size() < size)
        bytes += pieces[random.bounded(int(pieces.size()))];
    return bytes;
}

} // namespace

class LineIndexTest : public QObject
{
    Q_OBJECT
private slots:
    void editsKeepTheLinesOfTheText_data();
    void editsKeepTheLinesOfTheText();
    void offsetsFindTheirLines();
    void manyEditsOnALargeText();
    void editsOverAFilesBytes_data();
    void editsOverAFilesBytes();
};

void LineIndexTest::editsKeepTheLinesOfTheText_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("typing in a line") << "ab\r\ncd" << 1 << 0 << "x";
    QTest::newRow("enter") << "ab\r\ncd" << 1 << 0 << "\r\n";
    QTest::newRow("backspace joins two lines") << "ab\r\ncd" << 2 << 2 << "";
    QTest::newRow("insertion between CR and LF splits a break") << "ab\r\ncd" << 3 << 0 << "x";
    QTest::newRow("deletion joins a lone CR and LF") << "a\rx\nb" << 2 << 1 << "";
    QTest::newRow("inserted LF completes a lone CR") << "a\rb" << 2 << 0 << "\nc";
    QTest::newRow("inserted CR completes a lone LF") << "a\nb" << 1 << 0 << "c\r";
    QTest::newRow("removing the CR of a break") << "a\r\nb" << 1 << 1 << "";
    QTest::newRow("removing the LF of a break") << "a\r\nb" << 2 << 1 << "";
    QTest::newRow("cut across many lines") << "1\r\n2\r\n3\r\n4\r\n5" << 2 << 7 << "";
    QTest::newRow("paste of many lines") << "ab" << 1 << 0 << "1\r\n2\r\n3\r\n";
    QTest::newRow("text ending in a break") << "ab\r\n" << 4 << 0 << "c";
    QTest::newRow("all replaced") << "a\r\nb\r\nc" << 0 << 7 << "\r\n\r\n";
    QTest::newRow("into an empty text") << "" << 0 << 0 << "a\r\nb";
}

void LineIndexTest::editsKeepTheLinesOfTheText()
{
    QFETCH(QString, before);
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    PieceText text(before);
    LineIndex index(text);
    QCOMPARE(lineStartsOf(index), lineStartsOf(before));
    text.replace(position, removed, inserted);
    // The index hears of the edit after the text has taken it, and is handed the edited text along
    // with the position, the count removed and the count inserted.
    index.replace(text, position, removed, inserted.size());
    const QString after = text.toString();
    QCOMPARE(lineStartsOf(index), lineStartsOf(after));
    QCOMPARE(index.length(), after.size());
}

void LineIndexTest::offsetsFindTheirLines()
{
    const QString text = QStringLiteral("ab\r\n\r\nc");
    const LineIndex index { PieceText(text) };
    const QList<qsizetype> lines { 0, 0, 0, 0, 1, 1, 2, 2 };
    for (qsizetype offset = 0; offset <= text.size(); ++offset)
        QCOMPARE(index.lineOf(offset), lines[offset]);
    QCOMPARE(index.lineEnd(0), 2);
    // The empty middle line ends where it starts, at 4.
    QCOMPARE(index.lineEnd(1), 4);
    QCOMPARE(index.lineEnd(2), 7);
    // Offsets outside the text fall in the first line or the last.
    QCOMPARE(index.lineOf(-5), 0);
    QCOMPARE(index.lineOf(100), 2);
}

// Thousands of lines and edits of every size, checked against a fresh reading now and then.
void LineIndexTest::manyEditsOnALargeText()
{
    QRandomGenerator random(2026);
    const QStringList pieces { QStringLiteral("line"), QStringLiteral("\r\n"), QStringLiteral("\r"),
        QStringLiteral("\n"), QStringLiteral("x") };
    auto randomText = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += pieces[random.bounded(int(pieces.size()))];
        return text;
    };
    PieceText text(randomText(20000));
    LineIndex index(text);
    // Every 50th step removes up to 1,999 characters and the step after it inserts up to 499
    // pieces; the other steps stay small, as typing does.
    for (int step = 0; step < 2000; ++step) {
        // Positions run from 0 to the length inclusive, and the removed count is cut so that the
        // edit ends inside the text.
        const qsizetype position = random.bounded(int(text.length()) + 1);
        const qsizetype removed = std::min<qsizetype>(
            random.bounded(step % 50 == 0 ? 2000 : 8), text.length() - position);
        const QString inserted = randomText(random.bounded(step % 50 == 1 ? 500 : 4));
        text.replace(position, removed, inserted);
        index.replace(text, position, removed, inserted.size());
        // A fresh scan of the whole text is costly, so it runs only on every hundredth step, with
        // a full check after the last.
        if (step % 100 == 0)
            QCOMPARE(lineStartsOf(index), lineStartsOf(text.toString()));
    }
    const QString final = text.toString();
    const QList<qsizetype> starts = lineStartsOf(final);
    qsizetype longest = 0;
    for (qsizetype line = 0; line < starts.size(); ++line) {
        const qsizetype next = line + 1 < starts.size() ? starts[line + 1] : final.size();
        longest = std::max(longest, next - starts[line]);
    }
    QCOMPARE(lineStartsOf(index), starts);
    QCOMPARE(index.longestLine(), longest);
}

void LineIndexTest::editsOverAFilesBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray longLine(70, 'w'); // longer than several chunks
    QTest::newRow("LF lines") << randomBytes(1, { "ab", "c", "\n", "\n", longLine }, 600);
    QTest::newRow("CR lines") << randomBytes(2, { "ab", "c", "\r", "\r", longLine }, 600);
    QTest::newRow("CR LF lines, lone CR and LF")
        << randomBytes(3, { "ab", "\r\n", "\r\n", "\r", "\n", longLine }, 600);
    QTest::newRow("UTF-8 of every length, LF lines")
        << randomBytes(4, { "a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\n", "\n" }, 600);
    // One byte no UTF-8 can hold makes all of it Windows-1252, sequences and all.
    QTest::newRow("Windows-1252, CR LF lines")
        << randomBytes(5, { "a", "\xE9", "\xC3\xA9", "\r\n", "\r\n", longLine }, 600) + "\x81";
    QTest::newRow("only breaks") << QByteArray(300, '\n');
    QTest::newRow("one long line") << randomBytes(6, { "ab", "\xE2\x82\xAC" }, 300);
    QTest::newRow("no final break") << randomBytes(7, { "abc", "\r\n" }, 300) + "end";
}

// A file's text held as its bytes, cut into chunks of a few bytes so that lines cross cuts,
// against a reading of the whole text after every edit: edits cut the runs of the file's lines
// anywhere, inside breaks and surrogate pairs too, and join them with typed lines.
void LineIndexTest::editsOverAFilesBytes()
{
    QFETCH(QByteArray, bytes);
    const auto original = std::make_shared<const ByteText>(ByteText::index(bytes, 2, 16));
    // As Open leaves it: the text ends before a final break.
    const qint64 lastLine = original->lineCount() - 1;
    // A last line that starts at the text's length means the text ends with a break; lastLine > 0
    // keeps an empty text, whose only line starts at 0, from counting as one.
    const bool endsWithBreak = lastLine > 0 && original->lineStart(lastLine) == original->length();
    // The piece text then stops two characters short of the file's text.
    PieceText text(original, original->length() - (endsWithBreak ? 2 : 0));
    LineIndex index(text);
    compareWithText(index, text.toString());

    QRandomGenerator random(23);
    const QStringList pieces { QStringLiteral("x"), QStringLiteral("\r"), QStringLiteral("\n"),
        QStringLiteral("\r\n"), QStringLiteral("\u00E9"), QStringLiteral("\U0001F600") };
    // The loop stops at the first failure so that it is not buried under later ones, and the
    // warning names the edit that failed.
    for (int step = 0; step < 300 && !QTest::currentTestFailed(); ++step) {
        const qsizetype position = random.bounded(int(text.length()) + 1);
        const qsizetype removed = std::min<qsizetype>(
            random.bounded(step % 40 == 0 ? 300 : 6), text.length() - position);
        QString inserted;
        for (int count = random.bounded(step % 40 == 1 ? 30 : 3); count > 0; --count)
            inserted += pieces[random.bounded(int(pieces.size()))];
        text.replace(position, removed, inserted);
        // The emoji piece is a surrogate pair, so inserted.size() counts it as two.
        index.replace(text, position, removed, inserted.size());
        compareWithText(index, text.toString());
        if (QTest::currentTestFailed())
            qWarning("step %d: %lld removed at %lld", step, removed, position);
    }
    // Built at once from the edited pieces, as undo brings a text back.
    compareWithText(LineIndex(text), text.toString());
}

QTEST_MAIN(LineIndexTest)
#include "tst_lineindex.moc"
