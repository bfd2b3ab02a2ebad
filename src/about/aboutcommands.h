#pragma once

#include "aboutbox.h"
#include "developerpage.h"

#include "platform/forms/form.h"

#include <QObject>

namespace quillet {

class Quillet;
class Registry;

// The Help menu's About command, with the About box and the developer page it leads to. Both
// windows act modal through the main window's activation rule.
class AboutCommands : public QObject
{
    Q_OBJECT
public:
    AboutCommands(Quillet& window, Registry& registry);
    ~AboutCommands() override;

    void About_Quillet_Click();

    FormHolder<AboutBox>& frmAbout() { return m_about; }
    FormHolder<DeveloperPage>& FrmOrv() { return m_developer; }

private:
    Quillet& m_window;
    FormHolder<AboutBox> m_about;
    FormHolder<DeveloperPage> m_developer;
};

} // namespace quillet
