#include "platform/textview/caretblinklimit.h"

#include <QApplication>
#include <QEvent>
#include <QStyleHints>
#include <QTimerEvent>

namespace quillet {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    // A key that a menu shortcut takes never arrives as a key press; this comes before it.
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

} // namespace

CaretBlinkLimit::CaretBlinkLimit(int pauseMilliseconds)
    : m_pauseMilliseconds(pauseMilliseconds)
    , m_flashTime(QGuiApplication::styleHints()->cursorFlashTime())
{
    // A desktop that already keeps the caret still needs nothing from us.
    if (m_flashTime <= 0)
        return;
    qApp->installEventFilter(this);
    m_pause.start(m_pauseMilliseconds, this);
}

CaretBlinkLimit::~CaretBlinkLimit()
{
    if (m_resting)
        QApplication::setCursorFlashTime(m_flashTime);
}

bool CaretBlinkLimit::eventFilter(QObject* watched, QEvent* event)
{
    if (isUserInput(event->type())) {
        // Before the widget handles the event, so a focus-in already finds the blinking flash time.
        if (m_resting)
            setResting(false);
        m_pause.start(m_pauseMilliseconds, this);
    }
    return QObject::eventFilter(watched, event);
}

void CaretBlinkLimit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_pause.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    m_pause.stop();
    setResting(true);
}

void CaretBlinkLimit::setResting(bool resting)
{
    m_resting = resting;
    // Every caret follows a change of the flash time at once, 0 meaning a caret that stays on.
    QApplication::setCursorFlashTime(resting ? 0 : m_flashTime);
}

} // namespace quillet
