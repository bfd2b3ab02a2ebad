#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace quillet {

class LoadableForm;

// While a dialog that acts modal is showing, the main window and its menus take no clicks, no
// keys and no drops: a press there brings the dialog back instead, so that no menu opens and no
// command starts behind it, however the main window came to the front.
class ModalInputGuard : public QObject
{
public:
    // `showingDialog` gives the dialog that is showing, or null; it must not load any form.
    ModalInputGuard(QWidget& window, std::function<LoadableForm*()> showingDialog);
    ~ModalInputGuard() override;

    // Closes any open menu of the main window and leaves its menu bar.
    void dismissMenus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToWindow(const QObject* target) const;

    QWidget& m_window;
    std::function<LoadableForm*()> m_showingDialog;
};

} // namespace quillet
