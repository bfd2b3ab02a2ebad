/*
 * Drives the Customize Status Bar dialog inside the running program through ProgramFixture: each
 * test writes setting 8, a six-character panel string, starts the program and opens the dialog
 * with a click on status bar panel 1. The helpers read panels 2 to 7 back as the same kind of
 * string and check that the six boxes, the Show All and Hide All options and the panels agree
 * after every click. Other tests cover captions, fonts, size and tab order, closing with Enter or
 * Esc, main-window activation while the dialog is open, and the choice being written back to
 * setting 8 on Exit.
 */
#include "support/programfixture.h"

#include "mainwindow/quillet.h"
#include "platform/forms/conversions.h"
#include "platform/forms/form.h"
#include "platform/forms/statusbarcontrol.h"
#include "statusbar/customizedialog.h"
#include "statusbar/statusbarcommands.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace quillet;

namespace {

// Panels 2 to 7, "1" shown and "0" hidden, as the settings keep them.
QString panelString(Quillet& window)
{
    // Character k describes panel k+2, so box k of the dialog lines up with character k.
    QString shown;
    for (int index = 2; index <= 7; ++index)
        shown += window.StatusBar1().panel(index).isVisible() ? u'1' : u'0';
    return shown;
}

// Starts the program with the given panels and opens the dialog with a click on panel 1.
CustomizeDialog* startAndOpen(ProgramFixture& fixture, const QString& panels)
{
    // Written before start, so the program starts with these panels.
    fixture.writeSetting(8, panels.toLatin1() + "\r\n");
    if (!fixture.start())
        return nullptr;
    fixture.program().statusBar().StatusBar1_PanelClick(1);
    FormHolder<CustomizeDialog>& holder = fixture.program().customizeStatusBar();
    // nullptr when the click did not both load and show the dialog; each caller turns that into a
    // failed QVERIFY.
    return holder.isLoaded() && holder.form()->isVisible() ? holder.form() : nullptr;
}

// Every box matches its panel, Show All is selected exactly when all are checked and Hide All
// exactly when none is.
void verifyInStep(CustomizeDialog& dialog, Quillet& window)
{
    const QString panels = panelString(window);
    for (int k = 0; k < CustomizeDialog::BoxCount; ++k)
        QVERIFY2(dialog.Check1(k).isChecked() == (panels[k] == u'1'), qPrintable(panels));
    // Show All follows only the all-ones string and Hide All only all zeros; a mix selects
    // neither.
    QCOMPARE(dialog.Option1().isChecked(), panels == QStringLiteral("111111"));
    QCOMPARE(dialog.Option2().isChecked(), panels == QStringLiteral("000000"));
}

// The next control that Tab reaches.
QWidget* nextTabStop(QWidget* from)
{
    // Walks the focus chain, skipping widgets without Tab focus; if none takes it, the walk comes
    // back round and returns from itself.
    QWidget* next = from->nextInFocusChain();
    while (next != from && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

} // namespace

class CustomizeStatusBarTest : public QObject
{
    Q_OBJECT
private slots:
    void clicksKeepBoxesOptionsAndPanelsInStep_data();
    void clicksKeepBoxesOptionsAndPanelsInStep();
    void controlsHaveTheirDesignCaptionsAndFonts();
    void enterAndEscCloseKeepingTheChanges_data();
    void enterAndEscCloseKeepingTheChanges();
    void activatingTheMainWindowBringsTheDialogBack();
    void choiceSurvivesExit();
};

void CustomizeStatusBarTest::clicksKeepBoxesOptionsAndPanelsInStep_data()
{
    QTest::addColumn<QString>("panels");
    QTest::addColumn<QStringList>("clicks"); // "0".."5" a box, "show" Show All, "hide" Hide All
    QTest::addColumn<QString>("panelsAfter");

    QTest::newRow("opened with all shown") << "111111" << QStringList {} << "111111";
    QTest::newRow("opened with all hidden") << "000000" << QStringList {} << "000000";
    QTest::newRow("opened with a mix") << "101001" << QStringList {} << "101001";

    // Clearing box 2 hides panel 4, the third character.
    QTest::newRow("all shown, clear one: neither option")
        << "111111" << QStringList { "2" } << "110111";
    QTest::newRow("all shown, clear one and check it again: Show All")
        << "111111" << QStringList { "2", "2" } << "111111";
    QTest::newRow("all shown, Hide All") << "111111" << QStringList { "hide" } << "000000";
    QTest::newRow("all shown, Show All changes nothing")
        << "111111" << QStringList { "show" } << "111111";
    QTest::newRow("all shown, clear every box: Hide All")
        << "111111" << QStringList { "0", "1", "2", "3", "4", "5" } << "000000";

    // Box 5, N&o. of Characters, is panel 7, the last character.
    QTest::newRow("all hidden, check the count: panel 7 alone")
        << "000000" << QStringList { "5" } << "000001";
    QTest::newRow("all hidden, Show All") << "000000" << QStringList { "show" } << "111111";
    QTest::newRow("all hidden, Hide All changes nothing")
        << "000000" << QStringList { "hide" } << "000000";

    QTest::newRow("mix, Show All") << "101010" << QStringList { "show" } << "111111";
    QTest::newRow("mix, Hide All") << "101010" << QStringList { "hide" } << "000000";
    // Checking the last missing box makes all six shown, which selects Show All without clicking
    // it.
    QTest::newRow("mix, the last missing box: Show All")
        << "111110" << QStringList { "5" } << "111111";
    QTest::newRow("mix, the last checked box: Hide All")
        << "000001" << QStringList { "5" } << "000000";
    QTest::newRow("Hide All, then the count box")
        << "111111" << QStringList { "hide", "5" } << "000001";
    QTest::newRow("Show All, Hide All, Show All")
        << "010100" << QStringList { "show", "hide", "show" } << "111111";
}

// Agreement is checked after each single click, not just at the end, so an option that lags one
// click behind is caught.
void CustomizeStatusBarTest::clicksKeepBoxesOptionsAndPanelsInStep()
{
    QFETCH(QString, panels);
    QFETCH(QStringList, clicks);
    QFETCH(QString, panelsAfter);
    ProgramFixture fixture;
    CustomizeDialog* dialog = startAndOpen(fixture, panels);
    QVERIFY(dialog);
    Quillet& window = fixture.window();
    QCOMPARE(panelString(window), panels);
    verifyInStep(*dialog, window);
    for (const QString& click : clicks) {
        if (click == QLatin1String("show"))
            dialog->Option1().click();
        else if (click == QLatin1String("hide"))
            dialog->Option2().click();
        else
            dialog->Check1(click.toInt()).click();
        verifyInStep(*dialog, window);
        // Stops at the first mismatch so later clicks do not pile further failures on it.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(panelString(window), panelsAfter);
    // None of these clicks may raise a message.
    QVERIFY(fixture.services.messages.isEmpty());
}

void CustomizeStatusBarTest::controlsHaveTheirDesignCaptionsAndFonts()
{
    ProgramFixture fixture;
    CustomizeDialog* dialog = startAndOpen(fixture, QStringLiteral("111111"));
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Customize Status Bar"));
    // The size is fixed, with minimum equal to maximum, and is given in twips converted for this
    // dialog.
    QCOMPARE(dialog->size(), QSize(twipsToPixels(5505, dialog), twipsToPixels(5685, dialog)));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());

    QCOMPARE(dialog->Close().text(), QStringLiteral("C&lose"));
    QVERIFY(dialog->Close().isDefault());
    QCOMPARE(dialog->Close().font().pointSizeF(), 9.75);
    auto* frame = dialog->findChild<QGroupBox*>(QStringLiteral("Frame1"));
    QVERIFY(frame);
    QCOMPARE(frame->title(), QStringLiteral("Show/Hide Contents"));
    QCOMPARE(frame->font().pointSizeF(), 8.25);

    const QStringList captions { "&Num Lock", "C&aps Lock", "S&croll Lock", "&Time", "&Date",
        "N&o. of Characters" };
    for (int k = 0; k < CustomizeDialog::BoxCount; ++k) {
        QCheckBox& box = dialog->Check1(k);
        QCOMPARE(box.text(), captions[k]);
        QCOMPARE(box.parentWidget(), frame);
        QCOMPARE(box.font().family(), QStringLiteral("Arial"));
        QVERIFY(box.font().bold());
        QCOMPARE(box.font().pointSizeF(), 9.0);
        // Boxes sit 500 twips apart in one column, starting 500 twips down inside the frame.
        QCOMPARE(box.pos(), QPoint(twipsToPixels(300, &box), twipsToPixels(500 + 500 * k, &box)));
    }
    QCOMPARE(dialog->Option1().text(), QStringLiteral("&Show All"));
    QCOMPARE(dialog->Option2().text(), QStringLiteral("&Hide All"));
    QCOMPARE(
        dialog->Option2().pos(), QPoint(twipsToPixels(3000, dialog), twipsToPixels(1000, dialog)));

    // Tab order from Close through the boxes to the options.
    QCOMPARE(nextTabStop(&dialog->Close()), static_cast<QWidget*>(&dialog->Check1(0)));
    QCOMPARE(nextTabStop(&dialog->Check1(2)), static_cast<QWidget*>(&dialog->Check1(3)));
    QCOMPARE(nextTabStop(&dialog->Check1(5)), static_cast<QWidget*>(&dialog->Option1()));
}

void CustomizeStatusBarTest::enterAndEscCloseKeepingTheChanges_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

// Either key closes and unloads the dialog without undoing the box just cleared: box 1 is panel 3,
// so the panels read "101111".
void CustomizeStatusBarTest::enterAndEscCloseKeepingTheChanges()
{
    QFETCH(int, key);
    ProgramFixture fixture;
    CustomizeDialog* dialog = startAndOpen(fixture, QStringLiteral("111111"));
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->Check1(1).click();
    // Focus is on a box, not on Close, so the key must be handled by the dialog itself.
    dialog->Check1(1).setFocus();
    QTest::keyClick(&dialog->Check1(1), Qt::Key(key));
    QVERIFY(!dialog->isVisible());
    FormHolder<CustomizeDialog>& holder = fixture.program().customizeStatusBar();
    QTRY_VERIFY(!holder.isLoaded()); // unloaded, not just hidden
    QCOMPARE(panelString(fixture.window()), QStringLiteral("101111"));

    // The next click on panel 1 loads it afresh from the panels.
    fixture.program().statusBar().StatusBar1_PanelClick(1);
    QVERIFY(holder.isLoaded());
    QVERIFY(holder.form()->isVisible());
    verifyInStep(*holder.form(), fixture.window());
}

// While the dialog is open, activating the main window beeps once and leaves the dialog shown;
// once it is closed and unloaded, activation beeps no more.
void CustomizeStatusBarTest::activatingTheMainWindowBringsTheDialogBack()
{
    ProgramFixture fixture;
    CustomizeDialog* dialog = startAndOpen(fixture, QStringLiteral("111111"));
    QVERIFY(dialog);
    const int beeps = fixture.services.beeps;
    fixture.window().Form_Activate();
    QCOMPARE(fixture.services.beeps, beeps + 1);
    QVERIFY(dialog->isVisible());

    dialog->Close().click();
    QTRY_VERIFY(!fixture.program().customizeStatusBar().isLoaded());
    fixture.window().Form_Activate();
    QCOMPARE(fixture.services.beeps, beeps + 1);
}

// Hide All then boxes 0 and 5 leaves panels 2 and 7 shown, "100001"; Exit ends with 0 and writes
// that string to setting 8, and a fresh program started from it shows the same panels.
void CustomizeStatusBarTest::choiceSurvivesExit()
{
    ProgramFixture fixture;
    CustomizeDialog* dialog = startAndOpen(fixture, QStringLiteral("111111"));
    QVERIFY(dialog);
    dialog->Option2().click();
    dialog->Check1(0).click();
    dialog->Check1(5).click();
    dialog->Close().click();
    fixture.window().menus().Exit1->trigger();
    QCOMPARE(fixture.services.endedWith, std::optional<int>(0));
    QCOMPARE(fixture.readSetting(8), QByteArray("100001\r\n"));

    ProgramFixture again;
    again.writeSetting(8, fixture.readSetting(8));
    QVERIFY(again.start());
    QCOMPARE(panelString(again.window()), QStringLiteral("100001"));
}

// A full application object, since the dialog and main window are real widgets.
QTEST_MAIN(CustomizeStatusBarTest)
#include "tst_customizestatusbar.moc"
