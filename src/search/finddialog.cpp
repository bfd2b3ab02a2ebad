/*
 * Builds the Find dialog and keeps its search text and Match Case copied into the Replace dialog's
 * controls, then runs each search step through runFindStep on the main window's text box. Editing
 * the search text restarts the shared FindState, so the next step begins at position 1 with a
 * fresh hit count. An event filter on the text box and the check box selects the text when focus
 * arrives and turns Enter into a search step.
 */
#include "finddialog.h"

#include "dialogkeys.h"
#include "findstep.h"
#include "platform/forms/cancelbutton.h"
#include "platform/forms/fixeddialog.h"
#include "platform/forms/formcontrols.h"
#include "replacedialog.h"
#include "searchcommands.h"
#include "textboxdocument.h"

#include "mainwindow/dialogplacement.h"
#include "mainwindow/quillet.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quillet {

using namespace Qt::StringLiterals;

FindDialog::FindDialog(SearchCommands& search, FindState& state)
    : m_search(search)
    , m_state(state)
{
    setUpFixedDialog(*this, QStringLiteral("Find"), 6165, 1980);

    FormControls controls(*this);
    controls.add<QLabel>(u"Label1"_s, u"Fi&nd What :"_s, { 300, 375, 850, 200 }, 0);
    m_text1 = controls.add<QLineEdit>(u"Text1"_s, {}, { 1500, 300, 3000, 350 }, 1);
    m_findNext
        = controls.add<QPushButton>(u"Find_Next"_s, u"&Find Next"_s, { 4800, 300, 1000, 350 }, 2);
    m_check1 = controls.add<QCheckBox>(u"Check1"_s, u"Match &Case"_s, { 300, 1300, 1215, 300 }, 3);
    m_cancel = controls.add<QPushButton>(u"Cancel"_s, u"C&ancel"_s, { 4800, 1250, 1000, 350 }, 4);
    controls.finish();
    m_text1->setMaxLength(127);
    // A focused button takes Enter; the dialog itself has no default button.
    m_findNext->setAutoDefault(true);
    m_cancel->setAutoDefault(true);
    setCancelButton(*this, *m_cancel);

    m_text1->installEventFilter(this);
    m_check1->installEventFilter(this);
    // A change made by code raises these as a change by the user does; neither fires when the
    // value stays the same, which ends the exchange with the Replace dialog after one round.
    connect(m_text1, &QLineEdit::textChanged, this, &FindDialog::Text1_Change);
    connect(m_check1, &QCheckBox::toggled, this, &FindDialog::Check1_Click);
    connect(m_findNext, &QPushButton::clicked, this, &FindDialog::Find_Next_Click);
    connect(m_cancel, &QPushButton::clicked, this, &FindDialog::Cancel_Click);

    // Runs only after every control exists, since Form_Load places the dialog and touches the Find
    // Next button.
    Form_Load();
}

void FindDialog::Form_Load()
{
    placeBesideMainWindow(*this, m_search.window(), 6800.0F, 2400.0F);
    // The text box starts empty, so there is nothing to search for; Text1_Change enables the
    // button once there is text.
    m_findNext->setEnabled(false);
}

void FindDialog::Text1_Change()
{
    m_findNext->setEnabled(!m_text1->text().isEmpty());
    m_search.replaceDialog().Text1()->setText(m_text1->text());
    // Any edit restarts the search, even one that returns the text to an earlier value.
    m_state.restart();
}

void FindDialog::Check1_Click()
{
    m_search.replaceDialog().Check1()->setChecked(m_check1->isChecked());
}

void FindDialog::Find_Next_Click()
{
    // The text box is wrapped anew for each step; where the search stands lives in m_state, not in
    // the document or the caret.
    TextBoxDocument document(m_search.window().Text1());
    runFindStep(m_state, document, m_text1->text(),
        m_check1->isChecked() ? CaseMatching::MatchCase : CaseMatching::IgnoreCase,
        m_search.window().services());
}

void FindDialog::Cancel_Click()
{
    // Only hides, so the text, the check box and the shared FindState are still there the next
    // time the dialog is shown.
    hide();
}

bool FindDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text1 && isFocusArrival(event)) {
        m_text1->selectAll();
    } else if (isEnterPress(event) && !m_text1->text().isEmpty()) {
        if (watched == m_text1) {
            Find_Next_Click();
            // With focus on Find Next, a further Enter presses that button rather than searching
            // from the text box again.
            m_findNext->setFocus();
        } else if (watched == m_check1) {
            Find_Next_Click();
        }
    }
    // The event is never consumed, so the text box and the check box still handle the key or focus
    // themselves.
    return QWidget::eventFilter(watched, event);
}

} // namespace quillet
