#pragma once

#include "platform/desktop/lockkeys.h"

#include <QAbstractNativeEventFilter>

#include <array>

namespace quillet {

// Lock-key states from the X server's keyboard indicators, kept current by the server's indicator
// events. Where they cannot be read (no X11 connection, as on the offscreen platform or Wayland, or
// no keyboard extension) every lock reads off. Create it after the application object.
class X11LockKeys : public LockKeys, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit X11LockKeys(QObject* parent = nullptr);
    ~X11LockKeys() override;

    bool isOn(LockKey key) const override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void refresh();

    // The indicator name atoms, in LockKey order; 0 where the server does not know the name.
    std::array<unsigned long, 3> m_indicatorAtoms {};
    std::array<bool, 3> m_states {};
    int m_xkbEventBase = -1;
};

} // namespace quillet
