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
};

void PieceTextTest::randomEditsMatchAPlainString()
{
    QRandomGenerator random(7);
    QString plain = QStringLiteral("The quick brown fox\r\njumps over the lazy dog");
    PieceText pieces(plain);
    for (int step = 0; step < 2000; ++step) {
        const qsizetype at = random.bounded(int(plain.size()) + 1);
        const qsizetype count = random.bounded(int(plain.size() - at) + 1) % 7;
        QString text;
        for (int i = random.bounded(5); i > 0; --i)
            text.append(QChar(u'a' + random.bounded(26)));
        plain.replace(at, count, text);
        pieces.replace(at, count, text);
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
    QVERIFY(built == PieceText(QStringLiteral("say hello")));
    QVERIFY(built == QStringView(u"say hello"));
    QVERIFY(!(built == PieceText(QStringLiteral("say hellO"))));
    QVERIFY(PieceText() == PieceText(QString()));
}

QTEST_APPLESS_MAIN(PieceTextTest)
#include "tst_piecetext.moc"
