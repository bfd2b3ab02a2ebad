/*
 * Tests decodeDocument, which picks a file's encoding from its bytes, and encodeDocument, which
 * writes text in a given encoding or refuses with a message naming a character it cannot hold. The
 * round-trip rows decode bytes, check the encoding picked and, where given, the text. They then
 * encode with AsBytes and expect the same bytes back. Bytes that no Unicode reading or detected
 * legacy encoding accepts fall to Windows-1252. Its table is checked byte by byte, and against
 * Qt's own codec where one exists.
 */
#include "platform/files/documentcodec.h"

#include <QStringDecoder>
#include <QTest>

using namespace quillet;

// Lets TextEncoding be used as a data column that QFETCH can read.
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

// All 256 byte values in order, so index i holds byte i.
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
    // This mix of bytes falls to Windows-1252, where 256 bytes give 256 characters, one each.
    const DecodedDocument decoded = decodeDocument(bytes);
    QCOMPARE(decoded.encoding, TextEncoding::Windows1252);
    QCOMPARE(decoded.text.size(), 256);
    QCOMPARE(decoded.text.at(0x00), QChar(0x0000));
    QCOMPARE(decoded.text.at(0x80), QChar(0x20AC));
    QCOMPARE(decoded.text.at(0x9F), QChar(0x0178));
    QCOMPARE(decoded.text.at(0xA0), QChar(0x00A0));
    QCOMPARE(decoded.text.at(0xFF), QChar(0x00FF));
    // The five bytes Windows-1252 leaves undefined decode to the code point with the same number;
    // for example, 0x81 decodes to U+0081. That lets the encoder write each one back.
    for (int undefined : { 0x81, 0x8D, 0x8F, 0x90, 0x9D })
        QCOMPARE(decoded.text.at(undefined), QChar(undefined));

    QString problem;
    // Uses the default byte handling, and must still reproduce all 256 bytes.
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
        // The undefined bytes are left out of this comparison; the test above pins them instead.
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

    // Each helper adds a row with its encoding fixed. other() defaults the text to a null string,
    // which the test treats as not checked.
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
    // Builds a QByteArray from unsigned values, so bytes above 0x7F need no casts in the rows.
    const auto bytes = [](std::initializer_list<unsigned char> values) {
        QByteArray result;
        for (const unsigned char value : values)
            result.append(static_cast<char>(value));
        return result;
    };

    // QString() is null, so this row checks only the encoding and the round trip.
    utf8("empty", QByteArray(), QString());
    utf8("ASCII", "plain, \"quoted\" text", u"plain, \"quoted\" text"_qs);
    // A UTF-8 byte-order mark is kept in the text as U+FEFF, and is written back from there.
    utf8("byte-order mark stays", "\xEF\xBB\xBFhi", u"\uFEFFhi"_qs);
    utf8("two byte-order marks stay", "\xEF\xBB\xBF\xEF\xBB\xBFhi", u"\uFEFF\uFEFFhi"_qs);
    utf8("NUL", QByteArray("a\0b", 3), QStringView(u"a\0b", 3).toString());
    utf8("lone CR and LF", "a\rb\nc\r\n", u"a\rb\nc\r\n"_qs);
    utf8("no-break space", "\xC2\xA0", u"\u00A0"_qs);
    utf8("line and paragraph separators", "\xE2\x80\xA8\xE2\x80\xA9", u"\u2028\u2029"_qs);
    utf8("last before and first after surrogates", "\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"_qs);
    utf8("highest code point", "\xF4\x8F\xBF\xBF", QString::fromUcs4(U"\U0010FFFF", 1));
    utf8("after a long ASCII run", "0123456789abcdef\xE2\x82\xAC", u"0123456789abcdef\u20AC"_qs);

    // A UTF-16 mark is removed from the text: the mark alone decodes to empty text, while a second
    // mark stays as U+FEFF. The round trip still restores the first mark.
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
    // An odd length cannot be UTF-16, so each byte reads as its Windows-1252 character; 0xFF and
    // 0xFE give U+00FF and U+00FE.
    other("UTF-16 LE cut at an odd length", bytes({ 0xFF, 0xFE, 'a', 0, 'b' }),
        u"\u00FF\u00FEa"_qs + QChar(0) + u"b"_qs);
    // Broken surrogates make the bytes fall to Windows-1252.
    other("UTF-16 LE with an unpaired high surrogate", bytes({ 0xFF, 0xFE, 0x3D, 0xD8, 'a', 0 }));
    other("UTF-16 BE with an unpaired low surrogate", bytes({ 0xFE, 0xFF, 0xDE, 0x00 }));
    other("UTF-16 LE mark alone, cut short", bytes({ 0xFF }));
    other("Latin-1 text", "caf\xE9", u"caf\u00E9"_qs);
    // A lone 0x80 is not valid UTF-8, so it reads as U+20AC.
    other("stray continuation byte", "\x80", u"\u20AC"_qs);
    // Overlong forms, surrogates, values above U+10FFFF, lead byte F5 and cut-short sequences all
    // leave UTF-8 for Windows-1252.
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

    // UTF-8 with a few bytes that are no UTF-8: each is its stand-in, written back as that byte.
    const auto standIn = [](unsigned char byte) { return QString(QChar(char16_t(0xDC00 + byte))); };
    // é and € decode normally, but the stray 0xE0 becomes U+DC00 + 0xE0 = U+DCE0. With AsBytes,
    // that character is written back as the single byte 0xE0.
    utf8("a stray byte among UTF-8", "d\xC3\xA9j\xE0 vu \xE2\x82\xAC",
        u"d\u00E9j"_qs + standIn(0xE0) + u" vu \u20AC"_qs);
    // The cut-short E2 82 gives one such character per byte. The full E2 82 AC then gives €, the
    // four-byte sequence gives U+1F600, and the trailing 0x80 gives another such character.
    utf8("a sequence cut short, then a whole one",
        "\xC3\xA9\xE2\x82\xE2\x82\xAC\xF0\x9F\x98\x80\x80",
        u"\u00E9"_qs + standIn(0xE2) + standIn(0x82) + u"\u20AC\U0001F600"_qs + standIn(0x80));
    // Three stray bytes (E9, E9, E0) against one valid é make the whole text read as Windows-1252
    // instead.
    other("more stray bytes than characters read right", "\xC3\xA9 caf\xE9 d\xE9j\xE0");

    // UTF-16 without a byte-order mark, saved without one.
    QTest::addRow("UTF-16 LE without a mark")
        << bytes({ 'h', 0, 0xE9, 0, '\r', 0, '\n', 0, 0x3D, 0xD8, 0x00, 0xDE })
        << TextEncoding::Utf16LeBare << u"h\u00E9\r\n\U0001F600"_qs;
    // Bare UTF-16 is detected and saved without adding a mark, so the round trip gives the same
    // bytes.
    QTest::addRow("UTF-16 BE without a mark") << bytes({ 0, 'h', 0, 'i', 0x20, 0xAC, 0, '\n' })
                                              << TextEncoding::Utf16BeBare << u"hi\u20AC\n"_qs;
    // The all-zero unit rules out bare UTF-16 here, so these bytes read as Windows-1252.
    other("NUL units are no UTF-16 text", bytes({ 'h', 0, 0, 0, 'i', 0, 0xE9, 0 }));

    // Legacy encodings the detector finds, taken because they read back byte for byte.
    QTest::addRow("KOI8-R")
        << QByteArray::fromHex(
               "f3dfc5dbd820d6c520c5dda320dcd4c9c820cdd1c7cbc9c820c6d2c1cec3d5dad3cbc9c820c2d5cccfc"
               "b2c20c4c120d7d9d0c5ca20dec1c02e20fbc9d2cfcbc1d120dcccc5cbd4d2c9c6c9cbc1c3c9d120c0d6"
               "ced9c820c7d5c2c5d2cec9ca20c4c1d3d420cdcfddced9ca20d4cfccdecfcb20d0cfc4dfa3cdd520d3c"
               "5ccd8d3cbcfc7cf20c8cfdad1cad3d4d7c12e")
        << TextEncoding::Koi8R
        << u"Съешь же ещё этих мягких французских булок, да выпей чаю. Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства."_qs;
    // Like the KOI8-R row, this one must be detected as such and encode back to exactly these
    // bytes.
    QTest::addRow("Shift_JIS")
        << QByteArray::fromHex(
               "82a282eb82cd82c982d982d682c62082bf82e882ca82e982f02082ed82a982e682bd82ea82bb2082c28"
               "2cb82c882e782de814293fa967b8cea82cc95b68fcd82cd814182d082e782aa82c882c6834a835e834a"
               "836982c68abf8e9a82c58f9182a982ea82c482a282dc82b78142")
        << TextEncoding::ShiftJis
        << u"いろはにほへと ちりぬるを わかよたれそ つねならむ。日本語の文章は、ひらがなとカタカナと漢字で書かれています。"_qs;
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
    // AsBytes writes each character U+DC00 + byte back as that byte, which the mixed UTF-8 rows
    // need in order to reproduce their input.
    const std::optional<QByteArray> encoded
        = encodeDocument(decoded.text, decoded.encoding, &problem, ByteStandIns::AsBytes);
    QVERIFY2(encoded, qPrintable(problem));
    QCOMPARE(*encoded, bytes);
}

void TestDocumentCodec::charactersTheEncodingCannotHoldAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("named");

    // In each row, the named character is the first one the encoding lacks. é and € fit
    // Windows-1252, so Ł (U+0141) is the one named.
    QTest::addRow("letter outside the code page")
        << u"caf\u00E9 \u20AC \u0141\u00F3d\u017A"_qs << TextEncoding::Windows1252 << u"U+0141"_qs;
    // U+0081 passes, since the undefined byte 0x81 maps to it. U+0080 is refused, because the code
    // page puts € at byte 0x80.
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
    // Without AsBytes, a character U+DC00 + byte is an unpaired surrogate like any other, and is
    // refused.
    QTest::addRow("a byte stand-in where the text must read back as it is")
        << (u"a"_qs + QChar(0xDCE9)) << TextEncoding::Utf8 << u"U+DCE9"_qs;
    QTest::addRow("letter outside KOI8-R")
        << u"\u0416\u00E9"_qs << TextEncoding::Koi8R
        << u"(U+00E9) cannot be stored in the KOI8-R encoding"_qs;
    // The converter would drop it without a word, and the next open would miss it.
    QTest::addRow("invisible character Shift_JIS has not")
        << u"a\uFEFFb"_qs << TextEncoding::ShiftJis << u"U+FEFF"_qs;
    // A low surrogate before a high one pairs with nothing, and the first of them, U+DC00, is the
    // one named.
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
    // The text is refused the same way when no message is asked for.
    QVERIFY(!encodeDocument(text, encoding));
}

QTEST_GUILESS_MAIN(TestDocumentCodec)
#include "tst_documentcodec.moc"
