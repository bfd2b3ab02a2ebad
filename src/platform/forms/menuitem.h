#pragma once

#include <QAction>
#include <QSignalBlocker>

namespace quillet {

// Runs `handler` when the menu item is clicked. A click leaves a checkable item's check mark as it
// was: the handler decides whether it changes (Qt would otherwise toggle it before the handler
// runs).
template <typename Handler> void onMenuClick(QAction* item, QObject* context, Handler handler)
{
    QObject::connect(item, &QAction::triggered, context, [item, handler](bool) {
        if (item->isCheckable()) {
            const QSignalBlocker quiet(item);
            item->setChecked(!item->isChecked());
        }
        handler();
    });
}

} // namespace quillet
