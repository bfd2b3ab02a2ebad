#include "searchcommands.h"

#include "mainwindow/quillet.h"

#include <QAction>
#include <QLineEdit>

#include <utility>

namespace quillet {

SearchCommands::SearchCommands(Quillet& window)
    : m_window(window)
    , m_find([this] { return new FindDialog(*this, m_findState); })
    , m_replace([this] { return new ReplaceDialog(*this); })
    , m_goTo([this] { return new GoToDialog(*this); })
{
    const Menus& menus = window.menus();
    connect(menus.Find, &QAction::triggered, this, &SearchCommands::Find_Click);
    connect(menus.Find_Next, &QAction::triggered, this, &SearchCommands::Find_Next_Click);
    connect(menus.Replace, &QAction::triggered, this, &SearchCommands::Replace_Click);
    connect(menus.Go_To, &QAction::triggered, this, &SearchCommands::Go_To_Click);
    window.setModalDialog(ModalDialog::GoTo, &m_goTo);
}

SearchCommands::~SearchCommands()
{
    m_window.setModalDialog(ModalDialog::GoTo, nullptr);
}

void SearchCommands::Find_Click()
{
    m_find.show();
}

void SearchCommands::Find_Next_Click()
{
    if (findDialog().Text1()->text().isEmpty())
        Find_Click();
    else
        findDialog().Find_Next_Click();
}

void SearchCommands::Replace_Click()
{
    m_replace.show();
}

void SearchCommands::Go_To_Click()
{
    // The main window's first activation loads the dialog and places it, and can come before the
    // window manager has framed the main window and it has been put in the middle by its frame.
    // The run's first dialog is therefore placed again by the frame the main window has now; later
    // ones stand where the main window stood when they were loaded.
    if (!std::exchange(m_goToShown, true) && m_goTo.isLoaded() && !m_goTo.form()->isVisible())
        m_goTo.form()->placeBesideMainWindow();
    m_goTo.show();
}

void SearchCommands::unloadGoTo(const GoToDialog* dialog)
{
    if (m_goTo.isLoaded() && m_goTo.form() == dialog)
        m_goTo.unload();
}

} // namespace quillet
