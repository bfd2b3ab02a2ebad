/*
 * Builds the Customize Status Bar dialog and keeps its six check boxes and two option buttons in
 * step with the status bar's panels 2 to 7. The constructor lays out the controls and connects
 * each box's toggle to Check1_Click and each option's selection to its click handler. It then runs
 * Form_Load, which reads which panels are currently visible. Every handler writes straight to the
 * status bar through showPanel. Check1_Click recomputes both options from the boxes, so Show All
 * is selected only when every box is checked, and Hide All only when none is.
 */
#include "customizedialog.h"

#include "platform/forms/fixeddialog.h"
#include "platform/forms/formcontrols.h"
#include "platform/forms/screenfit.h"
#include "platform/forms/statusbarcontrol.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace quillet {

using namespace Qt::StringLiterals;

namespace {

constexpr int ClientWidth = 5505;
constexpr int ClientHeight = 5685;
// Check box k stands for panel k + 2.
constexpr int FirstPanel = 2;

} // namespace

CustomizeDialog::CustomizeDialog(StatusBarControl& statusBar)
    : m_statusBar(statusBar)
{
    setObjectName(QStringLiteral("Status_Bar_Dialog"));
    setUpFixedDialog(*this, QStringLiteral("Customize Status Bar"), ClientWidth, ClientHeight);
    centerOnScreen(*this);
    buildControls();

    // Each connection carries its box's index so that Check1_Click knows which panel to change.
    // The connections are made before Form_Load, so each box that Form_Load checks also runs
    // Check1_Click.
    for (int index = 0; index < BoxCount; ++index)
        connect(m_check1[static_cast<std::size_t>(index)], &QCheckBox::toggled, this,
            [this, index] { Check1_Click(index); });
    // Only a selection counts as a click. When one option is selected, the other is deselected; if
    // that deselection also ran a handler, every panel would be shown or hidden.
    connect(m_option1, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected)
            Option1_Click();
    });
    connect(m_option2, &QRadioButton::toggled, this, [this](bool selected) {
        if (selected)
            Option2_Click();
    });
    connect(m_close, &QPushButton::clicked, this, &CustomizeDialog::Close_Click);
    Form_Load();
}

void CustomizeDialog::buildControls()
{
    FormControls controls(*this);
    m_close = controls.add<QPushButton>(u"Close"_s, u"C&lose"_s, { 2150, 4900, 1200, 400 }, 0);
    m_frame1 = controls.add<QGroupBox>(
        u"Frame1"_s, u"Show/Hide Contents"_s, { 500, 500, 4500, 4000 }, 1);
    const QString captions[BoxCount] = { u"&Num Lock"_s, u"C&aps Lock"_s, u"S&croll Lock"_s,
        u"&Time"_s, u"&Date"_s, u"N&o. of Characters"_s };
    // Boxes are spaced 500 apart down the frame: box 0 has its top at 500, and box 5 at 3000.
    for (int index = 0; index < BoxCount; ++index)
        m_check1[static_cast<std::size_t>(index)]
            = controls.add<QCheckBox>(u"Check1_%1"_s.arg(index), captions[index],
                { 300, 500 + 500 * index, 2000, 495 }, 2 + index, m_frame1);
    m_option1 = controls.add<QRadioButton>(
        u"Option1"_s, u"&Show All"_s, { 3000, 500, 1215, 495 }, 8, m_frame1);
    m_option2 = controls.add<QRadioButton>(
        u"Option2"_s, u"&Hide All"_s, { 3000, 1000, 1215, 495 }, 9, m_frame1);
    controls.finish();

    m_close->setDefault(true);
    m_close->setFont(boldFont(QStringLiteral("Arial"), 9.75));
    m_frame1->setFont(boldFont(QStringLiteral("Arial"), 8.25));
    for (QCheckBox* box : m_check1)
        box->setFont(boldFont(QStringLiteral("Arial"), 9));
    m_option1->setFont(boldFont(QStringLiteral("Arial"), 9));
    m_option2->setFont(boldFont(QStringLiteral("Arial"), 9));
}

void CustomizeDialog::setSelected(QRadioButton& option, bool selected)
{
    // Selecting an option, or clearing one that is not checked, needs nothing beyond setChecked.
    if (selected || !option.isChecked()) {
        option.setChecked(selected);
        return;
    }
    // A selected option button of an exclusive pair refuses to be cleared on its own.
    option.setAutoExclusive(false);
    // With auto-exclusivity off, the button can be cleared on its own. Turning exclusivity back on
    // keeps the pair exclusive for later clicks.
    option.setChecked(false);
    option.setAutoExclusive(true);
}

// A status bar not yet given its panels (the dialog loaded before start-up built them) counts
// them as hidden.
bool CustomizeDialog::panelShown(int index) const
{
    // The count is checked first, so panel(index) is never asked for a panel the bar does not
    // have.
    return index <= m_statusBar.panelCount() && m_statusBar.panel(index).isVisible();
}

void CustomizeDialog::showPanel(int index, bool visible)
{
    // Same guard: showing or hiding a panel the bar lacks does nothing.
    if (index <= m_statusBar.panelCount())
        m_statusBar.panel(index).setVisible(visible);
}

void CustomizeDialog::Form_Load()
{
    bool anyShown = false;
    bool anyHidden = false;
    // Panels 2 to 7 map to boxes 0 to 5. Boxes are only checked here, never cleared, so a box for
    // a hidden panel stays as built, unchecked.
    for (int panel = FirstPanel; panel < FirstPanel + BoxCount; ++panel) {
        if (panelShown(panel)) {
            Check1(panel - FirstPanel).setChecked(true);
            anyShown = true;
        } else {
            anyHidden = true;
        }
    }
    // Six shown panels select Show All, none shown selects Hide All, and a mix leaves both options
    // clear.
    if (!anyHidden)
        setSelected(*m_option1, true);
    if (!anyShown)
        setSelected(*m_option2, true);
}

void CustomizeDialog::Check1_Click(int index)
{
    // The clicked box's panel follows the box first, and then both options are recomputed from all
    // six boxes.
    showPanel(index + FirstPanel, Check1(index).isChecked());
    bool anyChecked = false;
    bool anyUnchecked = false;
    for (int k = 0; k < BoxCount; ++k) {
        if (Check1(k).isChecked())
            anyChecked = true;
        else
            anyUnchecked = true;
    }
    // For a mixed set of boxes, both calls pass false, and setSelected clears whichever option was
    // selected. Neither option is then selected.
    setSelected(*m_option1, !anyUnchecked);
    setSelected(*m_option2, !anyChecked);
}

void CustomizeDialog::Option1_Click()
{
    // Checking a box that was unchecked runs Check1_Click, which already shows its panel. The
    // showPanel call here also covers boxes that were checked already.
    for (int k = 0; k < BoxCount; ++k) {
        Check1(k).setChecked(true);
        showPanel(k + FirstPanel, true);
    }
}

void CustomizeDialog::Option2_Click()
{
    for (int k = 0; k < BoxCount; ++k) {
        // Clearing the last checked box makes Check1_Click select Hide All again. It is already
        // selected, so the nesting stops there.
        Check1(k).setChecked(false);
        showPanel(k + FirstPanel, false);
    }
}

void CustomizeDialog::Close_Click()
{
    // The holder that loaded the dialog marks it to be deleted on close, which unloads it.
    close();
}

void CustomizeDialog::reject()
{
    // Esc presses the cancel button, which is Close.
    Close_Click();
}

void CustomizeDialog::closeEvent(QCloseEvent* event)
{
    // Closing never asks anything: every change has already reached the status bar.
    event->accept();
}

} // namespace quillet
