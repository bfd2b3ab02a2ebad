/*
 * Shows the font dialog from the Format menu; the dialog's unload callback hands it back to the
 * holder that builds it.
 */
#include "fontcommands.h"

#include "mainwindow/quillet.h"

#include <QAction>

namespace quillet {

FontCommands::FontCommands(Quillet& window)
    : m_window(window)
    , m_dialog([this] { return new FontDialog(m_window, m_state, [this] { m_dialog.unload(); }); })
{
    connect(window.menus().Font, &QAction::triggered, this, &FontCommands::Font_Click);
    window.setModalDialog(ModalDialog::Font, &m_dialog);
}

// The window must not keep the holder's address past this object.
FontCommands::~FontCommands()
{
    m_window.setModalDialog(ModalDialog::Font, nullptr);
}

void FontCommands::Font_Click()
{
    m_dialog.show();
}

} // namespace quillet
