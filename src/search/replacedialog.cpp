/*
 * Builds and runs the Replace dialog. It copies its search text and Match Case into the Find
 * dialog and uses that dialog's Find Next for every search. Replace changes the current selection
 * when it equals the search text and then searches on. Replace All works out the whole change
 * first and applies it as one edit. Both refuse, with a message, any document longer than
 * MaxSearchableLength. Cancel only hides the dialog, so both boxes and the check box keep their
 * values.
 */
#include "replacedialog.h"

#include "dialogkeys.h"
#include "finddialog.h"
#include "platform/forms/cancelbutton.h"
#include "platform/forms/fixeddialog.h"
#include "platform/forms/formcontrols.h"
#include "replaceall.h"
#include "replacestep.h"
#include "searchcommands.h"
#include "textboxdocument.h"

#include "mainwindow/dialogplacement.h"
#include "mainwindow/quillet.h"
#include "platform/desktop/services.h"
#include "platform/files/memoryroom.h"
#include "platform/textview/textbox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <new>

namespace quillet {

using namespace Qt::StringLiterals;

ReplaceDialog::ReplaceDialog(SearchCommands& search)
    : m_search(search)
{
    setUpFixedDialog(*this, QStringLiteral("Replace"), 6165, 2430);

    FormControls controls(*this);
    controls.add<QLabel>(u"Label1"_s, u"Fi&nd What :"_s, { 300, 375, 825, 195 }, 0);
    m_text1 = controls.add<QLineEdit>(u"Text1"_s, {}, { 1500, 300, 3000, 350 }, 1);
    controls.add<QLabel>(u"Label2"_s, u"Re&place With :"_s, { 300, 875, 1065, 195 }, 2);
    m_text2 = controls.add<QLineEdit>(u"Text2"_s, {}, { 1500, 800, 3000, 350 }, 3);
    m_check1 = controls.add<QCheckBox>(u"Check1"_s, u"Match &Case"_s, { 300, 1800, 1215, 350 }, 4);
    m_findNext
        = controls.add<QPushButton>(u"Find_Next"_s, u"&Find Next"_s, { 4800, 300, 1000, 350 }, 5);
    m_replace = controls.add<QPushButton>(u"Replace"_s, u"&Replace"_s, { 4800, 800, 1000, 350 }, 6);
    m_replaceAll = controls.add<QPushButton>(
        u"Replace_All"_s, u"Replace &All"_s, { 4800, 1300, 1000, 350 }, 7);
    m_cancel = controls.add<QPushButton>(u"Cancel"_s, u"Cance&l"_s, { 4800, 1800, 1000, 350 }, 8);
    controls.finish();
    m_text1->setMaxLength(127);
    m_text2->setMaxLength(127);
    // A focused button takes Enter; the dialog itself has no default button.
    for (QPushButton* button : { m_findNext, m_replace, m_replaceAll, m_cancel })
        button->setAutoDefault(true);
    setCancelButton(*this, *m_cancel);

    m_text1->installEventFilter(this);
    m_text2->installEventFilter(this);
    // The check box is filtered so that Enter on it also searches.
    m_check1->installEventFilter(this);
    connect(m_text1, &QLineEdit::textChanged, this, &ReplaceDialog::Text1_Change);
    connect(m_check1, &QCheckBox::toggled, this, &ReplaceDialog::Check1_Click);
    connect(m_findNext, &QPushButton::clicked, this, &ReplaceDialog::Find_Next_Click);
    connect(m_replace, &QPushButton::clicked, this, &ReplaceDialog::Replace_Click);
    connect(m_replaceAll, &QPushButton::clicked, this, &ReplaceDialog::Replace_All_Click);
    connect(m_cancel, &QPushButton::clicked, this, &ReplaceDialog::Cancel_Click);

    // The boxes start empty and no textChanged signal fires, so Form_Load sets the buttons'
    // disabled state itself.
    Form_Load();
}

void ReplaceDialog::Form_Load()
{
    placeBesideMainWindow(*this, m_search.window(), 6800.0F, 2850.0F);
    m_findNext->setEnabled(false);
    m_replace->setEnabled(false);
    m_replaceAll->setEnabled(false);
}

void ReplaceDialog::Text1_Change()
{
    const bool hasSearchText = !m_text1->text().isEmpty();
    m_findNext->setEnabled(hasSearchText);
    m_replace->setEnabled(hasSearchText);
    m_replaceAll->setEnabled(hasSearchText);
    // findDialog() loads the Find dialog hidden if it is not loaded. The Find dialog's own Find
    // Next then searches with this text.
    m_search.findDialog().Text1()->setText(m_text1->text());
}

void ReplaceDialog::Check1_Click()
{
    // Case matching for searches comes from the Find dialog's check box, so it is kept in step
    // here.
    m_search.findDialog().Check1()->setChecked(m_check1->isChecked());
}

void ReplaceDialog::Find_Next_Click()
{
    m_search.findDialog().Find_Next_Click();
}

bool ReplaceDialog::documentFitsReplace()
{
    // A line break counts as two in this length.
    if (m_search.window().Text1().length() <= MaxSearchableLength)
        return true;
    m_search.window().services().messageBox(QStringLiteral("Size is Too Long For Find & Replace"),
        MessageButtons::Ok, QStringLiteral("Find & Replace"));
    return false;
}

void ReplaceDialog::Replace_Click()
{
    if (!documentFitsReplace())
        return;
    // The wrapper lets replaceSelectedMatch work on the main text box as a SearchDocument.
    TextBoxDocument document(m_search.window().Text1());
    // The match is exact, with case counted. If the selection does not match, nothing is replaced
    // and the search below only selects the next match. So the first click selects a match and the
    // second click replaces it.
    replaceSelectedMatch(document, m_search.findState(), m_text1->text(), m_text2->text());
    // The search resumes from SearchStart, which replaceSelectedMatch has moved just past the
    // inserted text.
    m_search.findDialog().Find_Next_Click();
}

void ReplaceDialog::Replace_All_Click()
{
    if (!documentFitsReplace())
        return;
    Quillet& window = m_search.window();
    TextBoxDocument document(window.Text1());
    // The whole replacement is worked out before the document changes: running out of memory on
    // the way leaves it as it was.
    try {
        const ReplaceAllPlan plan
            = planReplaceAll(document.text(), m_text1->text(), m_text2->text(),
                m_check1->isChecked() ? CaseMatching::MatchCase : CaseMatching::IgnoreCase);
        // The memory check is sized by the new stretch alone, measured in the text box's bytes per
        // character.
        if (!memoryRoomFor(plan.replacedSpan.size() * TextBoxBytesPerCharacter)) {
            window.services().messageBox(
                notEnoughMemoryMessage(), MessageButtons::Ok, QStringLiteral("Error"));
            return;
        }
        // When nothing matched, applyReplaceAll returns without touching the document.
        applyReplaceAll(document, window.state(), plan);
    } catch (const std::bad_alloc&) {
        window.services().messageBox(
            notEnoughMemoryMessage(), MessageButtons::Ok, QStringLiteral("Error"));
    }
}

void ReplaceDialog::Cancel_Click()
{
    hide();
}

bool ReplaceDialog::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_text1 || watched == m_text2) && isFocusArrival(event)) {
        static_cast<QLineEdit*>(watched)->selectAll();
    } else if (isEnterPress(event) && !m_text1->text().isEmpty()) {
        // Enter searches in every box, the replacement box included; it never replaces.
        if (watched == m_text1 || watched == m_text2) {
            // Moving focus to Find Next means the next Enter presses that button, because it is an
            // auto-default button.
            Find_Next_Click();
            m_findNext->setFocus();
        } else if (watched == m_check1) {
            // Focus stays on the check box.
            Find_Next_Click();
        }
    }
    // Enter is never consumed here, so the focused control still receives it. With an empty search
    // text, Enter does nothing in this filter.
    return QWidget::eventFilter(watched, event);
}

} // namespace quillet
