#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace quillet {

// Lets a window take files dragged onto it from a file manager: a drag that carries file locations
// is accepted anywhere on the window that does not take it itself, and a drop hands over the first
// local file. Dragged text is left to the widgets that take text.
class FileDrop : public QObject
{
    Q_OBJECT
public:
    // `open` runs once the drop has finished, so it may show dialogs of its own.
    FileDrop(QWidget& window, std::function<void(const QString& path)> open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> m_open;
};

} // namespace quillet
