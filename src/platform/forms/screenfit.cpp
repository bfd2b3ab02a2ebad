#include "platform/forms/screenfit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace quillet {

namespace {

QMargins frameMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return { client.left() - frame.left(), client.top() - frame.top(),
        frame.right() - client.right(), frame.bottom() - client.bottom() };
}

bool isFramed(const QWidget& window)
{
    return window.frameGeometry() != window.geometry();
}

QMargins expectedFrameMargins(const QWidget& window)
{
    if (isFramed(window) || window.windowFlags().testFlag(Qt::FramelessWindowHint))
        return frameMargins(window);
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && isFramed(*other))
            return frameMargins(*other);
    }
    return {};
}

// Runs a placement once more when the window manager has framed the window.
class FrameWatcher : public QObject
{
public:
    FrameWatcher(QWidget& window, void (*place)(QWidget&))
        : QObject(&window)
        , m_place(place)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            auto* window = static_cast<QWidget*>(watched);
            if (isFramed(*window)) {
                window->removeEventFilter(this);
                m_place(*window);
                deleteLater();
            }
        }
        return false;
    }

private:
    void (*m_place)(QWidget&);
};

void watchForFrame(QWidget& window, void (*place)(QWidget&))
{
    if (!isFramed(window) && !window.windowFlags().testFlag(Qt::FramelessWindowHint))
        new FrameWatcher(window, place);
}

// The frame's middle on the middle of the primary screen's available area.
void centerFrameOnScreen(QWidget& window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize outer = window.size().grownBy(expectedFrameMargins(window));
        const QPoint middle = screen->availableGeometry().center();
        const QPoint frameTopLeft(
            middle.x() - (outer.width() - 1) / 2, middle.y() - (outer.height() - 1) / 2);
        // Once framed, a widget's move places its client area and tells the window manager that
        // later positions are the client's too; placed by its frame, the window keeps saying that
        // its position is the frame's, as it did before it was shown.
        if (isFramed(window) && window.windowHandle())
            window.windowHandle()->setFramePosition(frameTopLeft);
        else
            window.move(frameTopLeft);
    }
    keepOnScreen(window);
}

} // namespace

void keepOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = expectedFrameMargins(window);
    const QSize room = area.size().shrunkBy(frame);
    const bool resizable = window.minimumSize() != window.maximumSize();
    if (resizable && (window.width() > room.width() || window.height() > room.height()))
        window.resize(window.size().boundedTo(room).expandedTo(window.minimumSize()));

    // A top-level window's position is that of its frame.
    const QSize outer = window.size().grownBy(frame);
    const int x = std::max(area.left(), std::min(window.x(), area.right() + 1 - outer.width()));
    const int y = std::max(area.top(), std::min(window.y(), area.bottom() + 1 - outer.height()));
    if (x != window.x() || y != window.y())
        window.move(x, y);
}

void keepOnScreenOnceFramed(QWidget& window)
{
    keepOnScreen(window);
    watchForFrame(window, keepOnScreen);
}

void centerOnScreen(QWidget& window)
{
    centerFrameOnScreen(window);
    watchForFrame(window, centerFrameOnScreen);
}

void centerOnWindow(QWidget& window, const QWidget& owner)
{
    const QMargins frame = expectedFrameMargins(window);
    const QSize outer = window.size().grownBy(frame);
    const QPoint middle = owner.frameGeometry().center();
    window.move(middle.x() - outer.width() / 2, middle.y() - outer.height() / 2);
    keepOnScreen(window);
}

} // namespace quillet
