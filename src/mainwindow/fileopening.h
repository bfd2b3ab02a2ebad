#pragma once

#include "platform/text/backgroundindex.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <memory>

class QProgressBar;
class QAbstractScrollArea;

namespace quillet {

// The rest of a large file, read and indexed while the window already shows its start and takes
// keys: the reading thread, a thin bar along the top of the text showing how far it got (once it
// takes long enough to be noticed), and the signal that it is done.
//
// The bar lies over the text rather than in the status bar because the status bar, or the panel
// it would use, may be hidden; the text is where the user looks while waiting for it.
class FileOpening : public QObject
{
    Q_OBJECT
public:
    // `start` is the file's first part, the original of the text shown meanwhile; `read` gets
    // the whole file's bytes, and `insteadOnDemand` the file to read on demand where memory
    // cannot hold them after all.
    FileOpening(BackgroundIndex::Read read, BackgroundIndex::Read insteadOnDemand,
        std::shared_ptr<const ByteText> start, QAbstractScrollArea& textArea);
    ~FileOpening() override;

    const std::shared_ptr<const ByteText>& start() const { return m_start; }
    // Waits for the whole file, and gives it.
    BackgroundIndex::Result wait();

signals:
    // On the window's thread, once the whole file is read and indexed.
    void done();

private:
    void showProgress();
    void placeBar();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::shared_ptr<const ByteText> m_start;
    QAbstractScrollArea& m_textArea;
    QPointer<QProgressBar> m_bar;
    QElapsedTimer m_clock;
    int m_timer = 0;
    std::unique_ptr<BackgroundIndex> m_index;

protected:
    void timerEvent(QTimerEvent* event) override;
};

} // namespace quillet
