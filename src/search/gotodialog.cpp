/*
 * Builds and runs the Go To Line dialog, which has a number box, Go To and Cancel buttons, and a
 * single-shot timer with a zero interval. Go_To_Click checks the document's length and asks
 * locateLine where the typed line starts. On success it puts the caret there and starts the timer,
 * whose timeout asks SearchCommands to unload this dialog. On a bad number it shows a message and
 * returns focus to the box. Keys typed in the box pass through eventFilter to lineNumberKey, which
 * lets a key through, starts the jump on Enter, or drops the key with a beep.
 */
#include "gotodialog.h"

#include "dialogkeys.h"
#include "linenumberkeys.h"
#include "linescan.h"
#include "platform/forms/cancelbutton.h"
#include "platform/forms/fixeddialog.h"
#include "platform/forms/formcontrols.h"
#include "searchcommands.h"
#include "searchtext.h"

#include "mainwindow/dialogplacement.h"
#include "mainwindow/quillet.h"
#include "platform/desktop/services.h"
#include "platform/textview/textbox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace quillet {

using namespace Qt::StringLiterals;

namespace {
// The window title and all three message boxes use this one title.
const QString GoToTitle = QStringLiteral("Go To Line");
}

GoToDialog::GoToDialog(SearchCommands& search)
    : m_search(search)
{
    setUpFixedDialog(*this, GoToTitle, 2805, 1980);

    // The dialog closes on the turn of the event loop after a successful jump.
    m_timer1 = new QTimer(this);
    m_timer1->setSingleShot(true);
    // With a zero interval the timeout runs on a later turn of the event loop, so the unload never
    // happens inside this dialog's own click or key handler.
    m_timer1->setInterval(0);

    FormControls controls(*this);
    controls.add<QLabel>(u"Label1"_s, u"&Line Number :"_s, { 300, 300, 990, 300 }, 0);
    m_text1 = controls.add<QLineEdit>(u"Text1"_s, u"1"_s, { 300, 700, 2200, 350 }, 1);
    m_goTo = controls.add<QPushButton>(u"Go_To"_s, u"&Go To"_s, { 300, 1300, 1000, 350 }, 2);
    m_cancel = controls.add<QPushButton>(u"Cancel"_s, u"&Cancel"_s, { 1500, 1300, 1000, 350 }, 3);
    controls.finish();
    // Nine digits keep any typed number below 1,000,000,000, which fits in 32 bits.
    m_text1->setMaxLength(9);
    // A focused button takes Enter; the dialog itself has no default button.
    m_goTo->setAutoDefault(true);
    m_cancel->setAutoDefault(true);
    setCancelButton(*this, *m_cancel);

    // The filter sees focus arrivals and key presses before the box does.
    m_text1->installEventFilter(this);
    connect(m_text1, &QLineEdit::textChanged, this, &GoToDialog::Text1_Change);
    connect(m_goTo, &QPushButton::clicked, this, &GoToDialog::Go_To_Click);
    connect(m_cancel, &QPushButton::clicked, this, &GoToDialog::Cancel_Click);
    connect(m_timer1, &QTimer::timeout, this, &GoToDialog::Timer1_Timer);

    // The dialog is placed only after all its controls exist.
    Form_Load();
}

void GoToDialog::Form_Load()
{
    placeBesideMainWindow();
}

void GoToDialog::placeBesideMainWindow()
{
    quillet::placeBesideMainWindow(*this, m_search.window(), 3400.0F, 2400.0F);
}

void GoToDialog::Text1_Change()
{
    // An empty box disables Go To, but Enter in the box still calls Go_To_Click.
    m_goTo->setEnabled(!m_text1->text().isEmpty());
}

void GoToDialog::Go_To_Click()
{
    TextBox& document = m_search.window().Text1();
    // The length is checked before the text is copied or the number looked at.
    const LineStart line = document.length() > MaxSearchableLength
        ? LineStart { LineStart::TooLong }
        : locateLine(document.text(), m_text1->text());
    Services& services = m_search.window().services();
    switch (line.outcome) {
    case LineStart::Found:
        document.setSelStart(line.offset);
        document.setSelLength(0);
        // The dialog stays loaded until the timer fires.
        m_timer1->start();
        return;
    case LineStart::TooLong:
        services.messageBox(
            QStringLiteral("Size is Too Long For Search"), MessageButtons::Ok, GoToTitle);
        // Unlike the two cases below, this one does not return focus to the box.
        return;
    case LineStart::InvalidNumber:
        services.messageBox(
            QStringLiteral("Invalid Line No."), MessageButtons::Critical, GoToTitle);
        break;
    case LineStart::BeyondLastLine:
        services.messageBox(QStringLiteral("The Line Number is Beyond The Total Number of Lines"),
            MessageButtons::Ok, GoToTitle);
        break;
    }
    // Only InvalidNumber and BeyondLastLine reach here, so the user can correct the number at
    // once.
    m_text1->setFocus();
}

void GoToDialog::Cancel_Click()
{
    m_search.unloadGoTo(this);
}

// Cancel and this timeout both unload through unloadGoTo, which does nothing if a different Go To
// dialog has been loaded since.
void GoToDialog::Timer1_Timer()
{
    m_search.unloadGoTo(this);
}

bool GoToDialog::Text1_KeyPress(const QKeyEvent& key)
{
    switch (lineNumberKey(key.key(), key.modifiers(), key.text())) {
    case LineNumberKey::Passes:
        return false;
    case LineNumberKey::GoesToLine:
        Go_To_Click();
        // Returning false after the jump still delivers Enter to the box.
        return false;
    case LineNumberKey::Refused:
        break;
    }
    m_search.window().services().beep();
    // True makes eventFilter swallow the key.
    return true;
}

bool GoToDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text1) {
        // Selecting everything when focus arrives lets a newly typed number replace the old one.
        if (isFocusArrival(event))
            m_text1->selectAll();
        else if (event->type() == QEvent::KeyPress
            && Text1_KeyPress(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    // All other events, and keys that were not refused, go on as usual.
    return QWidget::eventFilter(watched, event);
}

} // namespace quillet
