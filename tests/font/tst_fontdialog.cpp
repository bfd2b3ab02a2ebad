#include "support/programfixture.h"

#include "font/fontcommands.h"
#include "font/fontdialog.h"
#include "mainwindow/quillet.h"
#include "platform/forms/listbox.h"
#include "platform/textview/textbox.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quillet;

namespace {

void click(QAbstractButton* button)
{
    QVERIFY2(button->isEnabled(), qPrintable(button->text()));
    QTest::mouseClick(button, Qt::LeftButton);
}

FontChoice choice(const QString& name, const QString& style, int size, bool strike = false,
    bool underline = false)
{
    return { name, style, static_cast<qint16>(size), strike, underline };
}

// The dialog as Format > Font opens it for the given fields.
FontDialog* openWith(ProgramFixture& fixture, const FontChoice& fonts)
{
    fixture.window().fonts() = fonts;
    FormHolder<FontDialog>& holder = fixture.program().font().dialog();
    // The first activation loaded it with the fields of the start-up.
    holder.unload();
    trigger(fixture.window().menus().Font);
    return holder.isLoaded() && holder.form()->isVisible() ? holder.form() : nullptr;
}

void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    QTest::keyClicks(box, text);
}

void clearSizeBox(FontDialog& dialog)
{
    dialog.Text3()->setFocus();
    dialog.Text3()->selectAll();
    QTest::keyClick(dialog.Text3(), Qt::Key_Backspace);
    QCOMPARE(dialog.Text3()->text(), QString());
}

} // namespace

class FontDialogTest : public QObject
{
    Q_OBJECT
private slots:
    void loadStepReachesTheFieldsState_data();
    void loadStepReachesTheFieldsState();
    void typingIntoTheSizeBox_data();
    void typingIntoTheSizeBox();
    void sampleStaysInItsFrame_data();
    void sampleStaysInItsFrame();
    void listsAndEffectsDriveTheSample();
    void okRefusesAnUnusableSize_data();
    void okRefusesAnUnusableSize();
    void okAppliesTheChoiceToTheText();
    void okWithAnUnlistedFaceAppliesTheFaceShown();
    void okWithNoStyleKeepsBoldAndItalic();
    void okWithAnEmptyFaceBoxKeepsTheFace();
    void dismissingAppliesNothing_data();
    void dismissingAppliesNothing();
    void sizeStateSurvivesUnloading();
    void actsModalThroughTheMainWindowsActivation();
    void chosenFontPersistsThroughExit();
};

void FontDialogTest::loadStepReachesTheFieldsState_data()
{
    QTest::addColumn<FontChoice>("fonts");
    QTest::addColumn<QString>("faceBox");
    QTest::addColumn<int>("faceIndex");
    QTest::addColumn<QString>("styleBox");
    QTest::addColumn<int>("styleIndex");
    QTest::addColumn<QString>("sizeBox");
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<QString>("sampleFace");
    QTest::addColumn<bool>("sampleBold");
    QTest::addColumn<bool>("sampleItalic");
    QTest::addColumn<int>("sampleSize");

    QTest::newRow("Arial bold 12 all selected")
        << choice("Arial", "Bold", 12) << "Arial" << 1 << "Bold" << 1 << "12" << 4 << "Arial"
        << true << false << 12;
    QTest::newRow("face not in the list shows while Wingdings is selected")
        << choice("Liberation Serif", "Italic", 20) << "Liberation Serif" << 28 << "Italic" << 2
        << "20" << 8 << "Wingdings" << false << true << 20;
    QTest::newRow("face with its trailing blank is found")
        << choice("Franklin Gothic ", "Bold Italic", 72) << "Franklin Gothic " << 6 << "Bold Italic"
        << 3 << "72" << 15 << "Franklin Gothic " << true << true << 72;
    QTest::newRow("size 13 selects no size")
        << choice("Courier New", "Regular", 13) << "Courier New" << 3 << "Regular" << 0 << "13"
        << -1 << "Courier New" << false << false << 13;
    QTest::newRow("style none of the four selects none")
        << choice("Tahoma", "Oblique", 8) << "Tahoma" << 22 << "" << -1 << "8" << 0 << "Tahoma"
        << false << false << 8;
    QTest::newRow("face compared case by case")
        << choice("arial", "Regular", 999) << "arial" << 28 << "Regular" << 0 << "999" << -1
        << "Wingdings" << false << false << 999;
}

void FontDialogTest::loadStepReachesTheFieldsState()
{
    QFETCH(FontChoice, fonts);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    FontDialog* dialog = openWith(fixture, fonts);
    QVERIFY(dialog);

    QTEST(dialog->Text1()->text(), "faceBox");
    QTEST(dialog->List1()->listIndex(), "faceIndex");
    QTEST(dialog->Text2()->text(), "styleBox");
    QTEST(dialog->List2()->listIndex(), "styleIndex");
    QTEST(dialog->Text3()->text(), "sizeBox");
    QTEST(dialog->List3()->listIndex(), "sizeIndex");
    const QFont sample = dialog->Sample_Text()->font();
    QTEST(sample.family(), "sampleFace");
    QTEST(sample.bold(), "sampleBold");
    QTEST(sample.italic(), "sampleItalic");
    QTEST(sample.pointSize(), "sampleSize");
    QVERIFY(!sample.strikeOut() && !sample.underline());
    QVERIFY(!dialog->Check1()->isChecked() && !dialog->Check2()->isChecked());
    QCOMPARE(dialog->List1()->listCount(), 29);
    QCOMPARE(dialog->List2()->listCount(), 4);
    QCOMPARE(dialog->List3()->listCount(), 16);
    QVERIFY(fixture.services.messages.isEmpty());
}

void FontDialogTest::typingIntoTheSizeBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sizeBox");
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<int>("sampleSize");
    QTest::addColumn<int>("beeps");
    QTest::newRow("012 ends with 12 selected") << "012"
                                               << "12" << 4 << 12 << 0;
    QTest::newRow("unlisted size selects none") << "13"
                                                << "13" << -1 << 13 << 0;
    QTest::newRow("a letter beeps and is dropped") << "1a4"
                                                   << "14" << 5 << 14 << 1;
    QTest::newRow("signs and points are dropped") << "-2.5"
                                                  << "25" << -1 << 25 << 2;
    QTest::newRow("at most three digits") << "1000"
                                          << "100" << -1 << 100 << 0;
    QTest::newRow("zero keeps the sample's size") << "0"
                                                  << "0" << -1 << 20 << 0;
}

void FontDialogTest::typingIntoTheSizeBox()
{
    QFETCH(QString, typed);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    FontDialog* dialog = openWith(fixture, choice("Arial", "Regular", 20));
    QVERIFY(dialog);
    clearSizeBox(*dialog);
    QCOMPARE(dialog->List3()->listIndex(), -1);
    const int beepsBefore = fixture.services.beeps;

    typeInto(dialog->Text3(), typed);
    QTEST(dialog->Text3()->text(), "sizeBox");
    QTEST(dialog->List3()->listIndex(), "sizeIndex");
    QTEST(dialog->Sample_Text()->font().pointSize(), "sampleSize");
    QTEST(fixture.services.beeps - beepsBefore, "beeps");

    // Alt with a key that is no access key types nothing and beeps, a digit as well.
    const QString before = dialog->Text3()->text();
    for (const Qt::Key key : { Qt::Key_Q, Qt::Key_Z, Qt::Key_5 })
        QTest::keyClick(dialog->Text3(), key, Qt::AltModifier);
    QCOMPARE(dialog->Text3()->text(), before);
    QTEST(fixture.services.beeps - beepsBefore - 3, "beeps");
}

void FontDialogTest::sampleStaysInItsFrame_data()
{
    QTest::addColumn<QString>("size");
    QTest::newRow("12 is centred") << "12";
    QTest::newRow("72 is tall and moves up") << "72";
    QTest::newRow("100 is wider than the frame") << "100";
}

void FontDialogTest::sampleStaysInItsFrame()
{
    QFETCH(QString, size);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    FontDialog* dialog = openWith(fixture, choice("Arial", "Regular", 20));
    QVERIFY(dialog);
    clearSizeBox(*dialog);
    typeInto(dialog->Text3(), size);

    const double width = dialog->sampleWidthTwips();
    const double height = dialog->sampleHeightTwips();
    const double left = dialog->sampleLeftTwips();
    const double top = dialog->sampleTopTwips();
    if (size == u"12") {
        QVERIFY(width < 5750 && height < 1400);
        QCOMPARE(left, 2875 - width / 2);
        QCOMPARE(top, 850 - height / 2);
    } else if (size == u"72") {
        QVERIFY2(height > 1400, qPrintable(QString::number(height)));
        QCOMPARE(left, 2875 - width / 2);
        QCOMPARE(top, 200.0);
    } else {
        // Above the listed sizes the tall rule gives way; only the left edge is kept in the frame.
        QVERIFY2(width > 5750, qPrintable(QString::number(width)));
        QCOMPARE(left, 10.0);
        QCOMPARE(top, 850 - height / 2);
    }
    QCOMPARE(dialog->Sample_Text()->font().pointSize(), size.toInt());
}

void FontDialogTest::listsAndEffectsDriveTheSample()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    FontDialog* dialog = openWith(fixture, choice("Arial", "Regular", 12, true, false));
    QVERIFY(dialog);
    QVERIFY(dialog->Check1()->isChecked());
    QVERIFY(dialog->Sample_Text()->font().strikeOut());

    const QRect georgia = dialog->List1()->visualItemRect(dialog->List1()->item(8));
    QTest::mouseClick(dialog->List1()->viewport(), Qt::LeftButton, {}, georgia.center());
    QCOMPARE(dialog->Text1()->text(), QStringLiteral("Georgia"));
    QCOMPARE(dialog->Sample_Text()->font().family(), QStringLiteral("Georgia"));

    dialog->List2()->setFocus();
    QTest::keyClick(dialog->List2(), Qt::Key_End);
    QCOMPARE(dialog->Text2()->text(), QStringLiteral("Bold Italic"));
    QVERIFY(dialog->Sample_Text()->font().bold() && dialog->Sample_Text()->font().italic());

    dialog->List3()->setFocus();
    QTest::keyClick(dialog->List3(), Qt::Key_Down);
    QCOMPARE(dialog->Text3()->text(), QStringLiteral("14"));
    QCOMPARE(dialog->Sample_Text()->font().pointSize(), 14);

    click(dialog->Check1());
    click(dialog->Check2());
    QVERIFY(!dialog->Sample_Text()->font().strikeOut());
    QVERIFY(dialog->Sample_Text()->font().underline());

    // A name typed into the face box waits for OK; the sample keeps the list's face.
    dialog->Text1()->selectAll();
    typeInto(dialog->Text1(), QStringLiteral("Verdana"));
    QCOMPARE(dialog->Sample_Text()->font().family(), QStringLiteral("Georgia"));
}

void FontDialogTest::okRefusesAnUnusableSize_data()
{
    QTest::addColumn<QString>("sizeBox");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "Size is Empty";
    QTest::newRow("zero") << "0"
                          << "Can't Assign Zero As Size";
    QTest::newRow("three zeros") << "000"
                                 << "Can't Assign Zero As Size";
    QTest::newRow("pasted text that is no number") << "x1"
                                                   << "Size is Empty";
}

void FontDialogTest::okRefusesAnUnusableSize()
{
    QFETCH(QString, sizeBox);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    FontDialog* dialog = openWith(fixture, choice("Arial", "Regular", 12));
    QVERIFY(dialog);
    const QFont before = fixture.window().Text1().font();
    // Pasting is the only way past the key filter.
    dialog->Text3()->setText(sizeBox);
    dialog->List1()->setListIndex(3);
    click(dialog->OK());

    QCOMPARE(fixture.services.messages.size(), 1);
    QTEST(fixture.services.messages[0].text, "message");
    QCOMPARE(fixture.services.messages[0].title, QStringLiteral("Font Size"));
    QCOMPARE(fixture.services.messages[0].buttons, MessageButtons::Ok | MessageButtons::Critical);
    QVERIFY(fixture.program().font().dialog().isLoaded());
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->Text1()->text(), QStringLiteral("Courier New"));
    QCOMPARE(fixture.window().Text1().font(), before);
    QCOMPARE(fixture.window().fonts().F_Name, QStringLiteral("Arial"));
}

void FontDialogTest::okAppliesTheChoiceToTheText()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    FontDialog* dialog = openWith(fixture, choice("Arial", "Regular", 12));
    QVERIFY(dialog);
    dialog->List1()->setListIndex(3);
    dialog->List2()->setListIndex(3);
    dialog->List3()->setListIndex(5);
    click(dialog->Check1());
    click(dialog->Check2());
    QTest::keyClick(dialog, Qt::Key_Return);

    QVERIFY(!fixture.program().font().dialog().isLoaded());
    const FontChoice& fonts = fixture.window().fonts();
    QCOMPARE(fonts.F_Name, QStringLiteral("Courier New"));
    QCOMPARE(fonts.F_Style, QStringLiteral("Bold Italic"));
    QCOMPARE(fonts.F_Size, 14);
    QVERIFY(fonts.F_Strickthrough);
    QVERIFY(fonts.F_Underline);
    const QFont font = fixture.window().Text1().font();
    QCOMPARE(font.family(), QStringLiteral("Courier New"));
    QVERIFY(font.bold() && font.italic());
    QCOMPARE(font.pointSize(), 14);
    QVERIFY(font.strikeOut() && font.underline());
    // Where the face itself is not installed, its metric twin draws it.
    QVERIFY(QFontInfo(font).fixedPitch());
    QVERIFY(fixture.services.messages.isEmpty());

    // Opening again shows the choice, effects cleared by a second OK.
    FontDialog* again = openWith(fixture, fonts);
    QVERIFY(again);
    QCOMPARE(again->List1()->listIndex(), 3);
    QVERIFY(again->Check1()->isChecked() && again->Check2()->isChecked());
    click(again->Check1());
    click(again->Check2());
    click(again->OK());
    QVERIFY(!fixture.window().Text1().font().strikeOut());
    QVERIFY(!fixture.window().Text1().font().underline());
    QVERIFY(!fixture.window().fonts().F_Strickthrough && !fixture.window().fonts().F_Underline);
}

void FontDialogTest::okWithAnUnlistedFaceAppliesTheFaceShown()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    FontDialog* dialog = openWith(fixture, choice("DejaVu Sans", "Regular", 13));
    QVERIFY(dialog);
    QCOMPARE(dialog->Sample_Text()->font().family(), QStringLiteral("Wingdings"));
    click(dialog->OK());
    QCOMPARE(fixture.window().fonts().F_Name, QStringLiteral("DejaVu Sans"));
    QCOMPARE(fixture.window().Text1().font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(fixture.window().fonts().F_Size, 13);
}

void FontDialogTest::okWithNoStyleKeepsBoldAndItalic()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    QFont bold = fixture.window().Text1().font();
    bold.setBold(true);
    fixture.window().Text1().setFont(bold);
    FontDialog* dialog = openWith(fixture, choice("Arial", "Heavy", 12));
    QVERIFY(dialog);
    QCOMPARE(dialog->List2()->listIndex(), -1);
    click(dialog->OK());
    QCOMPARE(fixture.window().fonts().F_Style, QString());
    QVERIFY(fixture.window().Text1().font().bold());
    QVERIFY(!fixture.window().Text1().font().italic());
}

void FontDialogTest::okWithAnEmptyFaceBoxKeepsTheFace()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    const QString face = fixture.window().Text1().font().family();
    FontDialog* dialog = openWith(fixture, choice(face, "Regular", 12));
    QVERIFY(dialog);
    dialog->Text1()->clear();
    click(dialog->OK());
    QCOMPARE(fixture.window().Text1().font().family(), face);
    QCOMPARE(fixture.window().fonts().F_Name, face);
    QCOMPARE(fixture.window().fonts().F_Size, 12);
}

void FontDialogTest::dismissingAppliesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close box") << "close box";
}

void FontDialogTest::dismissingAppliesNothing()
{
    QFETCH(QString, how);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    const FontChoice fonts = choice("Arial", "Regular", 12);
    FontDialog* dialog = openWith(fixture, fonts);
    QVERIFY(dialog);
    const QFont before = fixture.window().Text1().font();
    dialog->List1()->setListIndex(3);
    dialog->List2()->setListIndex(1);
    dialog->List3()->setListIndex(0);
    click(dialog->Check1());

    if (how == u"Cancel")
        click(dialog->Cancel());
    else if (how == u"Esc")
        QTest::keyClick(dialog->List1(), Qt::Key_Escape);
    else
        dialog->close();

    QVERIFY(!fixture.program().font().dialog().isLoaded());
    QCOMPARE(fixture.window().Text1().font(), before);
    QCOMPARE(fixture.window().fonts().F_Name, fonts.F_Name);
    QCOMPARE(fixture.window().fonts().F_Style, fonts.F_Style);
    QCOMPARE(fixture.window().fonts().F_Size, fonts.F_Size);
    QVERIFY(!fixture.window().fonts().F_Strickthrough);
}

void FontDialogTest::sizeStateSurvivesUnloading()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    FontDialog* dialog = openWith(fixture, choice("Arial", "Regular", 24));
    QVERIFY(dialog);
    clearSizeBox(*dialog);
    typeInto(dialog->Text3(), QStringLiteral("13"));
    click(dialog->Cancel());
    const FontDialogState& state = fixture.program().font().dialogState();
    QCOMPARE(state.SampleSize, 13);
    QCOMPARE(state.SizeIndex, 10);
}

void FontDialogTest::actsModalThroughTheMainWindowsActivation()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    FormHolder<FontDialog>& holder = fixture.program().font().dialog();
    holder.unload();

    // An activation while it is not loaded loads it hidden, and nothing more.
    const int beeps = fixture.services.beeps;
    window.Form_Activate();
    QVERIFY(holder.isLoaded());
    QVERIFY(!holder.form()->isVisible());
    QCOMPARE(fixture.services.beeps, beeps);

    trigger(window.menus().Font);
    QVERIFY(QTest::qWaitForWindowExposed(holder.form()));
    window.activateWindow();
    window.Form_Activate();
    QCOMPARE(fixture.services.beeps, beeps + 1);
    QVERIFY(holder.form()->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), holder.form());
}

void FontDialogTest::chosenFontPersistsThroughExit()
{
    ProgramFixture first;
    QVERIFY(first.start());
    FontDialog* dialog = openWith(first, first.window().fonts());
    QVERIFY(dialog);
    dialog->List1()->setListIndex(3);
    dialog->List2()->setListIndex(1);
    clearSizeBox(*dialog);
    typeInto(dialog->Text3(), QStringLiteral("13"));
    click(dialog->Check2());
    click(dialog->OK());
    trigger(first.window().menus().Exit1);
    QCOMPARE(first.services.endedWith, 0);

    const QList<QByteArray> expected { "Courier New\r\n", "13\r\n", "1\r\n", "0\r\n", "0\r\n",
        "1\r\n" };
    for (int number = 1; number <= 6; ++number)
        QCOMPARE(first.readSetting(number), expected[number - 1]);

    ProgramFixture second;
    for (int number = 1; number <= 8; ++number)
        second.writeSetting(number, first.readSetting(number));
    QVERIFY(second.start());
    QCOMPARE(second.window().fonts().F_Name, QStringLiteral("Courier New"));
    FontDialog* found = second.program().font().dialog().form();
    QCOMPARE(found->List1()->listIndex(), 3);
    QCOMPARE(found->List2()->text(), QStringLiteral("Bold"));
    QCOMPARE(found->Text3()->text(), QStringLiteral("13"));
    QVERIFY(!found->Check1()->isChecked());
    QVERIFY(found->Check2()->isChecked());
}

QTEST_MAIN(FontDialogTest)
#include "tst_fontdialog.moc"
