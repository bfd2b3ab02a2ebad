/*
 * A top-level help dialog that deletes itself when closed; showText replaces the title and HTML on
 * each call and places the window only while it is hidden.
 */
#include "platform/forms/helpwindow.h"

#include "platform/forms/fixeddialog.h"
#include "platform/forms/screenfit.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace quillet {

HelpWindow::HelpWindow()
    : QDialog(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_text = new QTextBrowser(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("Close"));
    // QDialog::done deletes the dialog when WA_DeleteOnClose is set, so Close and Esc both destroy
    // it.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    // Pixels, not twips: the help window is not a design form.
    resize(520, 560);
}

void HelpWindow::showText(const QString& title, const QString& html, const QWidget* owner)
{
    setWindowTitle(title);
    m_text->setHtml(html);
    // A visible window keeps the place the user gave it.
    if (!isVisible()) {
        if (owner)
            centerOnWindow(*this, *owner);
        else
            centerOnScreen(*this);
    }
    show();
    raise();
    activateWindow();
}

} // namespace quillet
