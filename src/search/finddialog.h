#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quillet {

class SearchCommands;
struct FindState;

// The Find dialog: the search text and Match Case shared with the Replace dialog, and the one
// search step every way of searching on takes.
class FindDialog : public QWidget
{
    Q_OBJECT
public:
    FindDialog(SearchCommands& search, FindState& state);

    QLineEdit* Text1() const { return m_text1; }
    QCheckBox* Check1() const { return m_check1; }
    QPushButton* Find_Next() const { return m_findNext; }
    QPushButton* Cancel() const { return m_cancel; }

    // One search step with this dialog's search text and Match Case setting.
    void Find_Next_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Text1_Change();
    void Check1_Click();
    void Cancel_Click();

    SearchCommands& m_search;
    FindState& m_state;
    QLineEdit* m_text1 = nullptr;
    QPushButton* m_findNext = nullptr;
    QCheckBox* m_check1 = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace quillet
