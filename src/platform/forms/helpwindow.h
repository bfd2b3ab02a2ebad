#pragma once

#include <QDialog>

class QTextBrowser;

namespace quillet {

// The help text in a window of its own beside the program: it opens centred on the window the user
// asked from, and Esc or its Close button closes it.
class HelpWindow : public QDialog
{
    Q_OBJECT
public:
    HelpWindow();

    // Shows the text, placed on `owner` (or the screen's middle when there is none) the first
    // time; later calls only bring it forward with the new text.
    void showText(const QString& title, const QString& html, const QWidget* owner);

private:
    QTextBrowser* m_text = nullptr;
};

} // namespace quillet
