#pragma once

#include "finddialog.h"
#include "findstate.h"
#include "gotodialog.h"
#include "replacedialog.h"

#include "platform/forms/form.h"

#include <QObject>

namespace quillet {

class Quillet;

// The Edit menu's search commands and the three dialogs behind them. It keeps what the dialogs
// must remember across their unloading: the shared search position lives here, not in a window.
class SearchCommands : public QObject
{
    Q_OBJECT
public:
    explicit SearchCommands(Quillet& window);
    ~SearchCommands() override;

    void Find_Click();
    // Searches on with the Find dialog's search text, or shows the dialog when there is none.
    void Find_Next_Click();
    void Replace_Click();
    void Go_To_Click();

    Quillet& window() { return m_window; }
    FindState& findState() { return m_findState; }
    // Each loads its dialog, hidden, when it is not loaded.
    FindDialog& findDialog() { return *m_find.form(); }
    ReplaceDialog& replaceDialog() { return *m_replace.form(); }
    FormHolder<FindDialog>& findForm() { return m_find; }
    FormHolder<ReplaceDialog>& replaceForm() { return m_replace; }
    FormHolder<GoToDialog>& goToForm() { return m_goTo; }
    // Unloads the Go To dialog when `dialog` is still the loaded one.
    void unloadGoTo(const GoToDialog* dialog);

private:
    Quillet& m_window;
    FindState m_findState;
    FormHolder<FindDialog> m_find;
    FormHolder<ReplaceDialog> m_replace;
    FormHolder<GoToDialog> m_goTo;
    // Whether a Go To dialog has been shown in this run.
    bool m_goToShown = false;
};

} // namespace quillet
