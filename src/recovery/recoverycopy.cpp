#include "recoverycopy.h"

#include "recoveryrecord.h"

#include "mainwindow/quillet.h"
#include "platform/desktop/services.h"
#include "platform/files/endsignals.h"
#include "platform/files/filereader.h"
#include "platform/files/ownedfiles.h"
#include "platform/files/processidentity.h"
#include "platform/files/safefilewriter.h"
#include "platform/textview/textbox.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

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

// A copy that cannot be written now (no room in memory or on the disk) is tried again at the next
// pause; there is nobody to tell in between without interrupting the typing.
void writeCopy(const QString& path, const RecoveryRecord& record)
{
    try {
        writeFileSafely(path, toRecoveryBytes(record), WriteKind::PrivateFile);
    } catch (const std::bad_alloc&) { }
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
    connect(&window.Text1(), &TextBox::changed, this, &RecoveryCopy::documentChanged);
    // These run after the command itself, which was connected when the menus were built.
    const Menus& menus = window.menus();
    for (QAction* command : { menus.New1, menus.Open1, menus.Save, menus.Save_As })
        connect(command, &QAction::triggered, this, &RecoveryCopy::commandFinished);

    m_endSignals = new EndSignals(this);
    connect(m_endSignals, &EndSignals::received, this, &RecoveryCopy::endBySignal);
}

// The program ends through Exit, where the user saved or discarded the text.
RecoveryCopy::~RecoveryCopy()
{
    m_pause.stop();
    removeCopy();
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
    // One timer, restarted by each change: the idle program wakes for nothing.
    m_pause.start();
}

void RecoveryCopy::commandFinished()
{
    if (m_window.state().Dirty)
        return;
    m_pause.stop();
    removeCopy();
}

RecoveryRecord RecoveryCopy::currentRecord() const
{
    const WindowState& state = m_window.state();
    RecoveryRecord record;
    record.text = m_window.Text1().text();
    if (state.HasFile)
        record.fileName = state.FileName;
    record.encoding = state.Encoding;
    return record;
}

void RecoveryCopy::writeInBackground()
{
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
    // Only the list of the text's pieces is taken here; joining, encoding and writing their
    // characters, the slow part for a large document, happen beside the typing.
    std::vector<PieceText::SharedRun> runs;
    RecoveryRecord record;
    try {
        runs = m_window.Text1().content().sharedRuns();
        const WindowState& state = m_window.state();
        if (state.HasFile)
            record.fileName = state.FileName;
        record.encoding = state.Encoding;
    } catch (const std::bad_alloc&) {
        return;
    }
    m_writer = QThread::create(
        [path = m_path, runs = std::move(runs), record = std::move(record)]() mutable {
            try {
                record.text = PieceText::joined(runs);
            } catch (const std::bad_alloc&) {
                return;
            }
            runs.clear();
            writeCopy(path, record);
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
    if (!m_window.state().Dirty) {
        removeCopy();
    } else if (m_changedWhileWriting) {
        m_changedWhileWriting = false;
        writeInBackground();
    }
}

void RecoveryCopy::removeCopy()
{
    if (m_path.isEmpty())
        return;
    // A copy on its way to the disk would arrive after the removal.
    waitForWriter();
    QFile::remove(m_path);
}

void RecoveryCopy::waitForWriter()
{
    if (!m_writer)
        return;
    disconnect(m_writer, nullptr, this, nullptr);
    m_writer->wait();
    delete m_writer;
    m_writer = nullptr;
    m_changedWhileWriting = false;
}

void RecoveryCopy::writeNow()
{
    if (m_path.isEmpty())
        return;
    m_pause.stop();
    waitForWriter();
    if (!m_window.state().Dirty) {
        removeCopy();
        return;
    }
    if (!makeFolder(m_folder).trusted())
        return;
    try {
        writeCopy(m_path, currentRecord());
    } catch (const std::bad_alloc&) { }
}

void RecoveryCopy::endBySignal(int signal)
{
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
// it. A box closed without an answer keeps it.
bool RecoveryCopy::recover(const QString& copy)
{
    const ReadResult file = readWholeFile(copy);
    if (!file.ok)
        return false;
    std::optional<RecoveryRecord> record;
    try {
        record = fromRecoveryBytes(file.bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!record)
        return false;

    const QString question = record->fileName.isEmpty()
        ? QStringLiteral("Orv Quillet ended before a new document was saved. Do you want to "
                         "recover its text?")
        : QStringLiteral("Orv Quillet ended before the changes to %1 were saved. Do you want to "
                         "recover them?")
              .arg(record->fileName);
    const MessageResult answer = m_window.services().messageBox(
        question, MessageButtons::YesNo | MessageButtons::Question, QStringLiteral("Recover"));
    if (answer == MessageResult::No) {
        QFile::remove(copy);
        return false;
    }
    if (answer != MessageResult::Yes)
        return false;

    m_window.Text1().setText(record->text);
    WindowState& state = m_window.state();
    state.Dirty = true;
    state.HasFile = !record->fileName.isEmpty();
    state.FileName = record->fileName;
    state.Encoding = record->encoding;
    if (state.HasFile)
        m_window.setFileTitle(record->fileName);
    else
        m_window.setNewDocumentTitle();
    // This program's own copy is on the disk before the earlier one goes.
    writeNow();
    QFile::remove(copy);
    return true;
}

} // namespace quillet
