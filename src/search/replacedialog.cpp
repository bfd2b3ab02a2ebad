#include "replacedialog.h"

#include "dialogkeys.h"
#include "finddialog.h"
#include "platform/forms/fixeddialog.h"
#include "replaceall.h"
#include "replacestep.h"
#include "searchcommands.h"
#include "textboxdocument.h"

#include "mainwindow/quillet.h"
#include "platform/desktop/services.h"
#include "platform/files/memoryroom.h"
#include "platform/textview/textbox.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <new>

namespace quillet {

ReplaceDialog::ReplaceDialog(SearchCommands& search)
    : m_search(search)
{
    setUpFixedDialog(*this, QStringLiteral("Replace"), 6165, 2430);

    m_label1 = new QLabel(QStringLiteral("Fi&nd What :"), this);
    m_text1 = new QLineEdit(this);
    m_label2 = new QLabel(QStringLiteral("Re&place With :"), this);
    m_text2 = new QLineEdit(this);
    m_check1 = new QCheckBox(QStringLiteral("Match &Case"), this);
    m_findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    m_replace = new QPushButton(QStringLiteral("&Replace"), this);
    m_replaceAll = new QPushButton(QStringLiteral("Replace &All"), this);
    m_cancel = new QPushButton(QStringLiteral("Cance&l"), this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_findNext->setObjectName(QStringLiteral("Find_Next"));
    m_replace->setObjectName(QStringLiteral("Replace"));
    m_replaceAll->setObjectName(QStringLiteral("Replace_All"));
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    placeInTwips(*m_label1, 300, 375, 825, 195);
    placeInTwips(*m_text1, 1500, 300, 3000, 350);
    placeInTwips(*m_label2, 300, 875, 1065, 195);
    placeInTwips(*m_text2, 1500, 800, 3000, 350);
    placeInTwips(*m_check1, 300, 1800, 1215, 350);
    placeInTwips(*m_findNext, 4800, 300, 1000, 350);
    placeInTwips(*m_replace, 4800, 800, 1000, 350);
    placeInTwips(*m_replaceAll, 4800, 1300, 1000, 350);
    placeInTwips(*m_cancel, 4800, 1800, 1000, 350);
    m_label1->setBuddy(m_text1);
    m_label2->setBuddy(m_text2);
    m_text1->setMaxLength(127);
    m_text2->setMaxLength(127);
    // A focused button takes Enter; the dialog itself has no default button.
    for (QPushButton* button : { m_findNext, m_replace, m_replaceAll, m_cancel })
        button->setAutoDefault(true);
    setTabOrder(m_text1, m_text2);
    setTabOrder(m_text2, m_check1);
    setTabOrder(m_check1, m_findNext);
    setTabOrder(m_findNext, m_replace);
    setTabOrder(m_replace, m_replaceAll);
    setTabOrder(m_replaceAll, m_cancel);
    m_text1->setFocus();

    m_text1->installEventFilter(this);
    m_text2->installEventFilter(this);
    m_check1->installEventFilter(this);
    connect(m_text1, &QLineEdit::textChanged, this, &ReplaceDialog::Text1_Change);
    connect(m_check1, &QCheckBox::toggled, this, &ReplaceDialog::Check1_Click);
    connect(m_findNext, &QPushButton::clicked, this, &ReplaceDialog::Find_Next_Click);
    connect(m_replace, &QPushButton::clicked, this, &ReplaceDialog::Replace_Click);
    connect(m_replaceAll, &QPushButton::clicked, this, &ReplaceDialog::Replace_All_Click);
    connect(m_cancel, &QPushButton::clicked, this, &ReplaceDialog::Cancel_Click);

    Form_Load();
}

void ReplaceDialog::Form_Load()
{
    const Quillet& window = m_search.window();
    const float left = static_cast<float>(window.leftTwips())
        + static_cast<float>(window.widthTwips()) - 6800.0F;
    const auto height = static_cast<float>(window.heightTwips());
    std::optional<double> top;
    if (height > 2850.0F)
        top = static_cast<float>(window.topTwips()) + height / 2.0F - 1425.0F;
    moveDialogInTwips(*this, left, top);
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
    m_search.findDialog().Text1()->setText(m_text1->text());
}

void ReplaceDialog::Check1_Click()
{
    m_search.findDialog().Check1()->setChecked(m_check1->isChecked());
}

void ReplaceDialog::Find_Next_Click()
{
    m_search.findDialog().Find_Next_Click();
}

bool ReplaceDialog::documentFitsReplace()
{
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
    TextBoxDocument document(m_search.window().Text1());
    replaceSelectedMatch(document, m_search.findState(), m_text1->text(), m_text2->text());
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
        if (!memoryRoomFor(plan.replacedSpan.size() * TextBoxBytesPerCharacter)) {
            window.services().messageBox(
                notEnoughMemoryMessage(), MessageButtons::Ok, QStringLiteral("Error"));
            return;
        }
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
            Find_Next_Click();
            m_findNext->setFocus();
        } else if (watched == m_check1) {
            Find_Next_Click();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReplaceDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_cancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quillet
