/*
 * Builds the main window's status bar, shows or hides it from the Status Bar menu item, and
 * answers clicks on its panels. The constructor connects the menu item and the bar's panelClicked
 * signal to the handlers. BuildStatusBar adds panels 2 to 7, which the click handler reads by
 * number. Showing the bar takes its height from the text box and adds it to the window's
 * HeightReserve, and hiding it gives that height back. A click on panel 1 shows the dialog passed
 * to setCustomizeDialog, while clicks on the other panels report a state or value in a message
 * box.
 */
#include "statusbarcommands.h"

#include "mainwindow/quillet.h"
#include "platform/desktop/services.h"
#include "platform/forms/conversions.h"
#include "platform/forms/form.h"
#include "platform/forms/menuitem.h"
#include "platform/forms/statusbarcontrol.h"
#include "platform/textview/textbox.h"

#include <QAction>

namespace quillet {

namespace {

// This is the bar's height, and it is also the amount moved between the text box and HeightReserve
// when the bar is shown or hidden, so those two stay in step.
constexpr int BarHeight = 300;
const QString CountCaption = QStringLiteral("No. of Characters: ");

// A text of 42 characters gives "No. of Characters: 42". Panel 7 gets this text when the bar is
// built, and a click on it computes the count afresh.
QString countText(Quillet& window)
{
    return CountCaption + QString::number(window.Text1().length());
}

} // namespace

StatusBarCommands::StatusBarCommands(Quillet& window)
    : QObject(&window)
    , m_window(window)
{
    onMenuClick(window.menus().Status_Bar, this, [this] { Status_Bar_Click(); });
    connect(&window.StatusBar1(), &StatusBarControl::panelClicked, this,
        &StatusBarCommands::StatusBar1_PanelClick);
}

void StatusBarCommands::BuildStatusBar()
{
    StatusBarControl& bar = m_window.StatusBar1();
    // The bar starts hidden. Status_Bar_Click shows it when the menu item becomes checked.
    bar.setVisible(false);
    bar.setFont(QFont(QStringLiteral("Arial"), 10));
    bar.setHeightInTwips(BarHeight);
    bar.addPanel(2, PanelStyle::NumLock);
    bar.addPanel(3, PanelStyle::CapsLock);
    bar.addPanel(4, PanelStyle::ScrollLock);
    bar.addPanel(5, PanelStyle::Time);
    bar.addPanel(6, PanelStyle::Date);
    bar.addPanel(7);
    // Only panels 2 to 7 are added above; panel 1 is used as it already stands.
    bar.panel(1).setText(QStringLiteral("Status Bar :"));
    bar.panel(7).setText(countText(m_window));
    bar.panel(1).setAutoSize(PanelAutoSize::Spring);
    for (int index = 2; index <= 7; ++index)
        bar.panel(index).setAlignment(PanelAlignment::Center);
    // Panels 2 to 7 have fixed widths: three at 700, two at 1500 and one at 2500. Panel 1 keeps a
    // minimum width of 1000.
    bar.panel(1).setMinWidth(1000);
    for (int index : { 2, 3, 4 })
        bar.panel(index).setWidth(700);
    bar.panel(5).setWidth(1500);
    bar.panel(6).setWidth(1500);
    bar.panel(7).setWidth(2500);
    bar.panel(1).setToolTip(QStringLiteral("Click to Customize Status Bar"));
    bar.panel(2).setToolTip(QStringLiteral("Num Lock Status"));
    bar.panel(3).setToolTip(QStringLiteral("Caps Lock Status"));
    bar.panel(4).setToolTip(QStringLiteral("Scroll Lock Status"));
    bar.panel(5).setToolTip(QStringLiteral("Time"));
    bar.panel(6).setToolTip(QStringLiteral("Date"));
    bar.panel(7).setToolTip(QStringLiteral("No. of Characters"));
}

void StatusBarCommands::Status_Bar_Click()
{
    QAction* item = m_window.menus().Status_Bar;
    WindowState& state = m_window.state();
    // The item's check mark holds the state: an unchecked item means the bar is hidden and is
    // about to be shown. Each branch moves exactly BarHeight, so showing and then hiding leaves
    // the text box height and HeightReserve as they were.
    if (!item->isChecked()) {
        item->setChecked(true);
        state.HeightReserve += BarHeight;
        m_window.setText1HeightTwips(m_window.text1HeightTwips() - BarHeight);
        m_window.StatusBar1().setVisible(true);
    } else {
        item->setChecked(false);
        state.HeightReserve -= BarHeight;
        m_window.setText1HeightTwips(m_window.text1HeightTwips() + BarHeight);
        m_window.StatusBar1().setVisible(false);
    }
}

void StatusBarCommands::StatusBar1_PanelClick(int index)
{
    StatusBarControl& bar = m_window.StatusBar1();
    bar.refresh();
    Services& services = m_window.services();
    auto tell = [&](const QString& text, const QString& title) {
        services.messageBox(text, MessageButtons::Ok, title);
    };
    // A lock panel reports its key through isEnabled, so an enabled Num Lock panel gives "Num Lock
    // is ON".
    auto lockText = [&](int panel, const QString& key) {
        return key
            + (bar.panel(panel).isEnabled() ? QStringLiteral(" is ON") : QStringLiteral(" is OFF"));
    };
    switch (index) {
    case 1:
        // Until a dialog is passed to setCustomizeDialog, a click on panel 1 does nothing.
        if (m_customizeDialog)
            m_customizeDialog->show();
        break;
    case 2:
        tell(lockText(2, QStringLiteral("Num Lock")), QStringLiteral("Num Lock Status"));
        break;
    case 3:
        tell(lockText(3, QStringLiteral("Caps Lock")), QStringLiteral("Caps Lock Status"));
        break;
    case 4:
        tell(lockText(4, QStringLiteral("Scroll Lock")), QStringLiteral("Scroll Lock Status"));
        break;
    case 5:
        // The time and date shown come from the services' clock, not from the panels' text.
        tell(longTimeText(services.now().time()), QStringLiteral("Time"));
        break;
    case 6:
        tell(shortDateText(services.now().date()), QStringLiteral("Date"));
        break;
    case 7:
        tell(countText(m_window), QStringLiteral("No. of Characters"));
        break;
    // Any other index is ignored.
    default:
        break;
    }
}

} // namespace quillet
