#pragma once

// What a failed command must leave as it was: the document and everything the window shows of it.

#include "mainwindow/quillet.h"
#include "platform/textview/textbox.h"

#include <QDebug>
#include <QString>

namespace quillet {

struct DocumentSnapshot
{
    QString text;
    QString title;
    bool dirty;
    bool hasFile;
    QString fileName;

    static DocumentSnapshot of(Quillet& window)
    {
        return { window.Text1().text(), window.windowTitle(), window.state().Dirty,
            window.state().HasFile, window.state().FileName };
    }

    bool operator==(const DocumentSnapshot&) const = default;
};

inline QDebug operator<<(QDebug debug, const DocumentSnapshot& snapshot)
{
    const QDebugStateSaver saver(debug);
    debug.nospace() << "text of " << snapshot.text.size() << " characters starting "
                    << snapshot.text.left(20) << ", title " << snapshot.title << ", Dirty "
                    << snapshot.dirty << ", HasFile " << snapshot.hasFile << ", FileName "
                    << snapshot.fileName;
    return debug;
}

// Lets QCOMPARE print both sides when they differ.
inline char* toString(const DocumentSnapshot& snapshot)
{
    QString shown;
    QDebug(&shown) << snapshot;
    return qstrdup(shown.toUtf8().constData());
}

} // namespace quillet
