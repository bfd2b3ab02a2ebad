#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QThread;

namespace quillet {

class EndSignals;
struct OwnershipCheck;
class Quillet;
struct RecoveryRecord;

// Keeps a copy of the document in the user's state folder while it has unsaved changes, so that
// the text outlives a program that ends without Exit: written a moment after typing pauses, in the
// background, and at once when the session ends the program by a signal. The copy goes when the
// text is saved, discarded or replaced, and when the program ends through Exit. Each running
// program keeps its own copy; at the next start the copies of programs that are no longer running
// are offered back.
class RecoveryCopy : public QObject
{
    Q_OBJECT
public:
    // How long typing pauses before the copy is brought up to date.
    static constexpr int PauseMs = 1000;

    // An empty `folder` keeps no copy.
    RecoveryCopy(Quillet& window, QString folder);
    ~RecoveryCopy() override;

    // Asks, for each copy that a program which is no longer running left, whether to recover it.
    void offerEarlierCopies();

    QString path() const { return m_path; }
    // True while a copy is on its way to the disk.
    bool isWriting() const { return m_writer != nullptr; }

    // Brings the copy up to date beside the typing, as the end of a pause in the typing does.
    void writeInBackground();
    // Brings the copy up to date now and waits until it is on the disk.
    void writeNow();

private:
    void refuseFolder(const OwnershipCheck& check);
    void documentChanged();
    void commandFinished();
    void writingFinished();
    void removeCopy();
    void waitForWriter();
    void endBySignal(int signal);
    RecoveryRecord currentRecord() const;
    bool recover(const QString& copy);

    Quillet& m_window;
    QString m_folder;
    QString m_path;
    QTimer m_pause;
    QThread* m_writer = nullptr;
    EndSignals* m_endSignals = nullptr;
    // The text changed again while a copy was being written.
    bool m_changedWhileWriting = false;
};

} // namespace quillet
