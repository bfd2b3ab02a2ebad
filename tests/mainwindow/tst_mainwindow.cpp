/*
 * Checks the main window's shell: menu captions, shortcuts and enabled states; the text area size
 * worked out from the outer window size; and the text area meeting the status bar and right edge
 * as sizes change. It also checks that a modal dialog keeps clicks and keys away from the window,
 * that windows stay on the screen, and what the help text lists. Every test but the size
 * arithmetic starts its own ProgramFixture and works through the window's menus.
 */
#include "support/programfixture.h"

#include "font/fontcommands.h"
#include "mainwindow/quillet.h"
#include "mainwindow/textarealayout.h"
#include "platform/forms/form.h"
#include "platform/forms/statusbarcontrol.h"
#include "platform/textview/textbox.h"
#include "search/gotodialog.h"
#include "search/searchcommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

using namespace quillet;

class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void menuTreeHasItsCaptionsAndKeys();
    void textAreaFollowsTheOuterSize_data();
    void textAreaFollowsTheOuterSize();
    void textAreaMeetsTheStatusBarAndTheRightEdge();
    void modalDialogKeepsClicksAndKeysFromTheMainWindow();
    void windowAndDialogsStayOnTheScreen();
    void viewHelpListsTheCommands();
};

// Flattens the menus into lines for one comparison. Each menu title is followed by its items
// indented two spaces, with "-" for a separator, a tab and the shortcut text when one is set, and
// " [off]" for a disabled item.
void MainWindowTest::menuTreeHasItsCaptionsAndKeys()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    const Menus& menus = fixture.window().menus();
    QStringList tree;
    for (QMenu* menu : { menus.File, menus.Edit, menus.Format, menus.View, menus.Help }) {
        tree << menu->title();
        for (QAction* action : menu->actions()) {
            QString line = action->isSeparator() ? QStringLiteral("-") : action->text();
            if (!action->shortcut().isEmpty())
                line += u'\t' + action->shortcut().toString();
            if (!action->isEnabled())
                line += QStringLiteral(" [off]");
            tree << QStringLiteral("  ") + line;
        }
    }
    const QStringList expected {
        "&File",
        "  &New\tCtrl+N",
        "  &Open...\tCtrl+O",
        "  &Save\tCtrl+S",
        "  Save &As...",
        "  -",
        "  Page Set&up... [off]",
        "  &Print...\tCtrl+P",
        "  -",
        "  E&xit",
        "&Edit",
        "  &Undo\tCtrl+Z",
        "  -",
        "  Cu&t\tCtrl+X",
        "  &Copy\tCtrl+C",
        "  &Paste\tCtrl+V",
        "  De&lete\tDel",
        "  -",
        "  &Find...\tCtrl+F",
        "  Find &Next\tF3",
        "  &Replace...\tCtrl+H",
        "  &Go To...\tCtrl+G",
        "  -",
        "  Select &All\tCtrl+A",
        "  Time/&Date\tF5",
        "F&ormat",
        "  &Word Wrap [off]",
        "  &Font...",
        "&View",
        "  &Status Bar",
        "&Help",
        "  View &Help",
        "  -",
        "  About &Orv Quillet\tCtrl+D",
    };
    QCOMPARE(tree, expected);
    // Word Wrap starts disabled and unchecked.
    QVERIFY(!menus.Word_Wrap->isChecked());
}

// In every row the width is the outer width less chromeWidth and 10, e.g. 10500 - 260 - 10 =
// 10230. The height is the outer height less chromeHeight and whatever reserve exceeds 880, e.g.
// 7000 - 880 - 300 = 5820, or 7000 - 330 - 300 without a frame.
void MainWindowTest::textAreaFollowsTheOuterSize_data()
{
    QTest::addColumn<int>("outerWidth");
    QTest::addColumn<int>("outerHeight");
    QTest::addColumn<int>("reserve");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("chromeWidth");
    QTest::addColumn<int>("chromeHeight");
    // The chrome the design reserves were worked out for, then a window with no frame.
    QTest::newRow("status bar hidden") << 10500 << 7000 << 880 << 10230 << 6120 << 260 << 880;
    QTest::newRow("status bar shown") << 10500 << 7000 << 1180 << 10230 << 5820 << 260 << 880;
    // An outer height of 900 expects back the 1234 passed in as the current height.
    QTest::newRow("900 or less keeps the height")
        << 5000 << 900 << 880 << 4730 << 1234 << 260 << 880;
    // 1000 - 880 - 300 would be -180, and the row expects 0.
    QTest::newRow("too low for the status bar") << 5000 << 1000 << 1180 << 4730 << 0 << 260 << 880;
    QTest::newRow("no frame, status bar shown")
        << 10500 << 7000 << 1180 << 10490 << 7000 - 330 - 300 << 0 << 330;
}

void MainWindowTest::textAreaFollowsTheOuterSize()
{
    QFETCH(int, outerWidth);
    QFETCH(int, outerHeight);
    QFETCH(int, reserve);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, chromeWidth);
    QFETCH(int, chromeHeight);
    const TextAreaSize size = textAreaAfterResize(
        outerWidth, outerHeight, reserve, 1234, WindowChrome { chromeWidth, chromeHeight });
    QCOMPARE(size.width, width);
    QCOMPARE(size.height, height);
}

void MainWindowTest::textAreaMeetsTheStatusBarAndTheRightEdge()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QWidget& text = window.Text1();
    const QWidget& client = *text.parentWidget();
    for (const QSize size : { QSize(700, 480), QSize(431, 377), QSize(1013, 181) }) {
        window.resize(size);
        for (const bool barShown : { true, false }) {
            // trigger flips the check, so it is used only when the current state differs from the
            // one wanted.
            if (window.menus().Status_Bar->isChecked() != barShown)
                trigger(window.menus().Status_Bar);
            const QString where = QStringLiteral("%1x%2, status bar %3")
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(barShown ? "shown" : "hidden");
            // The layout may follow the resize later, so the test waits up to 5000 ms for the
            // client width to match.
            QTRY_COMPARE_WITH_TIMEOUT(client.width(), window.width(), 5000);
            // geometry().right() is inclusive, so the last column is width - 1.
            QVERIFY2(text.geometry().right() == client.width() - 1, qPrintable(where));
            const int bottom = barShown ? window.StatusBar1().geometry().top() : client.height();
            // With the bar shown, the text ends exactly where the bar begins. With it hidden, the
            // text ends at the client's bottom.
            QVERIFY2(text.geometry().bottom() + 1 == bottom, qPrintable(where));
        }
    }
}

void MainWindowTest::modalDialogKeepsClicksAndKeysFromTheMainWindow()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMenuBar* bar = window.menuBar();
    // This is the centre of the File title in the menu bar, clicked once while the dialog is up
    // and once after.
    const QPoint file = bar->actionGeometry(window.menus().File->menuAction()).center();

    trigger(window.menus().Font);
    QVERIFY(fixture.program().font().dialog().isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, file);
    // While the Font dialog is visible, the click opens neither the File menu nor any popup.
    QVERIFY(!window.menus().File->isVisible());
    QVERIFY(!QApplication::activePopupWidget());
    QTest::keyClicks(&window.Text1(), QStringLiteral("typed"));
    // The keys go straight to the text box, yet no text arrives while the dialog is modal.
    QCOMPARE(window.Text1().text(), QString());

    // Once the dialog is gone the window is the user's again.
    fixture.program().font().dialog().hide();
    QTest::mouseClick(bar, Qt::LeftButton, {}, file);
    QTRY_VERIFY(window.menus().File->isVisible());
    // The open File menu is closed so the following keys reach the text box.
    window.menus().File->close();
    QTest::keyClicks(&window.Text1(), QStringLiteral("typed"));
    QCOMPARE(window.Text1().text(), QStringLiteral("typed"));
}

void MainWindowTest::windowAndDialogsStayOnTheScreen()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // availableGeometry leaves out areas the system reserves, such as panels.
    const QRect area = window.screen()->availableGeometry();
    QVERIFY2(area.contains(window.frameGeometry()),
        qPrintable(QStringLiteral("window %1,%2 %3x%4 on a screen of %5x%6")
                       .arg(window.x())
                       .arg(window.y())
                       .arg(window.frameGeometry().width())
                       .arg(window.frameGeometry().height())
                       .arg(area.width())
                       .arg(area.height())));

    // A dialog placed beside the main window's right edge stays inside the screen, and one too
    // large for the screen keeps its top left corner (and so its caption) on it.
    window.move(area.right() - window.width() / 2, area.top());
    // Both dialogs are shown only after the window has moved half off the right edge.
    fixture.program().search().goToForm().show();
    fixture.program().font().dialog().show();
    for (const QWidget* dialog : QApplication::topLevelWidgets()) {
        if (dialog == &window || !dialog->isVisible())
            continue;
        const QRect frame = dialog->frameGeometry();
        // The top left corner is checked for every dialog. The right and bottom edges are checked
        // only when the dialog fits, since a larger one cannot keep both.
        QVERIFY(area.contains(frame.topLeft()));
        if (frame.width() <= area.width())
            QVERIFY(frame.right() <= area.right());
        if (frame.height() <= area.height())
            QVERIFY(frame.bottom() <= area.bottom());
    }
}

void MainWindowTest::viewHelpListsTheCommands()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    fixture.window().menus().View_Help->trigger();
    // helpShown counts how often help was shown, and helpText holds what was shown.
    QCOMPARE(fixture.services.helpShown, 1);
    QVERIFY(fixture.services.helpText.contains(QStringLiteral("Go To...")));
    QVERIFY(fixture.services.helpText.contains(QStringLiteral("Ctrl+G")));
    // One table keeps the keys in one column through every menu.
    QCOMPARE(fixture.services.helpText.count(QStringLiteral("<table")), 1);
    // Each phrase is checked separately, and a missing one is named in the failure message.
    for (const char* fact : { "65,535", "own line breaks", "saved with CR LF", "UTF-16",
             "recovery copy", "orv-quillet/AppFiles" })
        QVERIFY2(fixture.services.helpText.contains(QLatin1String(fact)), fact);
    // The old wording must no longer appear.
    QVERIFY(!fixture.services.helpText.contains(QStringLiteral("plain text with CR LF")));
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
