#pragma once

#include <QDialog>

#include <array>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace quillet {

class StatusBarControl;

// Shows and hides the status bar's panels 2 to 7, one by one or all at once. Every click takes
// effect at once; the choice is saved with the other settings when the program ends.
//
// As in the rest of the program, a check box changed by code runs its click handler as a user's
// click does, and an option button selected by code runs its own: Show All and Hide All check or
// clear the boxes one by one, each box's handler recomputes the option buttons, and the nesting
// ends because a handler only ever moves the boxes towards the state the panels already have.
class CustomizeDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int BoxCount = 6;

    // Builds the controls at their design values and runs the load step, which reads the panels.
    explicit CustomizeDialog(StatusBarControl& statusBar);

    QCheckBox& Check1(int index) { return *m_check1[static_cast<std::size_t>(index)]; }
    QRadioButton& Option1() { return *m_option1; }
    QRadioButton& Option2() { return *m_option2; }
    QPushButton& Close() { return *m_close; }

    void Form_Load();
    void Check1_Click(int index);
    void Option1_Click();
    void Option2_Click();
    void Close_Click();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // Selects or deselects an option button by code; deselecting the selected one of the pair
    // leaves neither selected.
    static void setSelected(QRadioButton& option, bool selected);
    bool panelShown(int index) const;
    void showPanel(int index, bool visible);

    StatusBarControl& m_statusBar;
    QPushButton* m_close = nullptr;
    QGroupBox* m_frame1 = nullptr;
    std::array<QCheckBox*, BoxCount> m_check1 {};
    QRadioButton* m_option1 = nullptr;
    QRadioButton* m_option2 = nullptr;
};

} // namespace quillet
