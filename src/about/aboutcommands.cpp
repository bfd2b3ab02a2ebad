/*
 * Owns the holders for the About box and the developer page and wires them into the main window.
 * Each holder's factory gives the new form its own holder and the other one, so either page can
 * unload itself or its partner.
 */
#include "aboutcommands.h"

#include "mainwindow/quillet.h"
#include "platform/forms/menuitem.h"

namespace quillet {

AboutCommands::AboutCommands(Quillet& window, Registry& registry)
    : m_window(window)
    , m_about([this, &window, &registry] {
        return new AboutBox(window.services(), registry, m_about, m_developer);
    })
    , m_developer(
          [this, &window] { return new DeveloperPage(window.services(), m_developer, m_about); })
{
    onMenuClick(window.menus().About_Quillet, this, [this] { About_Quillet_Click(); });
    window.setModalDialog(ModalDialog::Developer, &m_developer);
    window.setModalDialog(ModalDialog::About, &m_about);
}

AboutCommands::~AboutCommands()
{
    // Runs before the members are destroyed, so the main window never keeps pointers to the
    // holders after they are gone.
    m_window.setModalDialog(ModalDialog::Developer, nullptr);
    m_window.setModalDialog(ModalDialog::About, nullptr);
}

void AboutCommands::About_Quillet_Click()
{
    m_about.show();
}

} // namespace quillet
