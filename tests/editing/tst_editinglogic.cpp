#include "editing/clipboardtext.h"
#include "editing/textdifference.h"

#include <QTest>

using namespace quillet;

namespace {

// A text of several pieces, as a document gets by editing.
PieceText edited(const QString& start, const QList<std::pair<qsizetype, QString>>& insertions)
{
    PieceText text(start);
    for (const auto& [at, what] : insertions)
        text.replace(at, 0, what);
    return text;
}

} // namespace

class EditingLogicTest : public QObject
{
    Q_OBJECT
private slots:
    void differenceIsTheMiddleBetweenCommonEnds_data();
    void differenceIsTheMiddleBetweenCommonEnds();
    void differenceAcrossPiecesAndLongRuns();
    void differenceOverAFilesBytes();
    void clipboardLineBreaks_data();
    void clipboardLineBreaks();
    void ownClipboardTextPastesBackExactly_data();
    void ownClipboardTextPastesBackExactly();
};

void EditingLogicTest::differenceIsTheMiddleBetweenCommonEnds_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<qsizetype>("prefix");
    QTest::addColumn<qsizetype>("suffix");
    QTest::newRow("equal") << "abc"
                           << "abc" << qsizetype(3) << qsizetype(0);
    QTest::newRow("both empty") << ""
                                << "" << qsizetype(0) << qsizetype(0);
    QTest::newRow("to empty") << "abc"
                              << "" << qsizetype(0) << qsizetype(0);
    QTest::newRow("from empty") << ""
                                << "abc" << qsizetype(0) << qsizetype(0);
    QTest::newRow("insertion in the middle") << "abcd"
                                             << "abXYcd" << qsizetype(2) << qsizetype(2);
    QTest::newRow("deletion at the end") << "abcd"
                                         << "ab" << qsizetype(2) << qsizetype(0);
    QTest::newRow("deletion at the start") << "abcd"
                                           << "cd" << qsizetype(0) << qsizetype(2);
    // The common ends never overlap: "aaa" to "aa" agrees on two leading characters only.
    QTest::newRow("repeated characters do not overlap") << "aaa"
                                                        << "aa" << qsizetype(2) << qsizetype(0);
    QTest::newRow("all different") << "abc"
                                   << "xyz" << qsizetype(0) << qsizetype(0);
    QTest::newRow("line break replaced") << "a\r\nb"
                                         << "a\rxb" << qsizetype(2) << qsizetype(1);
}

void EditingLogicTest::differenceIsTheMiddleBetweenCommonEnds()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(qsizetype, prefix);
    QFETCH(qsizetype, suffix);
    const TextDifference difference = findDifference(PieceText(from), PieceText(to));
    QCOMPARE(difference.prefix, prefix);
    QCOMPARE(difference.suffix, suffix);
}

// Texts held as a file's bytes read a chunk at a time: the runs compared come from chunks decoded
// on the way, and two texts over the same bytes compare without reading them.
void EditingLogicTest::differenceOverAFilesBytes()
{
    QByteArray file;
    for (int i = 0; i < 3000; ++i)
        file += "line " + QByteArray::number(i) + " \xc3\xa9t\xc3\xa9\n";
    auto bytes = std::make_shared<const ByteText>(ByteText::index(file, 2, 256));
    const PieceText original(bytes, bytes->length());
    PieceText changed = original;
    changed.replace(20000, 2, u"XYZ");
    // The same bytes indexed again: a store of its own, so every run is read and compared.
    auto again = std::make_shared<const ByteText>(ByteText::index(file, 1, 300));
    const PieceText rebuilt(again, again->length());

    for (const PieceText* other : { &original, &rebuilt }) {
        const TextDifference difference = findDifference(*other, changed);
        QCOMPARE(difference.prefix, qsizetype(20000));
        QCOMPARE(difference.suffix, original.length() - 20000 - 2);
    }
    const TextDifference same = findDifference(original, rebuilt);
    QCOMPARE(same.prefix, original.length());
}

void EditingLogicTest::differenceAcrossPiecesAndLongRuns()
{
    // Long enough that both ends are read in several blocks and windows, with the pieces of the
    // two texts cut at different places.
    QString base;
    for (int i = 0; i < 30000; ++i)
        base += QChar(u'a' + i % 26);
    const PieceText original(base);

    PieceText changed = original;
    changed.replace(12345, 3, u"XYZW");
    PieceText again = changed;
    again.replace(20000, 0, u"tail");
    again.replace(20000, 4, u"");
    QVERIFY(again.pieceCount() > original.pieceCount());

    TextDifference difference = findDifference(original, again);
    QCOMPARE(difference.prefix, qsizetype(12345));
    QCOMPARE(difference.suffix, base.size() - 12345 - 3);

    difference = findDifference(again, original);
    QCOMPARE(difference.prefix, qsizetype(12345));
    QCOMPARE(difference.suffix, base.size() - 12345 - 3);

    // A copy shares every character; so does the same text rebuilt from other pieces.
    difference = findDifference(original, original);
    QCOMPARE(difference.prefix, base.size());
    const PieceText pieces = edited(base.left(100), { { 100, base.mid(100) } });
    difference = findDifference(pieces, original);
    QCOMPARE(difference.prefix, base.size());
    QCOMPARE(difference.suffix, qsizetype(0));

    // A difference in the first and in the last character.
    PieceText ends = original;
    ends.replace(0, 1, u"#");
    ends.replace(base.size() - 1, 1, u"#");
    difference = findDifference(original, ends);
    QCOMPARE(difference.prefix, qsizetype(0));
    QCOMPARE(difference.suffix, qsizetype(0));
}

void EditingLogicTest::clipboardLineBreaks_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("pasted");
    QTest::newRow("no break") << "abc"
                              << "abc"
                              << "abc";
    QTest::newRow("CR LF goes out as LF") << "a\r\nb\r\n"
                                          << "a\nb\n"
                                          << "a\r\nb\r\n";
    QTest::newRow("lone CR is kept both ways") << "a\rb"
                                               << "a\rb"
                                               << "a\rb";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void EditingLogicTest::clipboardLineBreaks()
{
    QFETCH(QString, document);
    QFETCH(QString, clipboard);
    QFETCH(QString, pasted);
    QCOMPARE(toClipboardForm(document), clipboard);
    QCOMPARE(fromClipboardForm(clipboard), pasted);
    // What other programs put there: LF and CR LF both become CR LF.
    QCOMPARE(fromClipboardForm(QStringLiteral("x\ny\r\nz\n")), QStringLiteral("x\r\ny\r\nz\r\n"));
}

void EditingLogicTest::ownClipboardTextPastesBackExactly_data()
{
    QTest::addColumn<QString>("copied");
    QTest::newRow("lone LF") << "a\nb";
    QTest::newRow("CR before a line break") << "a\r\r\nb";
    QTest::newRow("mixed") << "a\r\nb\nc\rd";
}

void EditingLogicTest::ownClipboardTextPastesBackExactly()
{
    QFETCH(QString, copied);
    ClipboardExchange exchange;
    const QString onClipboard = exchange.put(copied);
    QCOMPARE(exchange.take(onClipboard), copied);
    // Anything else on the clipboard is taken in the usual way.
    QCOMPARE(exchange.take(QStringLiteral("p\nq")), QStringLiteral("p\r\nq"));
}

QTEST_APPLESS_MAIN(EditingLogicTest)
#include "tst_editinglogic.moc"
