/*
 * Reads the rest of a file through a BackgroundIndex while the window shows its start, with a thin
 * progress bar laid over the top of the text. A 100 ms timer polls the progress and shows the bar
 * from 500 ms on, and an event filter keeps the bar across the viewport when the text area
 * resizes. The index's finish is posted to this object's thread as done(); wait() then stops the
 * timer, removes the bar and takes the result.
 */
#include "fileopening.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMetaObject>
#include <QProgressBar>
#include <QTimerEvent>

namespace quillet {

namespace {

// A wait shorter than this goes unnoticed; a bar that flashes up for it would only distract.
constexpr qint64 ShowAfterMilliseconds = 500;
constexpr int BarHeight = 4;

} // namespace

FileOpening::FileOpening(BackgroundIndex::Read read, BackgroundIndex::Read insteadOnDemand,
    std::shared_ptr<const ByteText> start, QAbstractScrollArea& textArea)
    : m_start(std::move(start))
    , m_textArea(textArea)
{
    m_clock.start();
    // Ticks every 100 ms, so the bar first appears at the first tick at or after 500 ms.
    m_timer = startTimer(100);
    // Queued: the reading thread only asks for the signal; the window takes the text on its own.
    m_index = std::make_unique<BackgroundIndex>(
        std::move(read),
        [this] { QMetaObject::invokeMethod(this, &FileOpening::done, Qt::QueuedConnection); },
        std::move(insteadOnDemand));
    m_textArea.installEventFilter(this);
}

FileOpening::~FileOpening()
{
    // Destroyed first, since its done callback posts to this object.
    m_index.reset();
    delete m_bar;
}

BackgroundIndex::Result FileOpening::wait()
{
    killTimer(m_timer);
    delete m_bar;
    return m_index->take();
}

void FileOpening::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return QObject::timerEvent(event);
    if (m_clock.elapsed() >= ShowAfterMilliseconds)
        showProgress();
}

void FileOpening::showProgress()
{
    if (!m_bar) {
        m_bar = new QProgressBar(&m_textArea);
        m_bar->setRange(0, 1000);
        m_bar->setTextVisible(false);
        m_bar->setAccessibleName(QStringLiteral("Reading the file"));
        m_bar->setFocusPolicy(Qt::NoFocus);
        placeBar();
        m_bar->show();
    }
    // With the range set above, a progress of 0.375 shows as 375.
    m_bar->setValue(int(m_index->progress() * 1000));
}

void FileOpening::placeBar()
{
    if (!m_bar)
        return;
    const QRect area = m_textArea.viewport()->geometry();
    m_bar->setGeometry(area.left(), area.top(), area.width(), BarHeight);
}

bool FileOpening::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_textArea && event->type() == QEvent::Resize)
        placeBar();
    return QObject::eventFilter(watched, event);
}

} // namespace quillet
