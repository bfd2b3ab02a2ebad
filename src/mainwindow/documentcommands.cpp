// The File menu's document commands and the save-changes prompt.
#include "quillet.h"

#include "fileopening.h"

#include "document/brokentext.h"
#include "document/documentsave.h"
#include "document/largeopening.h"
#include "platform/desktop/services.h"
#include "platform/files/detectedencodings.h"
#include "platform/files/documentcodec.h"
#include "platform/files/fileidentity.h"
#include "platform/files/filereader.h"
#include "platform/files/linebreaks.h"
#include "platform/files/memoryroom.h"
#include "platform/files/newfile.h"
#include "platform/files/rewritenotes.h"
#include "platform/files/writeerrors.h"
#include "platform/forms/busycursor.h"
#include "platform/text/bytetext.h"
#include "platform/textview/textbox.h"

#include <QFileInfo>

#include <algorithm>
#include <new>

namespace quillet {

namespace {

const QString FileFilter = QStringLiteral("All Files (*.*)|*.*|Text Documents (*.txt)|*.txt");
const QString LineBreak = QStringLiteral("\r\n");
constexpr qint16 AskBeforeOverwrite = 2;

// Opening ends by removing the line break appended after the last line, which leaves the caret
// after it: at the end of the text, and the view scrolled to show it.
void showEndOfText(TextBox& box)
{
    box.setSelStart(box.length());
}

} // namespace

void Quillet::setNewDocumentTitle()
{
    setWindowTitle(QStringLiteral("Orv Quillet - New Text Document"));
}

void Quillet::setFileTitle(const QString& path)
{
    setWindowTitle(QStringLiteral("Orv Quillet - ") + path);
}

QString Quillet::documentFolder() const
{
    // New keeps the last file's name in the record, so a new document gets the folder last used.
    return m_state.FileName.isEmpty() ? QString() : QFileInfo(m_state.FileName).absolutePath();
}

void Quillet::showError(const QString& description)
{
    m_services.messageBox(description, MessageButtons::Ok, QStringLiteral("Error"));
}

bool Quillet::askToSaveChanges()
{
    if (!m_state.Dirty)
        return true;
    switch (m_services.messageBox(QStringLiteral("Do You Want To Save Changes?"),
        MessageButtons::YesNoCancel | MessageButtons::Question, QStringLiteral("Save"))) {
    case MessageResult::Cancel:
        return false;
    case MessageResult::Yes:
        // The text the user asked to keep is never dropped: a save that did not happen stops
        // the command as Cancel does.
        return Save_Click();
    default:
        return true;
    }
}

bool Quillet::putDocument(Document document)
{
    // Text held as a file's bytes is in memory already; the box adds its line index.
    const qint64 added = document.text.original()
        ? document.text.original()->lineCount() * TextBoxBytesPerLine
        : document.text.length() * TextBoxBytesPerCharacter;
    if (!memoryRoomFor(added)) {
        showError(notEnoughMemoryMessage());
        return false;
    }
    // A file still being read gives way to the document that replaces it.
    m_opening.reset();
    m_text1->setText(document.text);
    document.text = PieceText();
    // Set after the text, whose change handler marks the document changed.
    m_state.Dirty = document.change == DocumentChange::Unsaved;
    m_state.HasFile = !document.fileName.isEmpty();
    // A document without a file keeps the last file's name, where the file dialogs start.
    if (m_state.HasFile)
        m_state.FileName = document.fileName;
    m_state.Encoding = document.encoding;
    m_state.Breaks = document.breaks;
    m_state.Identity = m_state.HasFile ? document.identity : std::nullopt;
    if (m_state.HasFile)
        setFileTitle(document.fileName);
    else
        setNewDocumentTitle();
    emit documentPut();
    return true;
}

void Quillet::New1_Click()
{
    if (!askToSaveChanges())
        return;
    putDocument(Document {});
}

// A command that runs out of memory stops where it is, before it has changed the document or the
// file, and says so; the program goes on.
void Quillet::Open1_Click()
{
    try {
        openChosenFile();
    } catch (const std::bad_alloc&) {
        showError(notEnoughMemoryMessage());
    }
}

void Quillet::openChosenFile()
{
    if (!askToSaveChanges())
        return;
    m_commonDialog.filter = FileFilter;
    m_commonDialog.flags = AskBeforeOverwrite;
    m_commonDialog.initDir = documentFolder();
    if (!m_commonDialog.showOpen())
        return;
    readDocument(m_commonDialog.fileName);
}

void Quillet::openFile(const QString& path)
{
    try {
        if (!askToSaveChanges())
            return;
        if (namesFileToCreate(path))
            startNamedDocument(path);
        else
            readDocument(path);
    } catch (const std::bad_alloc&) {
        showError(notEnoughMemoryMessage());
    }
}

// A name given for a file that is not there yet: an empty document that already carries it, as a
// new document saved under that name would, so that Save creates the file.
void Quillet::startNamedDocument(const QString& path)
{
    Document document;
    document.fileName = path;
    putDocument(std::move(document));
}

void Quillet::readDocument(const QString& path)
{
    // The whole file is read and decoded before the document is touched, so a failure leaves
    // everything as it was.
    BusyCursor busy;
    // Taken before the reading: a change made while the file is read is then seen at the next
    // save, never missed.
    const std::optional<FileIdentity> identity = identityOf(path);
    if (startReadingLargeFile(path, identity))
        return;
    ReadResult file = readFileBytes(path);
    if (!file.ok) {
        showError(file.error);
        return;
    }
    const bool anyLine = !file.bytes.isEmpty() || file.source;
    Document document;
    const auto takeDecoded = [&document](DecodedDocument decoded) {
        document.breaks = lineBreaksOf(decoded.text);
        decoded.text = withCrLfBreaks(std::move(decoded.text), document.breaks);
        if (decoded.text.endsWith(LineBreak))
            decoded.text.chop(LineBreak.size());
        document.text = PieceText(std::move(decoded.text));
        document.encoding = decoded.encoding;
    };
    if (ByteText::isUtf16(file.bytes)) {
        DecodedDocument decoded = decodeDocument(file.bytes);
        file.bytes = QByteArray();
        takeDecoded(std::move(decoded));
    } else {
        // Held as the file's own bytes: only what is shown, searched or copied is ever decoded.
        const std::shared_ptr<const ByteText> original = indexedOnEveryCore(std::move(file));
        // A file that is no UTF-8 may be in an encoding the detector knows: then it is held
        // decoded, as UTF-16 is. Only such a file is looked at again.
        std::optional<DecodedDocument> detected;
        if (original->encoding() == TextEncoding::Windows1252 && !original->readsOnDemand())
            detected = decodeInDetectedEncoding(original->bytes());
        if (detected) {
            takeDecoded(std::move(*detected));
        } else {
            document.text = PieceText(original, documentLengthOf(*original));
            document.encoding = original->encoding();
            document.breaks = original->breaks();
        }
    }
    const bool wasEmpty = m_text1->length() == 0;
    document.fileName = path;
    document.identity = identity;
    if (!putDocument(std::move(document)))
        return;
    showEndOfText(*m_text1);
    if (anyLine)
        keepUndoOfOpening(m_state, m_text1->content());
    if (anyLine || !wasEmpty)
        m_state.UndoReady = true;
}

bool Quillet::startReadingLargeFile(
    const QString& path, const std::optional<FileIdentity>& identity)
{
    if (!identity || identity->size <= LargeFileBytes)
        return false;
    // A file beyond what memory holds comfortably is opened to be read on demand (which reads
    // nothing yet) before anything is shown; one that cannot be opened is refused here, as a
    // file read whole is.
    BackgroundIndex::Read read;
    if (readsOnDemand(identity->size)) {
        ReadResult onDemand = readFileBytes(path);
        if (!onDemand.ok) {
            showError(onDemand.error);
            return true;
        }
        read = [onDemand = std::move(onDemand)](const ReadProgress&) { return onDemand; };
    } else {
        // Held in memory, room permitting when the read begins: the threads started meanwhile
        // take address space too, and a file that no longer fits is read on demand instead.
        read = [path](const ReadProgress& progress) {
            ReadResult whole = readWholeFile(path, progress);
            return whole.outOfRoom ? readOnDemand(path) : whole;
        };
    }
    ReadResult first = readFileStart(path, FirstPartBytes);
    if (!first.ok)
        return false;
    std::shared_ptr<const ByteText> start = firstPartOf(std::move(first.bytes));
    if (!start)
        return false;
    Document document;
    document.text = PieceText(start, start->length());
    document.fileName = path;
    document.encoding = start->encoding();
    document.breaks = start->breaks();
    document.identity = identity;
    if (!putDocument(std::move(document)))
        return false;
    showEndOfText(*m_text1);
    // The undo record is the file as opened from the first key on, never the document it
    // replaced: what the record holds of the first part is carried over to the whole file.
    const PieceText opened = m_text1->content();
    m_state.UndoBefore = opened;
    m_state.UndoAfter = opened;
    m_state.PrevText = opened;
    m_state.PrevLength = opened.length();
    m_state.UndoReady = true;
    m_opening = std::make_unique<FileOpening>(
        std::move(read), [path](const ReadProgress&) { return readOnDemand(path); }, start,
        *m_text1);
    connect(m_opening.get(), &FileOpening::done, this, &Quillet::takeRestOfFile);
    return true;
}

void Quillet::finishOpening()
{
    if (m_opening)
        takeRestOfFile();
}

void Quillet::takeRestOfFile()
{
    if (!m_opening)
        return;
    BusyCursor busy;
    const std::unique_ptr<FileOpening> opening = std::move(m_opening);
    const BackgroundIndex::Result rest = opening->wait();
    const std::shared_ptr<const ByteText>& start = opening->start();
    const QString problem = restOfFileProblem(
        m_state.FileName, *start, rest, m_state.Identity, identityOf(m_state.FileName));
    if (!problem.isEmpty()) {
        // What is shown is only the start of the file, or no longer its start: it must never
        // stand for the file, or a save would cut the file short. The text shown is the first
        // part, held in memory, whatever became of the file.
        m_state.HasFile = false;
        m_state.Identity = std::nullopt;
        m_state.Dirty = true;
        setNewDocumentTitle();
        showError(problem
            + QStringLiteral(" The part read before that is shown as a new document that has "
                             "not been saved."));
        emit documentCompleted();
        return;
    }
    const HandOver handOver(start, rest.text);
    const PieceText before = m_text1->content();
    // The caret and the selection keep their place in the file's bytes, which is their place in
    // the text however the whole file reads.
    const qsizetype anchor = handOver.carryPosition(before, m_text1->anchor());
    const qsizetype caret = handOver.carryPosition(before, m_text1->caret());
    // A caret still where the shown part ends, in a text not yet typed into, follows the text to
    // its end.
    const bool caretAtEnd
        = !m_state.Dirty && !m_text1->hasSelection() && m_text1->caret() == m_text1->length();
    const PieceText text = handOver.carry(before);
    m_text1->continueText(text);
    if (caretAtEnd)
        showEndOfText(*m_text1);
    else if (anchor != m_text1->anchor() || caret != m_text1->caret())
        m_text1->setSelection(anchor, caret);
    handOver.carryRecord(m_state, text);
    emit documentCompleted();
}

bool Quillet::Save_Click()
{
    finishOpening();
    if (!m_state.Dirty)
        return true;
    if (!m_state.HasFile)
        return Save_As_Click();
    if (!mayReplaceChangedFile())
        return false;
    if (!writeDocument(m_state.FileName))
        return false;
    m_state.Dirty = false;
    followRewrittenSource(m_state.FileName);
    return true;
}

bool Quillet::mayReplaceChangedFile()
{
    if (!m_state.Identity)
        return true;
    const std::optional<FileIdentity> now = identityOf(m_state.FileName);
    // A file that is gone is written afresh: nobody's text is replaced. Something else in its
    // place is for the save to refuse.
    if (!now || *now == *m_state.Identity)
        return true;
    const QString question = QStringLiteral("%1 was changed by another program after Orv Quillet "
                                            "opened or saved it. Do you want to replace it with "
                                            "this document?")
                                 .arg(m_state.FileName);
    return m_services.messageBox(question,
               MessageButtons::YesNo | MessageButtons::Exclamation | MessageButtons::DefaultButton2,
               QStringLiteral("Save"))
        == MessageResult::Yes;
}

bool Quillet::Save_As_Click()
{
    finishOpening();
    m_commonDialog.filter = FileFilter;
    m_commonDialog.flags = AskBeforeOverwrite;
    m_commonDialog.defaultExtension = QStringLiteral("*.txt");
    m_commonDialog.fileName = QStringLiteral("*.txt");
    m_commonDialog.initDir = documentFolder();
    if (!m_commonDialog.showSave())
        return false;
    const QString path = m_commonDialog.fileName;
    if (!writeDocument(path))
        return false;
    setFileTitle(path);
    m_state.Dirty = false;
    m_state.HasFile = true;
    m_state.FileName = path;
    m_state.Identity = identityOf(path);
    followRewrittenSource(path);
    return true;
}

// A save that rewrote the very file the text reads on demand (in place, as a file with other
// names is saved) changed the bytes under it: the text is taken again from the file just
// written, which holds exactly what was saved, or the next read would find the file changed. It
// was the editor's own change, so it is never taken for another program's.
void Quillet::followRewrittenSource(const QString& path)
{
    const std::shared_ptr<const ByteText> source = m_text1->content().original();
    if (!source || !source->readsOnDemand())
        return;
    const std::optional<FileIdentity> saved = identityOf(path);
    if (!saved || !source->readsFrom(saved->device, saved->inode))
        return;
    BusyCursor busy;
    ReadResult file = readFileBytes(path);
    if (!file.ok) {
        // The text must not read the pages it no longer stands for; without the file, the
        // document is not bound to it either.
        m_state.HasFile = false;
        m_state.Identity = std::nullopt;
        m_state.Dirty = true;
        setNewDocumentTitle();
        showError(file.error);
        return;
    }
    const std::shared_ptr<const ByteText> whole = indexedOnEveryCore(std::move(file));
    const PieceText text(whole, documentLengthOf(*whole));
    // Read back another way (a lone CR typed into a file of LF lines makes it one of mixed
    // breaks), the text is the file as it now reads, as opening it again would show it: saved
    // again, it writes the same bytes.
    const bool sameReading = whole->encoding() == m_state.Encoding
        && whole->breaks() == m_state.Breaks && text.length() == m_text1->length();
    if (sameReading) {
        m_text1->continueText(text);
    } else {
        const qsizetype caret = std::min(m_text1->caret(), text.length());
        m_text1->setText(text);
        m_text1->setCaret(caret);
        m_state.Encoding = whole->encoding();
        m_state.Breaks = whole->breaks();
    }
    // The undo pair and the last text held the old reading: nothing to undo past a save here.
    m_state.UndoBefore = text;
    m_state.UndoAfter = text;
    m_state.PrevText = text;
    m_state.PrevLength = text.length();
    m_state.UndoReady = false;
    m_state.Dirty = false;
    m_state.Identity = saved;
    emit documentCompleted();
}

bool Quillet::writeDocument(const QString& path)
{
    try {
        return encodeAndWrite(path);
    } catch (const std::bad_alloc&) {
        showError(notEnoughMemoryMessage());
        return false;
    }
}

bool Quillet::encodeAndWrite(const QString& path)
{
    BusyCursor busy;
    const SaveOutcome outcome = saveText(
        m_text1->content(), path, m_state.Encoding, m_state.Breaks, [this](const QString& problem) {
            const QString question
                = problem + QStringLiteral(" Do you want to save the document as UTF-8 instead?");
            return m_services.messageBox(question, MessageButtons::YesNo | MessageButtons::Question,
                       QStringLiteral("Save"))
                == MessageResult::Yes;
        });
    if (outcome.result == SaveOutcome::Result::Failed) {
        QString error = outcome.error;
        // Where the user may not write, the way out is another place.
        if (writingRefused(path))
            error += QStringLiteral(" You can use Save As to save the text somewhere else.");
        showError(error);
    }
    if (outcome.result != SaveOutcome::Result::Saved)
        return false;
    m_state.Encoding = outcome.encoding;
    m_state.Identity = identityOf(path);
    return true;
}

void Quillet::offerInterruptedSaves()
{
    for (const InterruptedRewrite& rewrite : interruptedRewrites()) {
        if (rewrite.fileIsWhole) {
            forgetInterruptedRewrite(rewrite, true);
            continue;
        }
        const QString question
            = QStringLiteral("Orv Quillet ended while it was saving %1, so the file may hold part "
                             "of the new text and part of the old. The whole old text is kept in "
                             "%2. Do you want to open it?")
                  .arg(rewrite.file, rewrite.backup);
        const bool open
            = m_services.messageBox(question, MessageButtons::YesNo | MessageButtons::Exclamation,
                  QStringLiteral("Save"))
            == MessageResult::Yes;
        forgetInterruptedRewrite(rewrite, false);
        if (open)
            openFile(rewrite.backup);
    }
}

void Quillet::Exit1_Click()
{
    if (!askToSaveChanges())
        return;
    FileWrite();
}

} // namespace quillet
