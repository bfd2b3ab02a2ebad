#include "editcommands.h"

#include "mainwindow/quillet.h"
#include "platform/statusbarcontrol.h"
#include "platform/textbox.h"

namespace quillet {

EditCommands::EditCommands(Quillet& window)
    : QObject(&window)
    , m_window(window)
{
    connect(&window.Text1(), &TextBox::changed, this, &EditCommands::Text1_Change);
}

void EditCommands::Text1_Change()
{
    const TextBox& text = m_window.Text1();
    const auto length = static_cast<qint32>(text.length());
    StatusBarControl& bar = m_window.StatusBar1();
    if (bar.panelCount() >= 7)
        bar.panel(7).setText(QStringLiteral("No. of Characters: ") + QString::number(length));

    // Snapshots are piece lists over shared buffers: taking one copies no characters.
    WindowState& state = m_window.state();
    if (length < state.PrevLength) {
        state.UndoBefore = state.PrevText;
        state.UndoAfter = text.content();
    }
    state.PrevText = text.content();
    state.PrevLength = length;
    state.UndoReady = true;
    state.Dirty = true;
}

} // namespace quillet
