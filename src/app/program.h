#pragma once

#include <memory>

namespace quillet {

class EditCommands;
class Quillet;
class Services;
class StatusBarCommands;

// The whole program on a set of services: the main window with every command wired to it.
class Program
{
public:
    explicit Program(Services& services);
    ~Program();

    // Runs the main window's load step; false when start-up failed (a message was shown).
    bool load();
    // Shows the main window, which raises its resize and activation.
    void show();

    Quillet& window() { return *m_window; }
    StatusBarCommands& statusBar() { return *m_statusBar; }
    EditCommands& editing() { return *m_editing; }

private:
    std::unique_ptr<Quillet> m_window;
    StatusBarCommands* m_statusBar = nullptr;
    EditCommands* m_editing = nullptr;
};

} // namespace quillet
