#pragma once

#include <QObject>

namespace quillet {

class LoadableForm;
class Quillet;

// The status bar's seven panels, the View menu's Status Bar command and the answers to panel
// clicks.
class StatusBarCommands : public QObject
{
    Q_OBJECT
public:
    explicit StatusBarCommands(Quillet& window);

    void BuildStatusBar();
    void Status_Bar_Click();
    void StatusBar1_PanelClick(int index);

    // The dialog a click on the first panel opens.
    void setCustomizeDialog(LoadableForm* dialog) { m_customizeDialog = dialog; }

private:
    Quillet& m_window;
    LoadableForm* m_customizeDialog = nullptr;
};

} // namespace quillet
