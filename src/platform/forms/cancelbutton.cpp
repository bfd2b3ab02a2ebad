#include "platform/forms/cancelbutton.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPointer>

namespace quillet {

namespace {

// Sees the key only when it reaches the form itself, that is, after the focused control passed
// it on, just as the form's own key handler would.
class CancelOnEscape : public QObject
{
public:
    CancelOnEscape(QWidget& form, QAbstractButton& button)
        : QObject(&form)
        , m_button(&button)
    {
        form.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::KeyPress && m_button) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                m_button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QAbstractButton> m_button;
};

} // namespace

void setCancelButton(QWidget& form, QAbstractButton& button)
{
    new CancelOnEscape(form, button);
}

} // namespace quillet
