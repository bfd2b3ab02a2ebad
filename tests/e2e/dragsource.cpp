// A stand-in for a file manager in the end-to-end runs: a small window that starts a drag as soon
// as a mouse button goes down on it, offering the files named on its command line as file
// locations (text/uri-list), or with --text the given words as plain text.
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource : public QWidget
{
public:
    explicit DragSource(QMimeData* (*make)(const QStringList&), QStringList items)
        : m_make(make)
        , m_items(std::move(items))
    {
        setWindowTitle(QStringLiteral("Drag Source"));
        resize(200, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        drag->setMimeData(m_make(m_items));
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        // The run reads how the drop ended: a target that took a move could delete the file.
        std::printf("drop action %d\n", static_cast<int>(done));
        std::fflush(stdout);
    }

private:
    QMimeData* (*m_make)(const QStringList&);
    QStringList m_items;
};

QMimeData* fileLocations(const QStringList& files)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    data->setUrls(urls);
    return data;
}

QMimeData* plainText(const QStringList& words)
{
    auto* data = new QMimeData;
    data->setText(words.join(u' '));
    return data;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QStringList items = QApplication::arguments().mid(1);
    const bool text = !items.isEmpty() && items.first() == QStringLiteral("--text");
    if (text)
        items.removeFirst();
    DragSource source(text ? plainText : fileLocations, items);
    source.move(900, 700);
    source.show();
    return QApplication::exec();
}
