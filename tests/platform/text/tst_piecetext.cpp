/*
 * Checks PieceText against a plain QString that gets the same edits, comparing length, mid, at and
 * toString after each one. The cases cover random edits over text held in memory, copies that must
 * stay unchanged while the text they came from is edited, equality that depends only on content
 * and not on how the pieces are laid out, and edits over a ByteText indexed from file bytes.
 */
#include "platform/text/piecetext.h"

#include <QRandomGenerator>
#include <QTest>

using namespace quillet;

class PieceTextTest : public QObject
{
    Q_OBJECT
private slots:
    void randomEditsMatchAPlainString();
    void copiesKeepTheirCharactersWhileTheOriginalChanges();
    void comparesByContentWhateverThePieces();
    void editsOverAFilesBytesMatchItsDecodedText_data();
    void editsOverAFilesBytesMatchItsDecodedText();
};

void PieceTextTest::randomEditsMatchAPlainString()
{
    QRandomGenerator random(7);
    QString plain = QStringLiteral("The quick brown fox\r\njumps over the lazy dog");
    PieceText pieces(plain);
    for (int step = 0; step < 2000; ++step) {
        // The bound is size + 1, so an edit can also fall at the very end: with a size of 10, at
        // can be 10 and count is then 0.
        const qsizetype at = random.bounded(int(plain.size()) + 1);
        // The count is first kept within what lies after at, then cut below 7; the remainder can
        // only shrink it, so the range stays inside the text.
        const qsizetype count = random.bounded(int(plain.size() - at) + 1) % 7;
        QString text;
        for (int i = random.bounded(5); i > 0; --i)
            text.append(QChar(u'a' + random.bounded(26)));
        plain.replace(at, count, text);
        pieces.replace(at, count, text);
        // The length is checked at every step, so a drift fails at the edit that caused it and not
        // only at the end.
        QCOMPARE(pieces.length(), plain.size());
    }
    QCOMPARE(pieces.toString(), plain);
    QCOMPARE(pieces.mid(5, 40), plain.mid(5, 40));
    QCOMPARE(pieces.at(11), plain.at(11));
}

void PieceTextTest::copiesKeepTheirCharactersWhileTheOriginalChanges()
{
    PieceText text(QStringLiteral("abc"));
    text.replace(3, 0, u"d");
    // The copy is taken before the next edits, and both it and the branch made from it must keep
    // their own characters.
    const PieceText snapshot = text;
    text.replace(4, 0, u"e");
    text.replace(0, 2, u"");
    QCOMPARE(snapshot.toString(), QStringLiteral("abcd"));
    QCOMPARE(text.toString(), QStringLiteral("cde"));
    PieceText branch = snapshot;
    branch.replace(4, 0, u"X");
    QCOMPARE(branch.toString(), QStringLiteral("abcdX"));
    QCOMPARE(text.toString(), QStringLiteral("cde"));
}

void PieceTextTest::comparesByContentWhateverThePieces()
{
    PieceText built;
    built.replace(0, 0, u"hello");
    built.replace(0, 0, u"say ");
    // Two inserts give a layout of pieces that differs from a text built in one piece, yet the two
    // compare equal.
    QVERIFY(built == PieceText(QStringLiteral("say hello")));
    QVERIFY(built == QStringView(u"say hello"));
    QVERIFY(!(built == PieceText(QStringLiteral("say hellO"))));
    QVERIFY(PieceText() == PieceText(QString()));
}

void PieceTextTest::editsOverAFilesBytesMatchItsDecodedText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("decoded");
    const QString text = QStringLiteral("gr\u00fc\u00dfe\r\n\U0001F600 \u05E9\u05DC\u05D5\u05DD\r\n"
                                        "\r\nend of the \u00e9t\u00e9 text\r\nx");
    // Each expected text has CR LF breaks even when the file uses LF or CR, because the indexed
    // text shows every break as CR LF.
    QString lf = text;
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString cr = text;
    cr.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    QTest::addRow("UTF-8, CR LF") << text.toUtf8() << text;
    QTest::addRow("UTF-8, LF") << lf.toUtf8() << text;
    QTest::addRow("UTF-8, CR") << cr.toUtf8() << text;
    QTest::addRow("Windows-1252, LF")
        << QByteArray("caf\xe9\nna\xefve\n\x80uro\n\nend")
        << QStringLiteral("caf\u00e9\r\nna\u00efve\r\n\u20acuro\r\n\r\nend");
}

// Random edits, copies and reads over a text held as a file's bytes, cut into chunks small enough
// that reads and edits cross chunks, multi-byte characters and widened breaks everywhere.
void PieceTextTest::editsOverAFilesBytesMatchItsDecodedText()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, decoded);
    // Chunks of 8 bytes on two threads, so that chunk edges fall inside characters and breaks.
    auto original = std::make_shared<const ByteText>(ByteText::index(file, 2, 8));
    QCOMPARE(original->mid(0, original->length()), decoded);
    PieceText pieces(original, original->length());
    QString plain = decoded;
    std::vector<std::pair<PieceText, QString>> versions;
    QRandomGenerator random(11);
    for (int step = 0; step < 400; ++step) {
        const auto at = qsizetype(random.bounded(int(plain.size()) + 1));
        const qsizetype count = random.bounded(int(plain.size() - at) + 1) % 5;
        // One edit in three only deletes; the others insert a two-byte UTF-8 character followed by
        // a break.
        const QString text = random.bounded(3) == 0 ? QString() : QStringLiteral("\u00e9\r\n");
        plain.replace(at, count, text);
        pieces.replace(at, count, text);
        const auto from = qsizetype(random.bounded(int(plain.size()) + 1));
        QCOMPARE(pieces.mid(from, 9), plain.mid(from, 9));
        if (from < plain.size())
            QCOMPARE(pieces.at(from), plain.at(from));
        // A copy is kept every 50 steps and checked at the end, which proves that later edits
        // never reach it.
        if (step % 50 == 0)
            versions.emplace_back(pieces, plain);
    }
    QCOMPARE(pieces.toString(), plain);
    QVERIFY(pieces == PieceText(plain));
    QCOMPARE(PieceText::joined(pieces.sharedRuns()), plain);
    for (const auto& [version, text] : versions)
        QCOMPARE(version.toString(), text);
    QString spans;
    // A span either points into the original by position and length or holds added text; joined in
    // order, the spans must give the whole text.
    pieces.forEachSpan([&](const PieceText::Span& span) {
        spans += span.inOriginal ? original->mid(span.start, span.length) : span.added.toString();
    });
    QCOMPARE(spans, plain);
}

QTEST_APPLESS_MAIN(PieceTextTest)
#include "tst_piecetext.moc"
