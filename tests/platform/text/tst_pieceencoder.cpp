// A text of pieces written a piece at a time gives the bytes its whole text gives encoded at once,
// wherever the pieces cut it: inside a line break shown as CR LF, inside a surrogate pair, or
// between a CR and an LF that meet only after an edit.
#include "platform/text/pieceencoder.h"

#include "platform/files/safefilewriter.h"
#include "platform/text/bytetext.h"
#include "platform/text/piecetext.h"

#include <QTest>

#include <memory>

using namespace quillet;

namespace {

class CollectingSink final : public ContentSink
{
public:
    bool write(QByteArrayView block) override
    {
        bytes.append(block);
        return true;
    }
    bool fail(QString why) override
    {
        reason = std::move(why);
        return false;
    }

    QByteArray bytes;
    QString reason;
};

struct Target
{
    TextEncoding encoding;
    LineBreaks breaks;
};

} // namespace

Q_DECLARE_METATYPE(Target)

class PieceEncoderTest : public QObject
{
    Q_OBJECT
private slots:
    void everyEditWritesWhatTheWholeTextWould_data();
    void everyEditWritesWhatTheWholeTextWould();
};

void PieceEncoderTest::everyEditWritesWhatTheWholeTextWould_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Target>("target");

    const QByteArray crLf = "a\r\n\xF0\x9F\x98\x80"
                            "b\r\n";
    const QByteArray lf = "\xC3\xA9\n\xF0\x9F\x98\x80\nz";
    const QByteArray cr = "a\r\rb\r";
    const QByteArray lone = "a\rb\nc\r\n";
    const QByteArray windows1252 = "caf\xE9\n\x80\n";
    const auto rows = [](const char* name, const QByteArray& file, TextEncoding own,
                          LineBreaks breaks, LineBreaks other) {
        QTest::addRow("%s, as it came", name) << file << Target { own, breaks };
        QTest::addRow("%s, other breaks", name) << file << Target { own, other };
        QTest::addRow("%s, UTF-8", name) << file << Target { TextEncoding::Utf8, breaks };
        QTest::addRow("%s, Windows-1252", name)
            << file << Target { TextEncoding::Windows1252, breaks };
        QTest::addRow("%s, UTF-16", name) << file << Target { TextEncoding::Utf16Le, breaks };
    };
    rows("CR LF UTF-8 with a pair", crLf, TextEncoding::Utf8, LineBreaks::CrLf, LineBreaks::Lf);
    rows("LF UTF-8 with a pair", lf, TextEncoding::Utf8, LineBreaks::Lf, LineBreaks::CrLf);
    rows("CR", cr, TextEncoding::Utf8, LineBreaks::Cr, LineBreaks::Lf);
    rows("CR LF with a lone CR and LF", lone, TextEncoding::Utf8, LineBreaks::CrLf, LineBreaks::Cr);
    rows("LF Windows-1252", windows1252, TextEncoding::Windows1252, LineBreaks::Lf,
        LineBreaks::CrLf);
}

// Every range of the text replaced by each of a few texts that may meet what is left around it,
// with the final line break a save adds.
void PieceEncoderTest::everyEditWritesWhatTheWholeTextWould()
{
    QFETCH(QByteArray, file);
    QFETCH(Target, target);
    // Chunks of a few bytes, so that the pieces also begin and end at chunk edges.
    const auto original = std::make_shared<const ByteText>(ByteText::index(file, 1, 4));
    const qsizetype length = original->length();
    const QString inserts[] = { QString(), QStringLiteral("\r"), QStringLiteral("\n"),
        QString(QChar(0xD83D)), QString(QChar(0xDE00)), QStringLiteral("x\r\n\u20AC") };
    for (qsizetype from = 0; from <= length; ++from) {
        for (qsizetype to = from; to <= length; ++to) {
            for (const QString& insert : inserts) {
                PieceText text(original, length);
                text.replace(from, to - from, insert);
                text.replace(text.length(), 0, QStringLiteral("\r\n"));
                QString problem;
                const std::optional<QByteArray> whole = encodeDocument(
                    withFileBreaks(text.toString(), target.breaks), target.encoding, &problem);
                const QString where = QStringLiteral("[%1, %2) replaced by %3 units")
                                          .arg(from)
                                          .arg(to)
                                          .arg(insert.size());

                const EncodingCheck check = checkEncoding(text, target.encoding, target.breaks);
                QVERIFY2(check.problem == (whole ? QString() : problem), qPrintable(where));
                CollectingSink sink;
                const bool written = writeEncoded(text, target.encoding, target.breaks, sink);
                QVERIFY2(written == whole.has_value(), qPrintable(where));
                if (!whole) {
                    QCOMPARE(sink.reason, problem);
                    continue;
                }
                QVERIFY2(sink.bytes == *whole, qPrintable(where));
                QVERIFY2(check.size == -1 || check.size == whole->size(), qPrintable(where));
            }
        }
    }
}

QTEST_GUILESS_MAIN(PieceEncoderTest)
#include "tst_pieceencoder.moc"
