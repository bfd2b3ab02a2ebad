#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quillet {

class SearchCommands;

// The Replace dialog: replaces the match that the shared search step selected, or every match at
// once. Its search text and Match Case are those of the Find dialog.
class ReplaceDialog : public QWidget
{
    Q_OBJECT
public:
    explicit ReplaceDialog(SearchCommands& search);

    QLineEdit* Text1() const { return m_text1; }
    QLineEdit* Text2() const { return m_text2; }
    QCheckBox* Check1() const { return m_check1; }
    QPushButton* Find_Next() const { return m_findNext; }
    QPushButton* Replace() const { return m_replace; }
    QPushButton* Replace_All() const { return m_replaceAll; }
    QPushButton* Cancel() const { return m_cancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Text1_Change();
    void Check1_Click();
    void Find_Next_Click();
    void Replace_Click();
    void Replace_All_Click();
    void Cancel_Click();
    // False, with the message shown, when the document is too long to replace in.
    bool documentFitsReplace();

    SearchCommands& m_search;
    QLineEdit* m_text1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QCheckBox* m_check1 = nullptr;
    QPushButton* m_findNext = nullptr;
    QPushButton* m_replace = nullptr;
    QPushButton* m_replaceAll = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace quillet
