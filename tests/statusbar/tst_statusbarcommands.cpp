/*
 * Checks the status bar commands on a whole program started by `ProgramFixture` over scripted
 * services, with each test building its own fixture so that no state carries between tests. The
 * tests cover how the panels are built, how the menu command toggles the bar and the text height,
 * what a click on each panel answers, and how activation brings back a dialog. `RecordingForm`
 * stands in for dialogs and counts how often the window shows one.
 */
#include "support/programfixture.h"

#include "mainwindow/quillet.h"
#include "platform/forms/form.h"
#include "platform/forms/statusbarcontrol.h"
#include "platform/textview/textbox.h"
#include "statusbar/statusbarcommands.h"

#include <QAction>
#include <QTest>

using namespace quillet;

namespace {

// A dialog stand-in that records how the main window treats it.
class RecordingForm : public LoadableForm
{
public:
    bool isLoaded() const override { return loaded; }
    // Asking for visibility marks the form loaded, so a window that only queries its dialogs still
    // loads each of them.
    bool isVisible() override
    {
        loaded = true;
        return visible;
    }
    void show() override
    {
        loaded = true;
        visible = true;
        ++shown;
    }
    void hide() override { visible = false; }
    void unload() override { loaded = visible = false; }

    bool loaded = false;
    bool visible = false;
    int shown = 0;
};

} // namespace

class StatusBarCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void buildsSevenPanelsHidden();
    void statusBarCommandTogglesReserveAndTextHeight();
    void panelClicksAnswerWithTheirMessages_data();
    void panelClicksAnswerWithTheirMessages();
    void firstPanelOpensTheCustomizeDialog();
    void activationBringsBackTheFirstVisibleModalDialog();
};

void StatusBarCommandsTest::buildsSevenPanelsHidden()
{
    ProgramFixture fixture;
    // Writing "0" into settings file 7 before the start makes the bar start hidden, which the
    // checks below confirm with an unchecked menu item and the smaller reserve of 880.
    fixture.writeSetting(7, "0\r\n");
    QVERIFY(fixture.start());
    StatusBarControl& bar = fixture.window().StatusBar1();
    QVERIFY(!bar.isVisible());
    QVERIFY(!fixture.window().menus().Status_Bar->isChecked());
    QCOMPARE(fixture.window().state().HeightReserve, 880);
    QCOMPARE(bar.panelCount(), 7);
    const QList<PanelStyle> styles { PanelStyle::Text, PanelStyle::NumLock, PanelStyle::CapsLock,
        PanelStyle::ScrollLock, PanelStyle::Time, PanelStyle::Date, PanelStyle::Text };
    const QStringList tips { "Click to Customize Status Bar", "Num Lock Status", "Caps Lock Status",
        "Scroll Lock Status", "Time", "Date", "No. of Characters" };
    const QList<int> widths { 0, 700, 700, 700, 1500, 1500, 2500 };
    for (int index = 1; index <= 7; ++index) {
        QCOMPARE(bar.panel(index).style(), styles[index - 1]);
        QCOMPARE(bar.panel(index).toolTip(), tips[index - 1]);
        // Panel 1 is skipped for width and alignment because it springs to fill the bar; only its
        // minimum width of 1000 is fixed.
        if (index > 1) {
            QCOMPARE(bar.panel(index).width(), widths[index - 1]);
            QCOMPARE(bar.panel(index).alignment(), PanelAlignment::Center);
        }
    }
    QCOMPARE(bar.panel(1).text(), QStringLiteral("Status Bar :"));
    QCOMPARE(bar.panel(1).autoSize(), PanelAutoSize::Spring);
    QCOMPARE(bar.panel(1).minWidth(), 1000);
    QCOMPARE(bar.heightInTwips(), 300);

    // Shown later, the count is already current.
    fixture.window().Text1().setText(QStringLiteral("a\r\nb"));
    fixture.window().menus().Status_Bar->trigger();
    QVERIFY(bar.isVisible());
    // "a\r\nb" holds four characters, so the line break counts as two, and the count was kept
    // current while the bar was hidden.
    QCOMPARE(bar.panel(7).text(), QStringLiteral("No. of Characters: 4"));
}

void StatusBarCommandsTest::statusBarCommandTogglesReserveAndTextHeight()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    Quillet& window = fixture.window();
    // A default start shows the bar, so the reserve is 1180. Hiding the bar takes off its 300
    // twips, giving 880, and the text box grows by the same 300.
    QCOMPARE(window.state().HeightReserve, 1180);
    const int height = window.text1HeightTwips();
    window.menus().Status_Bar->trigger();
    QCOMPARE(window.state().HeightReserve, 880);
    QCOMPARE(window.text1HeightTwips(), height + 300);
    QVERIFY(!window.StatusBar1().isVisible());
    // A second trigger restores both values exactly, so the toggle is symmetric.
    window.menus().Status_Bar->trigger();
    QCOMPARE(window.state().HeightReserve, 1180);
    QCOMPARE(window.text1HeightTwips(), height);
    QVERIFY(window.StatusBar1().isVisible());
}

void StatusBarCommandsTest::panelClicksAnswerWithTheirMessages_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<bool>("lockOn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("num lock on") << 2 << true << "Num Lock is ON"
                                 << "Num Lock Status";
    QTest::newRow("num lock off") << 2 << false << "Num Lock is OFF"
                                  << "Num Lock Status";
    QTest::newRow("caps lock on") << 3 << true << "Caps Lock is ON"
                                  << "Caps Lock Status";
    QTest::newRow("scroll lock off") << 4 << false << "Scroll Lock is OFF"
                                     << "Scroll Lock Status";
    // The lockOn value is ignored for panel 7. The text "ab\r\ncd\r" is seven characters because
    // each "\r\n" counts as two.
    QTest::newRow("count with line breaks as two") << 7 << false << "No. of Characters: 7"
                                                   << "No. of Characters";
}

void StatusBarCommandsTest::panelClicksAnswerWithTheirMessages()
{
    QFETCH(int, panel);
    QFETCH(bool, lockOn);
    QFETCH(QString, text);
    QFETCH(QString, title);
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    // All three locks get the same state, so the panel number alone decides which lock each row
    // reports.
    for (LockKey key : { LockKey::NumLock, LockKey::CapsLock, LockKey::ScrollLock })
        fixture.services.locks.set(key, lockOn);
    // left(7) drops the final "\n", leaving "ab\r\ncd\r".
    fixture.window().Text1().setText(QStringLiteral("ab\r\ncd\r\n").left(7));
    fixture.program().statusBar().StatusBar1_PanelClick(panel);
    // Every panel click answers with exactly one message box that offers only Ok.
    QCOMPARE(fixture.services.messages.size(), 1);
    QCOMPARE(fixture.services.messages[0].text, text);
    QCOMPARE(fixture.services.messages[0].title, title);
    QCOMPARE(fixture.services.messages[0].buttons, int(MessageButtons::Ok));
}

void StatusBarCommandsTest::firstPanelOpensTheCustomizeDialog()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    RecordingForm dialog;
    fixture.program().statusBar().setCustomizeDialog(&dialog);
    fixture.program().statusBar().StatusBar1_PanelClick(1);
    // Panel 1 shows the customize dialog once and raises no message box.
    QCOMPARE(dialog.shown, 1);
    QVERIFY(fixture.services.messages.isEmpty());
}

void StatusBarCommandsTest::activationBringsBackTheFirstVisibleModalDialog()
{
    ProgramFixture fixture;
    QVERIFY(fixture.start());
    RecordingForm font;
    RecordingForm about;
    fixture.window().setModalDialog(ModalDialog::Font, &font);
    fixture.window().setModalDialog(ModalDialog::About, &about);

    // With no dialog visible, activation only queries them: nothing is shown and there is no beep.
    fixture.window().Form_Activate();
    QVERIFY(font.loaded); // asking loads both
    QVERIFY(about.loaded);
    QCOMPARE(fixture.services.beeps, 0);

    // Visibility is set directly rather than through show(), so the shown counts stay at zero
    // until activation acts.
    about.visible = true;
    font.visible = true;
    fixture.window().Form_Activate();
    QCOMPARE(fixture.services.beeps, 1);
    // Only Font is shown again and About is not, so one activation brings back a single dialog
    // with a single beep.
    QCOMPARE(font.shown, 1);
    QCOMPARE(about.shown, 0);
}

QTEST_MAIN(StatusBarCommandsTest)
#include "tst_statusbarcommands.moc"
