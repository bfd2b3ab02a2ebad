#include "support/programfixture.h"

#include "mainwindow/quillet.h"
#include "mainwindow/textarealayout.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using namespace quillet;

class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void menuTreeHasItsCaptionsAndKeys();
    void textAreaFollowsTheOuterSize_data();
    void textAreaFollowsTheOuterSize();
    void viewHelpListsTheCommands();
};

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
    QVERIFY(!menus.Word_Wrap->isChecked());
}

void MainWindowTest::textAreaFollowsTheOuterSize_data()
{
    QTest::addColumn<int>("outerWidth");
    QTest::addColumn<int>("outerHeight");
    QTest::addColumn<int>("reserve");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("status bar hidden") << 10500 << 7000 << 880 << 10230 << 6120;
    QTest::newRow("status bar shown") << 10500 << 7000 << 1180 << 10230 << 5820;
    QTest::newRow("900 or less keeps the height") << 5000 << 900 << 880 << 4730 << 1234;
    QTest::newRow("too low for the status bar") << 5000 << 1000 << 1180 << 4730 << 0;
}

void MainWindowTest::textAreaFollowsTheOuterSize()
{
    QFETCH(int, outerWidth);
    QFETCH(int, outerHeight);
    QFETCH(int, reserve);
    QFETCH(int, width);
    QFETCH(int, height);
    const TextAreaSize size = textAreaAfterResize(outerWidth, outerHeight, reserve, 1234);
    QCOMPARE(size.width, width);
    QCOMPARE(size.height, height);
}

void MainWindowTest::viewHelpListsTheCommands()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    fixture.window().menus().View_Help->trigger();
    QCOMPARE(fixture.services.helpShown, 1);
    QVERIFY(fixture.services.helpText.contains(QStringLiteral("Go To...")));
    QVERIFY(fixture.services.helpText.contains(QStringLiteral("Ctrl+G")));
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
