#pragma once

#include <QObject>

class QSocketNotifier;

namespace quillet {

// Brings SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, a shutdown, Ctrl+C) to the event
// loop as the signal received(). The handler itself only writes the signal's number to a pipe that
// the event loop watches, so nothing that is unsafe inside a handler ever runs there. While this
// lives the signals no longer end the process; endAsIfUnhandled() does that once the program is
// ready. One at a time.
class EndSignals : public QObject
{
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // False when the signals could not be taken over; they then end the process as before.
    bool isActive() const { return m_notifier != nullptr; }

    // Ends the process as `signal` does when nobody handles it, so whoever sent it sees it work.
    [[noreturn]] static void endAsIfUnhandled(int signal);

signals:
    void received(int signal);

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace quillet
