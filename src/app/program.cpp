#include "program.h"

#include "editing/editcommands.h"
#include "mainwindow/quillet.h"
#include "settings/startup.h"
#include "statusbar/statusbarcommands.h"

namespace quillet {

Program::Program(Services& services)
    : m_window(std::make_unique<Quillet>(services))
{
    m_statusBar = new StatusBarCommands(*m_window);
    m_editing = new EditCommands(*m_window);
    m_window->setFileWrite([this] { FileWrite(*m_window); });
}

Program::~Program() = default;

bool Program::load()
{
    return Form_Load(*m_window, *m_statusBar);
}

void Program::show()
{
    m_window->show();
}

} // namespace quillet
