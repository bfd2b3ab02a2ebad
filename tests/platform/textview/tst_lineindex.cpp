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

} // namespace

class LineIndexTest : public QObject
{
    Q_OBJECT
private slots:
    void editsKeepTheLinesOfTheText_data();
    void editsKeepTheLinesOfTheText();
    void offsetsFindTheirLines();
    void manyEditsOnALargeText();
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
    QCOMPARE(index.lineEnd(1), 4);
    QCOMPARE(index.lineEnd(2), 7);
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
    for (int step = 0; step < 2000; ++step) {
        const qsizetype position = random.bounded(int(text.length()) + 1);
        const qsizetype removed = std::min<qsizetype>(
            random.bounded(step % 50 == 0 ? 2000 : 8), text.length() - position);
        const QString inserted = randomText(random.bounded(step % 50 == 1 ? 500 : 4));
        text.replace(position, removed, inserted);
        index.replace(text, position, removed, inserted.size());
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

QTEST_MAIN(LineIndexTest)
#include "tst_lineindex.moc"
