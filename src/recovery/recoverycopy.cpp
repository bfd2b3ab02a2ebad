#include "recoverycopy.h"

#include "recoveryjournal.h"
#include "recoveryrecord.h"

#include "mainwindow/quillet.h"
#include "platform/desktop/displayloss.h"
#include "platform/desktop/services.h"
#include "platform/files/endsignals.h"
#include "platform/files/filereader.h"
#include "platform/files/memoryroom.h"
#include "platform/files/ownedfiles.h"
#include "platform/files/processidentity.h"
#include "platform/files/safefilewriter.h"
#include "platform/textview/textbox.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <sys/stat.h>

namespace quillet {

namespace {

const QString CopyPrefix = QStringLiteral("recovery-");
const QString CopySuffix = QStringLiteral(".txt");

// The copies hold text the user has saved nowhere else: the folder is the user's alone, made so
// when it is missing, and a folder of anyone else's is never used.
OwnershipCheck makeFolder(const QString& folder)
{
    return makePrivateFolder(folder);
}

// Why a copy could not be written now (no room in memory or on the disk); empty when it was. It is
// tried again at the next pause.
QString copyWriteError(const QString& path, const StreamedContent& content)
{
    try {
        return writeFileStreamed(path, content, WriteKind::PrivateFile).error;
    } catch (const std::bad_alloc&) {
        return notEnoughMemoryMessage();
    }
}

bool writeCopy(const QString& path, const StreamedContent& content)
{
    return copyWriteError(path, content).isEmpty();
}

StreamedContent contentOfBytes(QByteArray bytes)
{
    StreamedContent content;
    content.size = bytes.size();
    content.produce = [bytes = std::move(bytes)](ContentSink& sink) { return sink.write(bytes); };
    return content;
}

// A copy is read whatever its size: it may be the only place the text is. What is offered is what
// memory has room for. A copy that is not the user's own is not read: it could be anyone's.
std::optional<QByteArray> readCopyBytes(const QString& path)
{
    if (!memoryRoomFor(QFileInfo(path).size() * 4))
        throw std::bad_alloc();
    ReadResult file = readOwnedFile(path, TrustedOwner::UserOnly);
    if (!file.ok)
        return std::nullopt;
    return std::move(file.bytes);
}

} // namespace

RecoveryCopy::RecoveryCopy(Quillet& window, QString folder)
    : m_window(window)
    , m_folder(std::move(folder))
{
    if (m_folder.isEmpty())
        return;
    m_path = QDir(m_folder).filePath(CopyPrefix + thisProcessIdentity() + CopySuffix);
    // A folder that is there but not the user's alone is neither written nor read: its copies
    // could be anyone's.
    if (QFileInfo::exists(m_folder) || QFileInfo(m_folder).isSymLink()) {
        const OwnershipCheck check = checkOwnedFolder(m_folder, TrustedOwner::UserOnly);
        if (!check.trusted() && !makeFolder(m_folder).trusted()) {
            refuseFolder(check);
            return;
        }
    }

    m_pause.setSingleShot(true);
    m_pause.setInterval(PauseMs);
    connect(&m_pause, &QTimer::timeout, this, &RecoveryCopy::writeInBackground);
    m_longest.setSingleShot(true);
    m_longest.setInterval(LongestDelayMs);
    connect(&m_longest, &QTimer::timeout, this, &RecoveryCopy::writeInBackground);
    connect(&window.Text1(), &TextBox::changed, this, &RecoveryCopy::documentChanged);
    // These run after the command itself, which was connected when the menus were built.
    const Menus& menus = window.menus();
    for (QAction* command : { menus.New1, menus.Open1, menus.Save, menus.Save_As })
        connect(command, &QAction::triggered, this, &RecoveryCopy::commandFinished);
    // A file opened from the command line or by a drop replaces the text as Open does.
    connect(&window, &Quillet::documentPut, this, &RecoveryCopy::commandFinished);
    connect(&window, &Quillet::documentCompleted, this, &RecoveryCopy::documentCompleted);

    m_endSignals = new EndSignals(this, [this](int) { writeSnapshotFromAnyThread(); });
    connect(m_endSignals, &EndSignals::received, this, &RecoveryCopy::endBySignal);
    // A display that goes away ends the program without its exit path: the copy is written then.
    setLastWordsOnDisplayLoss([this] { writeNow(); });
}

// The program ends through Exit, where the user saved or discarded the text.
RecoveryCopy::~RecoveryCopy()
{
    setLastWordsOnDisplayLoss(nullptr);
    m_pause.stop();
    m_longest.stop();
    removeCopy();
    // The signals' thread writes the last snapshot from this object's members when it finds the
    // program stuck. As a child it would be deleted only by ~QObject, after those members are
    // gone, and a signal taken in the last two seconds would have it lock a destroyed mutex and
    // read a destroyed path. Deleted here, its thread is joined (or has ended the program) while
    // they all live; the snapshot is already dropped, so a signal now writes nothing stale.
    delete m_endSignals;
    m_endSignals = nullptr;
}

// Keeps no copy from now on, and tells the user once, when the window is free to show it.
void RecoveryCopy::refuseFolder(const OwnershipCheck& check)
{
    const QString folder = m_folder;
    m_pause.stop();
    m_folder.clear();
    m_path.clear();
    const QString message
        = QStringLiteral("No recovery copy of unsaved text is kept in %1, because %2. Text not "
                         "yet saved will be lost if the editor ends without Exit.")
              .arg(folder, check.reason);
    QTimer::singleShot(0, this, [this, message] {
        m_window.services().messageBox(
            message, MessageButtons::Ok | MessageButtons::Exclamation, QStringLiteral("Recover"));
    });
}

void RecoveryCopy::documentChanged()
{
    // The pause timer restarts at each change, and steady typing never pauses: the second timer,
    // started by the first change since the last copy, keeps the copy from falling further behind.
    // The idle program wakes for nothing.
    m_pause.start();
    if (!m_longest.isActive())
        m_longest.start();
}

void RecoveryCopy::commandFinished()
{
    noteTextSource();
    if (m_window.state().Dirty)
        return;
    m_pause.stop();
    m_longest.stop();
    removeCopy();
}

// The rest of a large file is in: the text's bytes are now the whole file's, and edits made while
// it was read are copied now.
void RecoveryCopy::documentCompleted()
{
    m_source.reset();
    noteTextSource();
    if (m_window.state().Dirty)
        documentChanged();
}

// Runs once a document is in place: a text read from a file now carries that file's identity as
// it was read. A save leaves the text's bytes as they were while the file changes, so the text
// keeps the file as it was read, and the next copy finds out what of it the file still holds.
void RecoveryCopy::noteTextSource()
{
    const std::shared_ptr<const ByteText>& original = m_window.Text1().content().original();
    if (!original) {
        m_source.reset();
        return;
    }
    if (m_source && m_source->original.lock() == original)
        return;
    const WindowState& state = m_window.state();
    if (state.HasFile && state.Identity)
        m_source = TextSource { original,
            { state.FileName, *state.Identity, std::make_shared<SourceCheck>() } };
    else
        m_source.reset();
}

// The file the copy may be a journal over: the text's bytes are still that file's as it was read.
// Whether the file still holds them is asked beside the typing, by their content.
std::optional<RecoveryCopy::JournalFile> RecoveryCopy::journalFile()
{
    if (!m_source)
        return std::nullopt;
    const std::shared_ptr<const ByteText>& original = m_window.Text1().content().original();
    if (!original || m_source->original.lock() != original)
        return std::nullopt;
    return m_source->file;
}

RecoveryCopy::Snapshot RecoveryCopy::takeSnapshot()
{
    Snapshot snapshot;
    snapshot.runs = m_window.Text1().content().sharedRuns();
    snapshot.record = recordWithoutText();
    // A text that keeps nothing of the file is no cheaper as a journal, and must not depend on it.
    const bool keepsTheFile = std::any_of(snapshot.runs.begin(), snapshot.runs.end(),
        [](const PieceText::SharedRun& run) { return run.original != nullptr; });
    // Keys typed while a large file is read are copied as changes to the file, which the rest of
    // it follows.
    const WindowState& state = m_window.state();
    if (m_window.isOpening() && state.Identity) {
        snapshot.journalOver = journalFile();
        snapshot.firstPart
            = FirstPart { m_window.Text1().content().original(), state.Identity->size };
    } else if (keepsTheFile) {
        snapshot.journalOver = journalFile();
    }
    return snapshot;
}

std::optional<StreamedContent> RecoveryCopy::contentOf(const Snapshot& snapshot)
{
    const auto whole = [&snapshot]() -> std::optional<StreamedContent> {
        if (snapshot.firstPart)
            return std::nullopt;
        return toRecoveryContent(snapshot.record, snapshot.runs);
    };
    const auto fileRun = std::find_if(snapshot.runs.begin(), snapshot.runs.end(),
        [](const PieceText::SharedRun& run) { return run.original != nullptr; });
    const std::shared_ptr<const ByteText> original = snapshot.firstPart ? snapshot.firstPart->text
        : fileRun == snapshot.runs.end()                                ? nullptr
                                                                        : fileRun->original;
    if (!snapshot.journalOver || !original)
        return whole();
    const JournalFile& file = *snapshot.journalOver;
    SourceCheck& check = *file.check;
    std::vector<bool> stillTrue;
    {
        const std::lock_guard lock(check.mutex);
        // Once for each text read: every byte of it, beside the typing.
        if (!check.blocks && !check.unreadable) {
            check.blocks = sourceBlocksOf(*original);
            check.unreadable = !check.blocks;
        }
        if (!check.blocks)
            return whole();
        // The file is read again only when it changed since it was last looked at: a log that
        // grows, or a save of the text, costs one reading per change, not one per pause.
        const std::optional<FileIdentity> now = identityOf(file.path);
        if (now == file.identity) {
            stillTrue.assign(check.blocks->size(), true);
        } else {
            if (!now || check.checkedIdentity != now) {
                check.stillTrue
                    = now ? blocksStillIn(file.path, *check.blocks) : std::vector<bool>();
                check.checkedIdentity = now;
            }
            stillTrue = check.stillTrue;
        }
        if (stillTrue.size() != check.blocks->size()
            || std::none_of(stillTrue.begin(), stillTrue.end(), [](bool same) { return same; }))
            return whole();
    }
    if (snapshot.firstPart) {
        // The rest of the file is taken as it is: it was not read when the text was shown.
        stillTrue.push_back(true);
        if (!std::all_of(stillTrue.begin(), stillTrue.end(), [](bool same) { return same; }))
            return std::nullopt;
    }
    RecoveryRecord record = snapshot.record;
    record.journal = journalOf(
        snapshot.runs, file.path, file.identity, *check.blocks, stillTrue, snapshot.firstPart);
    return contentOfBytes(toRecoveryBytes(record));
}

RecoveryRecord RecoveryCopy::recordWithoutText() const
{
    const WindowState& state = m_window.state();
    RecoveryRecord record;
    if (state.HasFile) {
        record.fileName = state.FileName;
        record.identity = state.Identity;
    }
    record.encoding = state.Encoding;
    record.breaks = state.Breaks;
    return record;
}

void RecoveryCopy::writeInBackground()
{
    m_pause.stop();
    m_longest.stop();
    if (m_path.isEmpty())
        return;
    if (m_writer) {
        m_changedWhileWriting = true;
        return;
    }
    if (!m_window.state().Dirty) {
        removeCopy();
        return;
    }
    if (const OwnershipCheck folder = makeFolder(m_folder); !folder.trusted()) {
        if (folder.verdict != OwnershipCheck::Verdict::Unreadable
            && folder.verdict != OwnershipCheck::Verdict::Missing)
            refuseFolder(folder);
        return;
    }
    // Only the list of the text's pieces is taken here; encoding and writing their characters,
    // the slow part for a large document, happen beside the typing.
    Snapshot snapshot;
    try {
        snapshot = takeSnapshot();
        snapshot.written = std::make_shared<std::atomic<bool>>(false);
        keepSnapshot(std::make_shared<const Snapshot>(snapshot));
    } catch (const std::bad_alloc&) {
        return;
    }
    m_written = snapshot.written;
    m_writeError = std::make_shared<QString>();
    m_writer = QThread::create(
        [path = m_path, snapshot = std::move(snapshot), error = m_writeError]() mutable {
            std::optional<StreamedContent> content;
            try {
                content = contentOf(snapshot);
            } catch (const std::bad_alloc&) {
                *error = notEnoughMemoryMessage();
                return;
            }
            snapshot.runs.clear();
            if (!content)
                return;
            *error = copyWriteError(path, *content);
            snapshot.written->store(error->isEmpty());
        });
    connect(m_writer, &QThread::finished, this, &RecoveryCopy::writingFinished);
    m_writer->start(QThread::LowPriority);
    // No thread to be had (memory or a process limit): the next pause tries again.
    if (!m_writer->isRunning() && !m_writer->isFinished()) {
        delete m_writer;
        m_writer = nullptr;
    }
}

void RecoveryCopy::writingFinished()
{
    if (!m_writer)
        return;
    m_writer->wait();
    delete m_writer;
    m_writer = nullptr;
    if (m_written && m_written->load())
        removeAdoptedCopy();
    m_written.reset();
    reportWriteError();
    if (!m_window.state().Dirty) {
        removeCopy();
    } else if (m_changedWhileWriting) {
        m_changedWhileWriting = false;
        writeInBackground();
    }
}

// A copy that could not be written (a full disk, most often) is reported once, so that the user
// knows the text is not being kept; once a copy is written again, a later failure is reported
// again.
void RecoveryCopy::reportWriteError()
{
    const QString error = m_writeError ? *m_writeError : QString();
    m_writeError.reset();
    if (error.isEmpty()) {
        m_toldWriteError = false;
        return;
    }
    if (m_toldWriteError)
        return;
    m_toldWriteError = true;
    m_window.services().messageBox(
        QStringLiteral("The recovery copy of unsaved text could not be written. %1 Text not yet "
                       "saved will be lost if the editor ends without Exit.")
            .arg(error),
        MessageButtons::Ok | MessageButtons::Exclamation, QStringLiteral("Recover"));
}

void RecoveryCopy::removeCopy()
{
    if (m_path.isEmpty())
        return;
    // A copy on its way to the disk would arrive after the removal.
    waitForWriter();
    // Saved or discarded text must not come back from a thread that finds the program stuck.
    keepSnapshot(nullptr);
    QFile::remove(m_path);
    // The text was saved or discarded: the earlier program's copy of it has served.
    removeAdoptedCopy();
}

void RecoveryCopy::keepSnapshot(std::shared_ptr<const Snapshot> snapshot)
{
    const std::lock_guard lock(m_snapshotMutex);
    m_snapshot = std::move(snapshot);
}

// Runs on the signals' thread while the event loop is stuck: the text as the last pause or the
// longest delay took it goes to the disk, unless that copy is there already; otherwise the last
// copy stays as it is.
void RecoveryCopy::writeSnapshotFromAnyThread()
{
    std::shared_ptr<const Snapshot> snapshot;
    {
        const std::lock_guard lock(m_snapshotMutex);
        snapshot = m_snapshot;
    }
    if (!snapshot || snapshot->written->load())
        return;
    try {
        if (const std::optional<StreamedContent> content = contentOf(*snapshot))
            writeCopy(m_path, *content);
    } catch (const std::bad_alloc&) { }
}

void RecoveryCopy::removeAdoptedCopy()
{
    if (m_adoptedCopy.isEmpty())
        return;
    QFile::remove(m_adoptedCopy);
    m_adoptedCopy.clear();
}

void RecoveryCopy::waitForWriter()
{
    if (!m_writer)
        return;
    disconnect(m_writer, nullptr, this, nullptr);
    m_writer->wait();
    delete m_writer;
    m_writer = nullptr;
    if (m_written && m_written->load())
        removeAdoptedCopy();
    m_written.reset();
    m_changedWhileWriting = false;
}

bool RecoveryCopy::writeNow()
{
    if (m_path.isEmpty())
        return false;
    m_pause.stop();
    m_longest.stop();
    waitForWriter();
    if (!m_window.state().Dirty) {
        removeCopy();
        return true;
    }
    if (!makeFolder(m_folder).trusted())
        return false;
    bool written = false;
    try {
        const std::optional<StreamedContent> content = contentOf(takeSnapshot());
        written = content && writeCopy(m_path, *content);
    } catch (const std::bad_alloc&) { }
    if (written) {
        // The copy on the disk is newer than any the signals' thread holds.
        keepSnapshot(nullptr);
        removeAdoptedCopy();
    }
    return written;
}

void RecoveryCopy::endBySignal(int signal)
{
    // The signals' own thread found the event loop stuck and ends the program itself.
    if (!m_endSignals->beginEnding())
        return;
    writeNow();
    EndSignals::endAsIfUnhandled(signal);
}

void RecoveryCopy::offerEarlierCopies()
{
    if (m_folder.isEmpty())
        return;
    const QDir folder(m_folder);
    const QStringList copies = folder.entryList(
        { CopyPrefix + u'*' + CopySuffix }, QDir::Files | QDir::Hidden, QDir::Time);
    for (const QString& name : copies) {
        const QString identity
            = name.mid(CopyPrefix.size(), name.size() - CopyPrefix.size() - CopySuffix.size());
        const QString copy = folder.filePath(name);
        if (copy == m_path || isProcessRunning(identity))
            continue;
        if (recover(copy))
            return;
    }
}

// Asks whether to recover one copy: Yes loads it and the rest wait for another start, No deletes
// it. A box closed without an answer keeps it. The copy is removed only once this program's own
// copy of the text is on the disk: until then it is the only one.
bool RecoveryCopy::recover(const QString& copy)
{
    std::optional<RecoveryRecord> record;
    std::optional<RebuiltText> rebuilt;
    try {
        const std::optional<QByteArray> bytes = readCopyBytes(copy);
        if (!bytes)
            return false;
        record = fromRecoveryBytes(*bytes);
        if (record && record->journal)
            rebuilt = rebuildText(*record->journal);
    } catch (const std::bad_alloc&) {
        m_window.services().messageBox(
            notEnoughMemoryMessage(), MessageButtons::Ok, QStringLiteral("Error"));
        return false;
    }
    if (!record)
        return false;
    // A copy that cannot stand for the file's text as it was made (cut short or damaged, or
    // changes to a file whose bytes under them changed since) is what it holds, offered as a new
    // document: saved under the file's name, it would cut the file or garble it.
    const bool whole = record->completeness == CopyCompleteness::Whole;
    const bool asNewDocument = !whole || (rebuilt && !rebuilt->exact);
    QString question = recoverQuestion(*record);
    auto icon = MessageButtons::Question;
    if (rebuilt && asNewDocument) {
        // What is kept is the text, which a person can open and read, not a list of pieces of a
        // file that is no longer as they found it.
        RecoveryRecord readable = *record;
        readable.journal.reset();
        readable.fileName.clear();
        readable.identity.reset();
        writeCopy(copy, toRecoveryContent(readable, rebuilt->text.sharedRuns()));
        if (whole) {
            question = changedFileQuestion(record->journal->source, copy);
            icon = MessageButtons::Exclamation;
        }
    }

    const MessageResult answer = m_window.services().messageBox(
        question, MessageButtons::YesNo | icon, QStringLiteral("Recover"));
    if (answer == MessageResult::No) {
        QFile::remove(copy);
        return false;
    }
    if (answer != MessageResult::Yes)
        return false;

    Document document;
    document.text = rebuilt ? std::move(rebuilt->text) : PieceText(std::move(record->text));
    if (!asNewDocument) {
        document.fileName = record->fileName;
        document.identity = record->identity;
    }
    document.encoding = record->encoding;
    document.breaks = record->breaks;
    document.change = DocumentChange::Unsaved;
    if (!m_window.putDocument(std::move(document)))
        return false;
    // The text's bytes are the file's as it is now, as far as the journal reached: the copies go
    // on as journals over it.
    if (record->journal && m_window.Text1().content().original()) {
        const RecoveryJournal& journal = *record->journal;
        m_source = TextSource { m_window.Text1().content().original(),
            { journal.source, identityOf(journal.source).value_or(journal.sourceIdentity),
                std::make_shared<SourceCheck>() } };
    }
    if (record->journal)
        keepOtherJournalsOver(record->journal->source, copy);
    m_adoptedCopy = copy;
    writeNow();
    return true;
}

// Another ended program's changes to the same file stand on its bytes as they are now, which a
// save of the text just recovered will change: each is rebuilt now and kept as its text.
void RecoveryCopy::keepOtherJournalsOver(const QString& source, const QString& recovered)
{
    const QDir folder(m_folder);
    for (const QString& name :
        folder.entryList({ CopyPrefix + u'*' + CopySuffix }, QDir::Files | QDir::Hidden)) {
        const QString copy = folder.filePath(name);
        const QString identity
            = name.mid(CopyPrefix.size(), name.size() - CopyPrefix.size() - CopySuffix.size());
        if (copy == recovered || copy == m_path || isProcessRunning(identity))
            continue;
        try {
            const std::optional<QByteArray> bytes = readCopyBytes(copy);
            std::optional<RecoveryRecord> record = bytes ? fromRecoveryBytes(*bytes) : std::nullopt;
            if (!record || !record->journal || record->journal->source != source)
                continue;
            const RebuiltText rebuilt = rebuildText(*record->journal);
            if (!rebuilt.exact || record->completeness != CopyCompleteness::Whole) {
                record->fileName.clear();
                record->identity.reset();
            }
            record->journal.reset();
            writeCopy(copy, toRecoveryContent(*record, rebuilt.text.sharedRuns()));
        } catch (const std::bad_alloc&) {
            // Left as it is: it may still be laid over the file at another start.
        }
    }
}

QString RecoveryCopy::changedFileQuestion(const QString& source, const QString& copy)
{
    return QStringLiteral(
        "Orv Quillet ended before the changes to %1 were saved, and the file was changed or "
        "removed since. Do you want to recover the text that can be rebuilt, with the typed text "
        "in its places, as a new document? Until then it is kept as %2.")
        .arg(source, copy);
}

QString RecoveryCopy::recoverQuestion(const RecoveryRecord& record)
{
    if (record.completeness == CopyCompleteness::Incomplete) {
        return record.fileName.isEmpty()
            ? QStringLiteral("Orv Quillet ended before a new document was saved, and the copy "
                             "of its text is incomplete. Do you want to recover what it holds?")
            : QStringLiteral("Orv Quillet ended before the changes to %1 were saved, and the "
                             "copy of them is incomplete. Do you want to recover what it holds?")
                  .arg(record.fileName);
    }
    return record.fileName.isEmpty()
        ? QStringLiteral("Orv Quillet ended before a new document was saved. Do you want to "
                         "recover its text?")
        : QStringLiteral("Orv Quillet ended before the changes to %1 were saved. Do you want to "
                         "recover them?")
              .arg(record.fileName);
}

} // namespace quillet
