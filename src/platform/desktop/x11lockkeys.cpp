#include "platform/desktop/x11lockkeys.h"

#include "platform/desktop/x11display.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

// Xlib defines macros (Bool, Status, None, KeyPress, ...) that collide with Qt names, so its
// headers come last and only into this file.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#undef Bool
#undef Status
#undef None
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef Expose
#undef Unsorted
#undef CursorShape
#undef FontChange
#undef Success

namespace quillet {

namespace {

constexpr std::array<const char*, 3> indicatorNames { "Num Lock", "Caps Lock", "Scroll Lock" };

std::size_t slot(LockKey key)
{
    switch (key) {
    case LockKey::NumLock:
        return 0;
    case LockKey::CapsLock:
        return 1;
    case LockKey::ScrollLock:
        return 2;
    }
    return 0;
}

} // namespace

X11LockKeys::X11LockKeys(QObject* parent)
    : LockKeys(parent)
{
    Display* display = qtDisplay();
    if (!display)
        return;

    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor))
        return;

    for (std::size_t i = 0; i < indicatorNames.size(); ++i)
        m_indicatorAtoms[i] = XInternAtom(display, indicatorNames[i], True);

    // Select before the first read, so that no change falls between the read and the selection.
    // Only the indicator bits are affected: Qt's own keyboard event selection stays as it is.
    XkbSelectEvents(
        display, XkbUseCoreKbd, XkbIndicatorStateNotifyMask, XkbIndicatorStateNotifyMask);
    m_xkbEventBase = eventBase;
    qGuiApp->installNativeEventFilter(this);
    refresh();
}

X11LockKeys::~X11LockKeys()
{
    if (m_xkbEventBase >= 0 && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool X11LockKeys::isOn(LockKey key) const
{
    return m_states[slot(key)];
}

bool X11LockKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Every keyboard extension event shares the one base code; the second byte tells its kind.
    if ((event->response_type & 0x7f) == m_xkbEventBase && event->pad0 == XkbIndicatorStateNotify)
        refresh();
    return false; // Qt still needs the keyboard events it selected itself.
}

void X11LockKeys::refresh()
{
    Display* display = qtDisplay();
    if (!display)
        return;
    auto states = m_states;
    for (std::size_t i = 0; i < states.size(); ++i) {
        int index = 0;
        int on = 0;
        states[i] = m_indicatorAtoms[i] != 0
            && XkbGetNamedIndicator(display, m_indicatorAtoms[i], &index, &on, nullptr, nullptr)
            && on;
    }
    if (states != m_states) {
        m_states = states;
        emit changed();
    }
}

} // namespace quillet
