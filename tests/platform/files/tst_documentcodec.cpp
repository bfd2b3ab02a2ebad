#include "platform/files/documentcodec.h"

#include <QStringDecoder>
#include <QTest>

using namespace quillet;

Q_DECLARE_METATYPE(quillet::TextEncoding)

class TestDocumentCodec : public QObject
{
    Q_OBJECT

private slots:
    void everyByteRoundTripsThroughWindows1252();
    void windows1252AgreesWithTheSystemCodec();
    void decodingPicksTheEncodingAndRoundTrips_data();
    void decodingPicksTheEncodingAndRoundTrips();
    void charactersTheEncodingCannotHoldAreRefused_data();
    void charactersTheEncodingCannotHoldAreRefused();
};

namespace {

QByteArray everyByte()
{
    QByteArray bytes;
    for (int value = 0; value < 256; ++value)
        bytes.append(static_cast<char>(value));
    return bytes;
}

} // namespace

void TestDocumentCodec::everyByteRoundTripsThroughWindows1252()
{
    const QByteArray bytes = everyByte();
    const DecodedDocument decoded = decodeDocument(bytes);
    QCOMPARE(decoded.encoding, TextEncoding::Windows1252);
    QCOMPARE(decoded.text.size(), 256);
    QCOMPARE(decoded.text.at(0x00), QChar(0x0000));
    QCOMPARE(decoded.text.at(0x80), QChar(0x20AC));
    QCOMPARE(decoded.text.at(0x9F), QChar(0x0178));
    QCOMPARE(decoded.text.at(0xA0), QChar(0x00A0));
    QCOMPARE(decoded.text.at(0xFF), QChar(0x00FF));
    for (int undefined : { 0x81, 0x8D, 0x8F, 0x90, 0x9D })
        QCOMPARE(decoded.text.at(undefined), QChar(undefined));

    QString problem;
    const std::optional<QByteArray> encoded
        = encodeDocument(decoded.text, TextEncoding::Windows1252, &problem);
    QVERIFY2(encoded, qPrintable(problem));
    QCOMPARE(*encoded, bytes);
}

// An independent check of the hand-written table, for the bytes the code page defines.
void TestDocumentCodec::windows1252AgreesWithTheSystemCodec()
{
    QStringDecoder system("windows-1252");
    if (!system.isValid())
        QSKIP("This Qt has no windows-1252 codec to compare the table with");
    const QByteArray bytes = everyByte();
    const QString expected = system.decode(bytes);
    QCOMPARE(expected.size(), 256);
    const QString actual = decodeDocument(bytes).text;
    for (int value = 0; value < 256; ++value) {
        if (value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D)
            continue;
        QVERIFY2(actual.at(value) == expected.at(value),
            qPrintable(QStringLiteral("byte 0x%1").arg(value, 2, 16, QLatin1Char('0'))));
    }
}

void TestDocumentCodec::decodingPicksTheEncodingAndRoundTrips_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("text"); // checked only where given

    const auto utf8 = [](const char* name, QByteArray bytes, QString text) {
        QTest::addRow("%s", name) << bytes << TextEncoding::Utf8 << text;
    };
    const auto other = [](const char* name, QByteArray bytes, QString text = {}) {
        QTest::addRow("%s", name) << bytes << TextEncoding::Windows1252 << text;
    };
    const auto utf16le = [](const char* name, QByteArray bytes, QString text) {
        QTest::addRow("%s", name) << bytes << TextEncoding::Utf16Le << text;
    };
    const auto utf16be = [](const char* name, QByteArray bytes, QString text) {
        QTest::addRow("%s", name) << bytes << TextEncoding::Utf16Be << text;
    };
    const auto bytes = [](std::initializer_list<unsigned char> values) {
        QByteArray result;
        for (const unsigned char value : values)
            result.append(static_cast<char>(value));
        return result;
    };

    utf8("empty", QByteArray(), QString());
    utf8("ASCII", "plain, \"quoted\" text", u"plain, \"quoted\" text"_qs);
    utf8("byte-order mark stays", "\xEF\xBB\xBFhi", u"\uFEFFhi"_qs);
    utf8("two byte-order marks stay", "\xEF\xBB\xBF\xEF\xBB\xBFhi", u"\uFEFF\uFEFFhi"_qs);
    utf8("NUL", QByteArray("a\0b", 3), QStringView(u"a\0b", 3).toString());
    utf8("lone CR and LF", "a\rb\nc\r\n", u"a\rb\nc\r\n"_qs);
    utf8("no-break space", "\xC2\xA0", u"\u00A0"_qs);
    utf8("line and paragraph separators", "\xE2\x80\xA8\xE2\x80\xA9", u"\u2028\u2029"_qs);
    utf8("last before and first after surrogates", "\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"_qs);
    utf8("highest code point", "\xF4\x8F\xBF\xBF", QString::fromUcs4(U"\U0010FFFF", 1));
    utf8("after a long ASCII run", "0123456789abcdef\xE2\x82\xAC", u"0123456789abcdef\u20AC"_qs);

    utf16le("UTF-16 LE, only the mark", bytes({ 0xFF, 0xFE }), u""_qs);
    utf16le("UTF-16 LE with CR LF, NUL and a pair",
        bytes({ 0xFF, 0xFE, 'h', 0, 0xE9, 0, '\r', 0, '\n', 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE }),
        QStringView(u"h\u00E9\r\n\0\U0001F600", 7).toString());
    utf16le(
        "UTF-16 LE, a second mark stays", bytes({ 0xFF, 0xFE, 0xFF, 0xFE, 'a', 0 }), u"\uFEFFa"_qs);
    utf16be("UTF-16 BE, only the mark", bytes({ 0xFE, 0xFF }), u""_qs);
    utf16be("UTF-16 BE with CR LF and a pair",
        bytes({ 0xFE, 0xFF, 0, 'h', 0x20, 0xAC, 0, '\r', 0, '\n', 0xD8, 0x3D, 0xDE, 0x00 }),
        u"h\u20AC\r\n\U0001F600"_qs);
    other("UTF-16 LE cut at an odd length", bytes({ 0xFF, 0xFE, 'a', 0, 'b' }),
        u"\u00FF\u00FEa"_qs + QChar(0) + u"b"_qs);
    other("UTF-16 LE with an unpaired high surrogate", bytes({ 0xFF, 0xFE, 0x3D, 0xD8, 'a', 0 }));
    other("UTF-16 BE with an unpaired low surrogate", bytes({ 0xFE, 0xFF, 0xDE, 0x00 }));
    other("UTF-16 LE mark alone, cut short", bytes({ 0xFF }));
    other("Latin-1 text", "caf\xE9", u"caf\u00E9"_qs);
    other("stray continuation byte", "\x80", u"\u20AC"_qs);
    other("overlong two-byte form", "\xC0\xAF");
    other("overlong two-byte form with C1", "\xC1\xBF");
    other("overlong three-byte form", "\xE0\x80\xAF");
    other("overlong four-byte form", "\xF0\x80\x80\xAF");
    other("surrogate", "\xED\xA0\x80");
    other("above U+10FFFF", "\xF4\x90\x80\x80");
    other("lead byte F5", "\xF5\x80\x80\x80");
    other("truncated at the end", "abc\xE2\x82");
    other("truncated before ASCII",
        "\xE2\x82"
        "abc");
    other("invalid after a long ASCII run", "0123456789abcdef\xFF");
}

void TestDocumentCodec::decodingPicksTheEncodingAndRoundTrips()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, text);

    const DecodedDocument decoded = decodeDocument(bytes);
    QCOMPARE(decoded.encoding, encoding);
    if (!text.isNull())
        QCOMPARE(decoded.text, text);
    QString problem;
    const std::optional<QByteArray> encoded
        = encodeDocument(decoded.text, decoded.encoding, &problem);
    QVERIFY2(encoded, qPrintable(problem));
    QCOMPARE(*encoded, bytes);
}

void TestDocumentCodec::charactersTheEncodingCannotHoldAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("named");

    QTest::addRow("letter outside the code page")
        << u"caf\u00E9 \u20AC \u0141\u00F3d\u017A"_qs << TextEncoding::Windows1252 << u"U+0141"_qs;
    QTest::addRow("C1 control the code page uses for another character")
        << u"\u0081\u0080"_qs << TextEncoding::Windows1252 << u"U+0080"_qs;
    QTest::addRow("character beyond the basic plane")
        << u"smile \U0001F600"_qs << TextEncoding::Windows1252 << u"U+1F600"_qs;
    QTest::addRow("line separator") << u"a\u2028b"_qs << TextEncoding::Windows1252 << u"U+2028"_qs;
    QTest::addRow("unpaired surrogate in Windows-1252")
        << QString(QChar(0xD800)) << TextEncoding::Windows1252 << u"U+D800"_qs;
    QTest::addRow("unpaired high surrogate")
        << (u"a"_qs + QChar(0xD800) + u"b"_qs) << TextEncoding::Utf8 << u"U+D800"_qs;
    QTest::addRow("unpaired low surrogate at the end")
        << (u"ab"_qs + QChar(0xDC00)) << TextEncoding::Utf8 << u"U+DC00"_qs;
    QTest::addRow("unpaired surrogate in UTF-16 LE")
        << (u"a"_qs + QChar(0xDBFF)) << TextEncoding::Utf16Le << u"U+DBFF"_qs;
    QTest::addRow("unpaired surrogate in UTF-16 BE")
        << (QString(QChar(0xDC00)) + u"a"_qs) << TextEncoding::Utf16Be << u"U+DC00"_qs;
    QTest::addRow("surrogates in the wrong order")
        << (QString(QChar(0xDC00)) + QChar(0xD800)) << TextEncoding::Utf8 << u"U+DC00"_qs;
}

void TestDocumentCodec::charactersTheEncodingCannotHoldAreRefused()
{
    QFETCH(QString, text);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, named);

    QString problem;
    QVERIFY(!encodeDocument(text, encoding, &problem));
    QVERIFY2(problem.contains(named), qPrintable(problem));
    QVERIFY(!encodeDocument(text, encoding));
}

QTEST_GUILESS_MAIN(TestDocumentCodec)
#include "tst_documentcodec.moc"
