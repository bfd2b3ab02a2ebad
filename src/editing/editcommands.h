#pragma once

#include <QObject>

namespace quillet {

class Quillet;

// The Edit menu's commands and the one-level undo that the text area's change handler keeps.
class EditCommands : public QObject
{
    Q_OBJECT
public:
    explicit EditCommands(Quillet& window);

    // Runs inside every change of the document's text.
    void Text1_Change();

private:
    Quillet& m_window;
};

} // namespace quillet
