#pragma once

#include "recoveryjournal.h"
#include "recoveryrecord.h"

#include "platform/files/fileidentity.h"
#include "platform/text/piecetext.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThread;

namespace quillet {

class EndSignals;
struct OwnershipCheck;
class Quillet;

// Keeps a copy of the document in the user's state folder while it has unsaved changes, so that
// the text outlives a program that ends without Exit: written a moment after typing pauses, or a
// few seconds into typing that never pauses, in the background; at once when the session ends the
// program by a signal (from the signals' own thread when the event loop is stuck); and on the way
// out when the display goes away. The copy goes when the text is saved, discarded or replaced, and
// when the program ends through Exit; an ended program's copy that was recovered goes only once
// this program's own copy of the text is on the disk. While the text is held as the bytes of a file
// that is still as it was read, the copy is a journal of the changes over that file, so a pause
// costs the changes, not the file. The journal stands on the file's content, not its time or
// place: once another program changes the file, it goes on over what the file still holds, with
// the text over the rest kept as characters; a text of no file is copied whole. Each running
// program keeps its own copy; at the next start the copies of programs that are no longer running
// are offered back.
class RecoveryCopy : public QObject
{
    Q_OBJECT
public:
    // How long typing pauses before the copy is brought up to date.
    static constexpr int PauseMs = 1000;
    // How long steady typing may go on before the copy is brought up to date all the same.
    static constexpr int LongestDelayMs = 4000;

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
    // Brings the copy up to date now and waits until it is on the disk; false when it could not
    // be written.
    bool writeNow();

private:
    // What is known of the bytes a text was read from: their blocks, made once by the first copy
    // that needs them, and which of them the file still holds, found again only when the file's
    // identity changes. Shared by the copies' threads.
    struct SourceCheck
    {
        std::mutex mutex;
        std::optional<std::vector<SourceBlock>> blocks;
        bool unreadable = false; // the text's bytes could not be read as they were indexed
        std::optional<FileIdentity> checkedIdentity;
        std::vector<bool> stillTrue;
    };
    // The file a copy is a journal over: the file the text's bytes were read from, as it was then.
    struct JournalFile
    {
        QString path;
        FileIdentity identity;
        std::shared_ptr<SourceCheck> check;
    };
    // What a copy is made of, taken in a moment on the main thread and made into bytes on any.
    struct Snapshot
    {
        std::vector<PieceText::SharedRun> runs;
        RecoveryRecord record; // without its text
        std::optional<JournalFile> journalOver;
        // While a large file is still being read: the text is its first part.
        std::optional<FirstPart> firstPart;
        std::shared_ptr<std::atomic<bool>> written;
    };

    void refuseFolder(const OwnershipCheck& check);
    void documentChanged();
    void commandFinished();
    void documentCompleted();
    void noteTextSource();
    std::optional<JournalFile> journalFile();
    void writingFinished();
    void reportWriteError();
    void removeCopy();
    void waitForWriter();
    void endBySignal(int signal);
    Snapshot takeSnapshot();
    // What the copy writes: the journal, or the whole text produced a block at a time. Nothing
    // when the text is a large file's first part and no journal can be made of it: a copy of the
    // first part alone would recover the file cut short.
    static std::optional<StreamedContent> contentOf(const Snapshot& snapshot);
    RecoveryRecord recordWithoutText() const;
    bool recover(const QString& copy);
    static QString recoverQuestion(const RecoveryRecord& record);
    static QString changedFileQuestion(const QString& source, const QString& copy);
    void keepOtherJournalsOver(const QString& source, const QString& recovered);
    void keepSnapshot(std::shared_ptr<const Snapshot> snapshot);
    void writeSnapshotFromAnyThread();
    void removeAdoptedCopy();

    Quillet& m_window;
    QString m_folder;
    QString m_path;
    QTimer m_pause;
    QTimer m_longest;
    QThread* m_writer = nullptr;
    // Whether the copy on its way to the disk arrived.
    std::shared_ptr<std::atomic<bool>> m_written;
    // The copy of an ended program whose text this one took over; it goes once this program's own
    // copy is written, or once the text is saved or discarded.
    QString m_adoptedCopy;
    // The text as the last copy set out to write it, for the signals' thread.
    std::mutex m_snapshotMutex;
    std::shared_ptr<const Snapshot> m_snapshot;
    // Where the text's bytes came from, while the file may still be as it was read; dropped for
    // good once it is not, since the text's pieces then no longer describe that file.
    struct TextSource
    {
        std::weak_ptr<const ByteText> original;
        JournalFile file;
    };
    std::optional<TextSource> m_source;
    EndSignals* m_endSignals = nullptr;
    // The text changed again while a copy was being written.
    bool m_changedWhileWriting = false;
    // Why the copy on its way to the disk could not be written, once its thread has ended.
    std::shared_ptr<QString> m_writeError;
    bool m_toldWriteError = false;
};

} // namespace quillet
