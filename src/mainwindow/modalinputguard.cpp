#include "modalinputguard.h"

#include "platform/forms/form.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace quillet {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

bool isDrag(QEvent::Type type)
{
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

} // namespace

ModalInputGuard::ModalInputGuard(QWidget& window, std::function<LoadableForm*()> showingDialog)
    : QObject(&window)
    , m_window(window)
    , m_showingDialog(std::move(showingDialog))
{
    qApp->installEventFilter(this);
}

ModalInputGuard::~ModalInputGuard()
{
    qApp->removeEventFilter(this);
}

void ModalInputGuard::dismissMenus()
{
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!belongsToWindow(popup))
            break;
        popup->close();
    }
    if (auto* window = qobject_cast<QMainWindow*>(&m_window)) {
        if (QMenuBar* bar = window->menuBar())
            bar->setActiveAction(nullptr);
    }
}

bool ModalInputGuard::belongsToWindow(const QObject* target) const
{
    const auto* widget = qobject_cast<const QWidget*>(target);
    if (!widget)
        return false;
    if (widget->window() == &m_window)
        return true;
    // A menu is a window of its own, but it belongs to the window whose menu bar or control
    // owns it.
    if (qobject_cast<const QMenu*>(widget)) {
        for (const QObject* owner = widget->parent(); owner; owner = owner->parent()) {
            if (owner == &m_window)
                return true;
        }
    }
    return false;
}

bool ModalInputGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (!(isUserInput(event->type()) || isDrag(event->type())) || !belongsToWindow(watched))
        return false;
    LoadableForm* dialog = m_showingDialog();
    if (!dialog)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claiming the key keeps it from the menus' shortcuts; the key press itself is then
        // swallowed below.
        event->accept();
        return true;
    }
    if (isDrag(event->type())) {
        // Refused where it points: neither a file nor text gets behind the dialog.
        event->ignore();
        if (event->type() == QEvent::Drop)
            dialog->show();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::ContextMenu) {
        dismissMenus();
        dialog->show();
    }
    return true;
}

} // namespace quillet
