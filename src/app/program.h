#pragma once

#include <QString>

#include <memory>

namespace quillet {

class AboutCommands;
class CaretBlinkLimit;
class CustomizeDialog;
class EditCommands;
class FontCommands;
class Quillet;
class RecoveryCopy;
class Registry;
class SearchCommands;
class Services;
class StatusBarCommands;
template <typename Window> class FormHolder;

// The whole program on a set of services: the main window with every command wired to it.
class Program
{
public:
    explicit Program(Services& services);
    ~Program();

    // Runs the main window's load step; false when start-up failed (a message was shown).
    bool load();
    // Shows the main window, which raises its resize and activation, then offers the copies that
    // ended programs left and opens `fileToOpen` (a full path), if any.
    void show(const QString& fileToOpen = {});

    Quillet& window() { return *m_window; }
    StatusBarCommands& statusBar() { return *m_statusBar; }
    EditCommands& editing() { return *m_editing; }
    SearchCommands& search() { return *m_search; }
    AboutCommands& about() { return *m_about; }
    FontCommands& font() { return *m_font; }
    // The Customize Status Bar dialog that a click on the first panel opens.
    FormHolder<CustomizeDialog>& customizeStatusBar() { return *m_customizeStatusBar; }
    // What the About box's system information lookup reads; tests may replace its content.
    Registry& registry() { return *m_registry; }
    RecoveryCopy& recovery() { return *m_recovery; }

private:
    std::unique_ptr<CaretBlinkLimit> m_caretBlinkLimit;
    // Outlives the window and everything that reads it.
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<Quillet> m_window;
    StatusBarCommands* m_statusBar = nullptr;
    EditCommands* m_editing = nullptr;
    // Goes before the window does: its dialogs are registered with the window.
    std::unique_ptr<SearchCommands> m_search;
    std::unique_ptr<AboutCommands> m_about;
    std::unique_ptr<FontCommands> m_font;
    std::unique_ptr<FormHolder<CustomizeDialog>> m_customizeStatusBar;
    std::unique_ptr<RecoveryCopy> m_recovery;
};

} // namespace quillet
