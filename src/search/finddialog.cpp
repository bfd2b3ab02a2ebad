#include "finddialog.h"

#include "dialogkeys.h"
#include "findstep.h"
#include "platform/forms/fixeddialog.h"
#include "replacedialog.h"
#include "searchcommands.h"
#include "textboxdocument.h"

#include "mainwindow/quillet.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quillet {

FindDialog::FindDialog(SearchCommands& search, FindState& state)
    : m_search(search)
    , m_state(state)
{
    setUpFixedDialog(*this, QStringLiteral("Find"), 6165, 1980);

    m_label1 = new QLabel(QStringLiteral("Fi&nd What :"), this);
    m_text1 = new QLineEdit(this);
    m_findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    m_check1 = new QCheckBox(QStringLiteral("Match &Case"), this);
    m_cancel = new QPushButton(QStringLiteral("C&ancel"), this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_findNext->setObjectName(QStringLiteral("Find_Next"));
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    placeInTwips(*m_label1, 300, 375, 850, 200);
    placeInTwips(*m_text1, 1500, 300, 3000, 350);
    placeInTwips(*m_findNext, 4800, 300, 1000, 350);
    placeInTwips(*m_check1, 300, 1300, 1215, 300);
    placeInTwips(*m_cancel, 4800, 1250, 1000, 350);
    m_label1->setBuddy(m_text1);
    m_text1->setMaxLength(127);
    // A focused button takes Enter; the dialog itself has no default button.
    m_findNext->setAutoDefault(true);
    m_cancel->setAutoDefault(true);
    setTabOrder(m_text1, m_findNext);
    setTabOrder(m_findNext, m_check1);
    setTabOrder(m_check1, m_cancel);
    m_text1->setFocus();

    m_text1->installEventFilter(this);
    m_check1->installEventFilter(this);
    // A change made by code raises these as a change by the user does; neither fires when the
    // value stays the same, which ends the exchange with the Replace dialog after one round.
    connect(m_text1, &QLineEdit::textChanged, this, &FindDialog::Text1_Change);
    connect(m_check1, &QCheckBox::toggled, this, &FindDialog::Check1_Click);
    connect(m_findNext, &QPushButton::clicked, this, &FindDialog::Find_Next_Click);
    connect(m_cancel, &QPushButton::clicked, this, &FindDialog::Cancel_Click);

    Form_Load();
}

void FindDialog::Form_Load()
{
    const Quillet& window = m_search.window();
    const float left = static_cast<float>(window.leftTwips())
        + static_cast<float>(window.widthTwips()) - 6800.0F;
    const auto height = static_cast<float>(window.heightTwips());
    std::optional<double> top;
    if (height > 2400.0F)
        top = static_cast<float>(window.topTwips()) + height / 2.0F - 1200.0F;
    moveDialogInTwips(*this, left, top);
    m_findNext->setEnabled(false);
}

void FindDialog::Text1_Change()
{
    m_findNext->setEnabled(!m_text1->text().isEmpty());
    m_search.replaceDialog().Text1()->setText(m_text1->text());
    m_state.restart();
}

void FindDialog::Check1_Click()
{
    m_search.replaceDialog().Check1()->setChecked(m_check1->isChecked());
}

void FindDialog::Find_Next_Click()
{
    TextBoxDocument document(m_search.window().Text1());
    runFindStep(m_state, document, m_text1->text(),
        m_check1->isChecked() ? CaseMatching::MatchCase : CaseMatching::IgnoreCase,
        m_search.window().services());
}

void FindDialog::Cancel_Click()
{
    hide();
}

bool FindDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text1 && isFocusArrival(event)) {
        m_text1->selectAll();
    } else if (isEnterPress(event) && !m_text1->text().isEmpty()) {
        if (watched == m_text1) {
            Find_Next_Click();
            m_findNext->setFocus();
        } else if (watched == m_check1) {
            Find_Next_Click();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_cancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quillet
