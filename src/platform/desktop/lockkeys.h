#pragma once

#include <QObject>

namespace quillet {

enum class LockKey { NumLock, CapsLock, ScrollLock };

// The state of the keyboard's lock keys, with a signal when any of them changes.
class LockKeys : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isOn(LockKey key) const = 0;

signals:
    void changed();
};

} // namespace quillet
