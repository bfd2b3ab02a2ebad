/*
 * Checks the font dialog's logic without drawing any dialog. It covers the fixed lists of faces,
 * styles and sizes, and confirms that each listed face resolves through the installed substitutes
 * to its look-alike family. It also covers how the size box reads typed or pasted text, where a
 * sample lands in its frame, and when ListBox raises click. Each data-driven slot fills rows in
 * its _data twin, and the matching slot fetches one row per run. The face test calls
 * installFaceSubstitutes before it builds any QFont, so the font system resolves the listed names
 * through the substitutes.
 */
#include "font/fontlists.h"
#include "font/sampleplacement.h"
#include "font/sizebox.h"
#include "platform/forms/facesubstitutes.h"
#include "platform/forms/listbox.h"

#include <QFontInfo>
#include <QRawFont>

#include <QSignalSpy>
#include <QTest>

using namespace quillet;

class FontLogicTest : public QObject
{
    Q_OBJECT
private slots:
    void listsHoldTheFixedChoices();
    void everyListedFaceDrawsInItsLookAlike_data();
    void everyListedFaceDrawsInItsLookAlike();
    void sizeBoxReadings_data();
    void sizeBoxReadings();
    void samplePlacement_data();
    void samplePlacement();
    void listIndexSetByCodeRaisesClickOnce();
    void deselectingByCodeLeavesNoSelectionAndRaisesNothing();
    void userSelectionRaisesClick();
};

void FontLogicTest::listsHoldTheFixedChoices()
{
    // The face list holds 29 entries. Entry 6 keeps a trailing blank, which the face test meets
    // again when it compares against the trimmed name.
    QCOMPARE(fontFaces().size(), 29);
    QCOMPARE(fontFaces().at(6), QStringLiteral("Franklin Gothic "));
    QCOMPARE(fontFaces().front(), QStringLiteral("Algerian"));
    QCOMPARE(fontFaces().back(), QStringLiteral("Wingdings"));
    QCOMPARE(fontStyles()[3].name, QStringLiteral("Bold Italic"));
    QVERIFY(fontStyles()[3].bold && fontStyles()[3].italic);
    QVERIFY(!fontStyles()[2].bold && fontStyles()[2].italic);
    // fontSizeIndex gives a size's position in the size list: 8 is at 0, 12 at 4 and 72 at 15. A
    // size the list lacks, such as 13 or 0, gives -1.
    QCOMPARE(fontSizeIndex(8), 0);
    QCOMPARE(fontSizeIndex(12), 4);
    QCOMPARE(fontSizeIndex(72), 15);
    QCOMPARE(fontSizeIndex(13), -1);
    QCOMPARE(fontSizeIndex(0), -1);
}

void FontLogicTest::everyListedFaceDrawsInItsLookAlike_data()
{
    // What a face promises beyond its looks: letters of the scripts it was made for, or a fixed
    // width.
    const QHash<QString, QString> letters {
        { QStringLiteral("DevLys 010"), QStringLiteral("\u0915") },
        { QStringLiteral("Kruti Dev 010"), QStringLiteral("\u0915") },
        { QStringLiteral("Mangal"), QStringLiteral("\u0915") },
        { QStringLiteral("Latha"), QStringLiteral("\u0B95") },
        { QStringLiteral("Gautami"), QStringLiteral("\u0C15") },
        { QStringLiteral("Raavi"), QStringLiteral("\u0A15") },
        { QStringLiteral("Shruti"), QStringLiteral("\u0A95") },
        { QStringLiteral("Tunga"), QStringLiteral("\u0C95") },
        { QStringLiteral("Estrangelo Edessa"), QStringLiteral("\u0710") },
        { QStringLiteral("MV Boli"), QStringLiteral("\u0780") },
        { QStringLiteral("Sylfaen"), QStringLiteral("\u0531\u10D0") },
    };
    // A face in neither table gets an empty letters string and false for fixed, so its row checks
    // only the family it resolves to.
    const QStringList fixedWidth { QStringLiteral("Courier New"),
        QStringLiteral("Lucida Console") };
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("scriptLetters");
    QTest::addColumn<bool>("fixed");
    for (const QString& face : fontFaces()) {
        const auto& table = faceSubstitutes();
        // Every listed face must have a row in faceSubstitutes. A face without one fails the data
        // function, with the face as the message, before its row is added.
        const auto entry = std::find_if(table.begin(), table.end(),
            [&](const FaceSubstitute& substitute) { return substitute.face == face; });
        QVERIFY2(entry != table.end(), qPrintable(face));
        QTest::addRow("%s", qPrintable(face))
            << face << entry->family << letters.value(face) << fixedWidth.contains(face);
    }
}

void FontLogicTest::everyListedFaceDrawsInItsLookAlike()
{
    QFETCH(QString, face);
    QFETCH(QString, family);
    QFETCH(QString, scriptLetters);
    QFETCH(bool, fixed);
    // Installing before the QFont is built lets the font system resolve the listed name to its
    // substitute family.
    installFaceSubstitutes();
    const QFont font(face);
    // The font keeps the name it was asked for (the font system drops a trailing blank).
    QCOMPARE(font.family(), face.trimmed());
    const QFontInfo drawn(font);
    // A family installed twice (as OpenType and Type 1) is told apart by its foundry in brackets.
    QCOMPARE(drawn.family().section(QStringLiteral(" ["), 0, 0), family);
    // The raw font is the one actually resolved, so supportsCharacter tests the substitute's
    // glyphs. A missing letter is reported by its code point in hex.
    const QRawFont raw = QRawFont::fromFont(font);
    for (const QChar letter : scriptLetters)
        QVERIFY2(raw.supportsCharacter(letter), qPrintable(QString::number(letter.unicode(), 16)));
    if (fixed)
        QVERIFY(drawn.fixedPitch());
}

void FontLogicTest::sizeBoxReadings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sampleSize");
    QTest::addColumn<SizeRefusal>("refusal");
    QTest::newRow("empty") << "" << 0 << SizeRefusal::Empty;
    QTest::newRow("zero") << "0" << 0 << SizeRefusal::Zero;
    QTest::newRow("three zeros") << "000" << 0 << SizeRefusal::Zero;
    QTest::newRow("leading zero") << "012" << 12 << SizeRefusal::None;
    // Pasted text reads only its leading number: "5x" gives the size 5 yet is refused as Empty,
    // while "ab" gives 0 and is refused the same way.
    QTest::newRow("pasted letters") << "ab" << 0 << SizeRefusal::Empty;
    QTest::newRow("pasted number then letters") << "5x" << 5 << SizeRefusal::Empty;
    // A pasted "8.5" reads as 8, the half rounding to even. "9e9" is too large for an int size, so
    // it reads as 0 and no refusal is reported.
    QTest::newRow("pasted half rounds to even") << "8.5" << 8 << SizeRefusal::None;
    QTest::newRow("pasted too large for a size") << "9e9" << 0 << SizeRefusal::None;
    QTest::newRow("largest typed") << "999" << 999 << SizeRefusal::None;
}

void FontLogicTest::sizeBoxReadings()
{
    QFETCH(QString, text);
    QFETCH(int, sampleSize);
    QFETCH(SizeRefusal, refusal);
    QCOMPARE(sampleSizeFrom(text), sampleSize);
    QCOMPARE(sizeRefusal(text), refusal);
}

void FontLogicTest::samplePlacement_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    // The expected values fit centring in a frame 5750 wide and 1700 high: (5750 - 1000) / 2 =
    // 2375 and (1700 - 300) / 2 = 700.
    QTest::newRow("small sample is centred") << 1000.0 << 300.0 << 12.0 << 2375.0 << 700.0;
    // Centring would give (1700 - 1500) / 2 = 100 for the top, but the listed size 72 gives 200.
    // Left is still centred at (5750 - 4000) / 2 = 875.
    QTest::newRow("tall listed size moves up") << 4000.0 << 1500.0 << 72.0 << 875.0 << 200.0;
    // Size 80 is not in the size list, so both axes stay centred: (5750 - 5000) / 2 = 375 and
    // (1700 - 1500) / 2 = 100.
    QTest::newRow("tall unlisted size stays centred") << 5000.0 << 1500.0 << 80.0 << 375.0 << 100.0;
    // A width of 7000 exceeds the 5750 frame, so left is pinned at 10, while top still centres to
    // (1700 - 2200) / 2 = -250.
    QTest::newRow("wider than the frame starts at its edge")
        << 7000.0 << 2200.0 << 100.0 << 10.0 << -250.0;
}

void FontLogicTest::samplePlacement()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, size);
    const SamplePlacement placement = placeSample(width, height, size);
    // QTEST compares against the current row's column of that name, so left and top need no
    // QFETCH.
    QTEST(placement.left, "left");
    QTEST(placement.top, "top");
}

void FontLogicTest::listIndexSetByCodeRaisesClickOnce()
{
    ListBox list;
    list.addItems({ QStringLiteral("a"), QStringLiteral("b") });
    // The spy is attached after addItems, so filling the list is never counted as a click.
    QSignalSpy clicks(&list, &ListBox::click);
    // A new list has no selection: the index is -1 and the text is a null string.
    QCOMPARE(list.listIndex(), -1);
    QCOMPARE(list.text(), QString());
    list.setListIndex(1);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(list.text(), QStringLiteral("b"));
    // Selecting an item by code moves listIndex to it and clicks, as setListIndex does.
    list.setItemSelected(0, true);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(list.listIndex(), 0);
    // Selecting the selected item again still clicks, as an assignment does.
    list.setListIndex(0);
    QCOMPARE(clicks.count(), 3);
}

void FontLogicTest::deselectingByCodeLeavesNoSelectionAndRaisesNothing()
{
    ListBox list;
    list.addItems({ QStringLiteral("a"), QStringLiteral("b") });
    list.setListIndex(1);
    // The spy starts after setListIndex(1), so only the two deselections below can be counted.
    QSignalSpy clicks(&list, &ListBox::click);
    // Deselecting an item that is not selected leaves the selection at 1.
    list.setItemSelected(0, false);
    QCOMPARE(list.listIndex(), 1);
    list.setItemSelected(1, false);
    QCOMPARE(list.listIndex(), -1);
    QCOMPARE(list.text(), QString());
    QVERIFY(!list.isItemSelected(1));
    QCOMPARE(clicks.count(), 0);
}

void FontLogicTest::userSelectionRaisesClick()
{
    ListBox list;
    list.addItems({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    list.resize(100, 100);
    list.show();
    // Waiting for exposure makes the list laid out and visible, so the key reaches it and
    // visualItemRect gives a real rectangle.
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setListIndex(0);
    // The spy starts after the programmatic setListIndex(0), so only the key press and the mouse
    // click are counted.
    QSignalSpy clicks(&list, &ListBox::click);
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(list.text(), QStringLiteral("b"));
    const QRect third = list.visualItemRect(list.item(2));
    // Mouse events go to the viewport, where the item view takes them. The click lands at the
    // centre of the third row's rectangle.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, third.center());
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(list.listIndex(), 2);
}

QTEST_MAIN(FontLogicTest)
#include "tst_fontlogic.moc"
