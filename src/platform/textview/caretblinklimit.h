#pragma once

#include <QBasicTimer>
#include <QObject>

namespace quillet {

// Stops every caret in the program from blinking once nobody has typed, clicked or scrolled for a
// while, and lets it blink again at the next input. A caret left blinking wakes the program twice
// a second for as long as it stays open; after the pause the caret stays on, solid.
class CaretBlinkLimit : public QObject
{
public:
    static constexpr int DefaultPauseMilliseconds = 10000;

    explicit CaretBlinkLimit(int pauseMilliseconds = DefaultPauseMilliseconds);
    ~CaretBlinkLimit() override;

    bool blinking() const { return !m_resting; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void setResting(bool resting);

    QBasicTimer m_pause;
    int m_pauseMilliseconds = DefaultPauseMilliseconds;
    // The desktop's flash time, put back when the caret blinks again.
    int m_flashTime = 0;
    bool m_resting = false;
};

} // namespace quillet
