#include "platform/desktop/taskbar.h"

#include "platform/desktop/x11display.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quillet {

namespace {

// Adds the skip-taskbar state to the window's state list. A client may set the list itself only
// while its window is unmapped; the toolkit then keeps what it finds there when it adds its own
// states and maps the window.
void addSkipTaskbarState(Display* display, Window window)
{
    const Atom stateList = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom skipTaskbar = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    bool present = false;
    if (XGetWindowProperty(display, window, stateList, 0, 1024, False, XA_ATOM, &type, &format,
            &count, &remaining, &data)
            == Success
        && data != nullptr) {
        const auto* states = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !present; ++i)
            present = states[i] == skipTaskbar;
        XFree(data);
    }
    if (!present)
        XChangeProperty(display, window, stateList, XA_ATOM, 32, PropModeAppend,
            reinterpret_cast<const unsigned char*>(&skipTaskbar), 1);
}

class TaskbarSkip : public QObject
{
public:
    explicit TaskbarSkip(QWidget& window)
        : QObject(&window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The show event comes before the window is mapped.
        if (event->type() == QEvent::Show) {
            auto* window = static_cast<QWidget*>(watched);
            if (Display* display = qtDisplay())
                addSkipTaskbarState(display, static_cast<Window>(window->winId()));
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void keepOutOfTaskbar(QWidget& window)
{
    if (qtDisplay() != nullptr)
        new TaskbarSkip(window);
}

} // namespace quillet
