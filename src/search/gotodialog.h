#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTimer;

namespace quillet {

class SearchCommands;

// The Go To Line dialog: puts the document's caret at the start of a numbered line and closes.
class GoToDialog : public QWidget
{
    Q_OBJECT
public:
    explicit GoToDialog(SearchCommands& search);

    QLineEdit* Text1() const { return m_text1; }
    QPushButton* Go_To() const { return m_goTo; }
    QPushButton* Cancel() const { return m_cancel; }

    // Where loading places the dialog: by the main window's frame as it is now.
    void placeBesideMainWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Text1_Change();
    // True when the key was dropped.
    bool Text1_KeyPress(const QKeyEvent& key);
    void Go_To_Click();
    void Cancel_Click();
    void Timer1_Timer();

    SearchCommands& m_search;
    QTimer* m_timer1 = nullptr;
    QLineEdit* m_text1 = nullptr;
    QPushButton* m_goTo = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace quillet
