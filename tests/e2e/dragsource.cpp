// A stand-in for a file manager in the end-to-end runs: a small window that starts a drag as soon
// as a mouse button goes down on it, offering the files named on its command line as file
// locations (text/uri-list), or with --text the given words as plain text.
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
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

// Each item a location already encoded (locationOf).
QMimeData* fileLocations(const QStringList& locations)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& location : locations)
        urls << QUrl::fromEncoded(location.toLatin1());
    data->setUrls(urls);
    return data;
}

// The location of a file by its name's own bytes, percent-encoded as a file manager offers it:
// the name need not be UTF-8, which the program's arguments as text would lose.
QString locationOf(const QByteArray& name)
{
    const QByteArray path
        = name.startsWith('/') ? name : QFile::encodeName(QDir::currentPath()) + '/' + name;
    return QString::fromLatin1("file://" + path.toPercentEncoding("/"));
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
    if (text) {
        items.removeFirst();
    } else {
        items.clear();
        for (int i = 1; i < argc; ++i)
            items << locationOf(argv[i]);
    }
    DragSource source(text ? plainText : fileLocations, items);
    source.move(900, 700);
    source.show();
    return QApplication::exec();
}
