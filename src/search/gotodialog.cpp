#include "gotodialog.h"

#include "dialogkeys.h"
#include "linescan.h"
#include "platform/forms/fixeddialog.h"
#include "searchcommands.h"
#include "searchtext.h"

#include "mainwindow/quillet.h"
#include "platform/desktop/services.h"
#include "platform/textview/textbox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace quillet {

namespace {
const QString GoToTitle = QStringLiteral("Go To Line");
}

GoToDialog::GoToDialog(SearchCommands& search)
    : m_search(search)
{
    setUpFixedDialog(*this, GoToTitle, 2805, 1980);

    // The dialog closes on the turn of the event loop after a successful jump.
    m_timer1 = new QTimer(this);
    m_timer1->setSingleShot(true);
    m_timer1->setInterval(0);
    m_label1 = new QLabel(QStringLiteral("&Line Number :"), this);
    m_text1 = new QLineEdit(QStringLiteral("1"), this);
    m_goTo = new QPushButton(QStringLiteral("&Go To"), this);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_goTo->setObjectName(QStringLiteral("Go_To"));
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    placeInTwips(*m_label1, 300, 300, 990, 300);
    placeInTwips(*m_text1, 300, 700, 2200, 350);
    placeInTwips(*m_goTo, 300, 1300, 1000, 350);
    placeInTwips(*m_cancel, 1500, 1300, 1000, 350);
    m_label1->setBuddy(m_text1);
    m_text1->setMaxLength(9);
    // A focused button takes Enter; the dialog itself has no default button.
    m_goTo->setAutoDefault(true);
    m_cancel->setAutoDefault(true);
    setTabOrder(m_text1, m_goTo);
    setTabOrder(m_goTo, m_cancel);
    m_text1->setFocus();

    m_text1->installEventFilter(this);
    connect(m_text1, &QLineEdit::textChanged, this, &GoToDialog::Text1_Change);
    connect(m_goTo, &QPushButton::clicked, this, &GoToDialog::Go_To_Click);
    connect(m_cancel, &QPushButton::clicked, this, &GoToDialog::Cancel_Click);
    connect(m_timer1, &QTimer::timeout, this, &GoToDialog::Timer1_Timer);

    Form_Load();
}

void GoToDialog::Form_Load()
{
    const Quillet& window = m_search.window();
    const float left = static_cast<float>(window.leftTwips())
        + static_cast<float>(window.widthTwips()) - 3400.0F;
    const auto height = static_cast<float>(window.heightTwips());
    std::optional<double> top;
    if (height > 2400.0F)
        top = static_cast<float>(window.topTwips()) + height / 2.0F - 1200.0F;
    moveDialogInTwips(*this, left, top);
}

void GoToDialog::Text1_Change()
{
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
        m_timer1->start();
        return;
    case LineStart::TooLong:
        services.messageBox(
            QStringLiteral("Size is Too Long For Search"), MessageButtons::Ok, GoToTitle);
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
    m_text1->setFocus();
}

void GoToDialog::Cancel_Click()
{
    m_search.unloadGoTo(this);
}

void GoToDialog::Timer1_Timer()
{
    m_search.unloadGoTo(this);
}

bool GoToDialog::Text1_KeyPress(const QKeyEvent& key)
{
    // Navigation, editing and clipboard keys type no character; only typed characters are
    // filtered, so a pasted text can still bring anything (the number is read leniently). An
    // Alt key that reaches the box is no access key and types nothing, not even a digit.
    if (key.text().isEmpty() || key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const bool altKey = key.modifiers() & Qt::AltModifier;
    switch (key.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Go_To_Click();
        return false;
    default:
        break;
    }
    const QString typed = key.text();
    const bool digits = std::all_of(typed.cbegin(), typed.cend(),
        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    if (digits && !altKey)
        return false;
    m_search.window().services().beep();
    return true;
}

bool GoToDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text1) {
        if (isFocusArrival(event))
            m_text1->selectAll();
        else if (event->type() == QEvent::KeyPress
            && Text1_KeyPress(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void GoToDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_cancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quillet
