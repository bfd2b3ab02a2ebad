#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillet {

class ListBox;
class Quillet;

// What the font dialog keeps while it is unloaded.
struct FontDialogState
{
    // The size the size box's change handler read last.
    qint16 SampleSize = 0;
    // The size list's item that the size box's change handler selected last.
    qint16 SizeIndex = 0;
};

// The font dialog: face, style, size and effects of the document's text, chosen from fixed lists
// and shown on a live sample. Setting a control by code runs its handler nested, so the load step
// brings the boxes and the sample up to date one selection at a time.
class FontDialog : public QDialog
{
    Q_OBJECT
public:
    // Builds the controls at their design values and runs the load step; `unload` ends the
    // dialog's life.
    FontDialog(Quillet& window, FontDialogState& state, std::function<void()> unload);

    QLineEdit* Text1() const { return m_text1; }
    QLineEdit* Text2() const { return m_text2; }
    QLineEdit* Text3() const { return m_text3; }
    ListBox* List1() const { return m_list1; }
    ListBox* List2() const { return m_list2; }
    ListBox* List3() const { return m_list3; }
    QCheckBox* Check1() const { return m_check1; }
    QCheckBox* Check2() const { return m_check2; }
    QLabel* Sample_Text() const { return m_sample; }
    QPushButton* OK() const { return m_ok; }
    QPushButton* Cancel() const { return m_cancel; }
    // The sample's position in its frame, in twips.
    double sampleLeftTwips() const { return m_sampleLeft; }
    double sampleTopTwips() const { return m_sampleTop; }
    double sampleWidthTwips() const;
    double sampleHeightTwips() const;

    void OK_Click();
    void Cancel_Click();

    // Esc and the close box cancel.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void connectHandlers();
    void Form_Load();
    void FillFontLists();
    void List1_Click();
    void List2_Click();
    void List3_Click();
    void Text1_Change();
    void Text2_Change();
    void Text3_Change();
    // True when the key was dropped.
    bool Text3_KeyPress(const QKeyEvent& key);
    void Check1_Click();
    void Check2_Click();
    // The sample is an auto-size label: it refits itself to each new font where it stands.
    void setSampleFont(const QFont& font);
    void placeSampleControl();
    // Measuring a face loads it, and the load step passes through many faces on its way to the
    // current one; so a hidden sample is measured only when its size is asked for or it shows.
    void fitSampleToText() const;

    Quillet& m_window;
    FontDialogState& m_state;
    std::function<void()> m_unload;
    double m_sampleLeft = 0;
    double m_sampleTop = 0;
    mutable bool m_sampleUnfitted = false;

    QLabel* m_label1 = nullptr;
    QLineEdit* m_text1 = nullptr;
    ListBox* m_list1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLineEdit* m_text2 = nullptr;
    ListBox* m_list2 = nullptr;
    QLabel* m_label3 = nullptr;
    ListBox* m_list3 = nullptr;
    QLineEdit* m_text3 = nullptr;
    QGroupBox* m_frame1 = nullptr;
    QCheckBox* m_check1 = nullptr;
    QCheckBox* m_check2 = nullptr;
    QGroupBox* m_frame2 = nullptr;
    QLabel* m_sample = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace quillet
