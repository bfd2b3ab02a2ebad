#pragma once

#include "fontdialog.h"

#include "platform/forms/form.h"

#include <QObject>

namespace quillet {

class Quillet;

// Format > Font: the font dialog, loaded on first use and acting modal through the main window's
// activation rule.
class FontCommands : public QObject
{
    Q_OBJECT
public:
    explicit FontCommands(Quillet& window);
    ~FontCommands() override;

    void Font_Click();

    FormHolder<FontDialog>& dialog() { return m_dialog; }
    const FontDialogState& dialogState() const { return m_state; }

private:
    Quillet& m_window;
    FontDialogState m_state;
    FormHolder<FontDialog> m_dialog;
};

} // namespace quillet
