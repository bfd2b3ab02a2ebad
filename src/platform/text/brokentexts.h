#pragma once

#include <QObject>

namespace quillet {

// Where a text read from its file on demand reports that the file no longer holds the bytes it
// indexed: another program shortened or rewrote it. found() may be emitted on any thread, so
// receivers connect queued and ask their own text whether it is the one.
class BrokenTexts : public QObject
{
    Q_OBJECT
public:
    static BrokenTexts& instance();

signals:
    void found();
};

} // namespace quillet
