#include "platform/desktop/filedrop.h"

#include "platform/files/filenames.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace quillet {

namespace {

// The first dropped location, when it is a file on this machine.
QString firstLocalFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return {};
    const QUrl& url = urls.first();
    if (!url.host().isEmpty() && url.host() != QStringLiteral("localhost"))
        return url.toLocalFile();
    // The name's own bytes, as the location carries them percent-encoded: toLocalFile() reads
    // them as UTF-8 and puts a replacement mark in place of any other byte, naming no file.
    return fileNameFromNative(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

// Opening reads the file and leaves it where it is: a drop never takes the dragging program's offer
// to move it, which would let that program delete its own copy.
bool takeAsCopy(QDropEvent* drop)
{
    if (drop->possibleActions() & Qt::CopyAction)
        drop->setDropAction(Qt::CopyAction);
    else if (drop->possibleActions() & Qt::LinkAction)
        drop->setDropAction(Qt::LinkAction);
    else
        return false;
    return true;
}

} // namespace

FileDrop::FileDrop(QWidget& window, std::function<void(const QString&)> open)
    : QObject(&window)
    , m_open(std::move(open))
{
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        drag->setAccepted(!firstLocalFile(drag->mimeData()).isEmpty() && takeAsCopy(drag));
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Read once: each reading of a drop from another program asks that program again.
        const QString path = firstLocalFile(drop->mimeData());
        if (path.isEmpty() || !takeAsCopy(drop)) {
            drop->ignore();
            return true;
        }
        drop->accept();
        // The dragging program waits until the drop returns: the save-changes prompt and any
        // error message come after that, not inside it.
        QMetaObject::invokeMethod(
            this, [this, path] { m_open(path); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace quillet
