// The File menu's document commands and the save-changes prompt.
#include "quillet.h"

#include "brokenfile.h"
#include "fileopening.h"

#include "platform/desktop/services.h"
#include "platform/files/detectedencodings.h"
#include "platform/files/documentcodec.h"
#include "platform/files/fileidentity.h"
#include "platform/files/filereader.h"
#include "platform/files/linebreaks.h"
#include "platform/files/memoryroom.h"
#include "platform/files/newfile.h"
#include "platform/files/safefilewriter.h"
#include "platform/forms/busycursor.h"
#include "platform/text/bytetext.h"
#include "platform/text/pieceencoder.h"
#include "platform/textview/textbox.h"

#include <QFileInfo>

#include <algorithm>
#include <new>
#include <thread>

namespace quillet {

namespace {

const QString FileFilter = QStringLiteral("All Files (*.*)|*.*|Text Documents (*.txt)|*.txt");
const QString LineBreak = QStringLiteral("\r\n");
constexpr qint16 AskBeforeOverwrite = 2;

// A file's bytes indexed on every core.
std::shared_ptr<const ByteText> indexed(QByteArray bytes)
{
    return std::make_shared<const ByteText>(
        ByteText::index(std::move(bytes), int(std::max(1u, std::thread::hardware_concurrency()))));
}

// The length of a file's text as the window holds it: without a final break, as the lines
// appended one by one leave it.
qsizetype documentLengthOf(const ByteText& file)
{
    const qint64 lastLine = file.lineCount() - 1;
    const bool endsWithBreak = lastLine > 0 && file.lineStart(lastLine) == file.length();
    return file.length() - (endsWithBreak ? LineBreak.size() : 0);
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
    const bool anyLine = !file.bytes.isEmpty();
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
        const std::shared_ptr<const ByteText> original = indexed(std::move(file.bytes));
        // A file that is no UTF-8 may be in an encoding the detector knows: then it is held
        // decoded, as UTF-16 is. Only such a file is looked at again.
        std::optional<DecodedDocument> detected;
        if (original->encoding() == TextEncoding::Windows1252 && !original->isMapped())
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
    if (anyLine)
        keepUndoOfOpening(m_text1->content());
    if (anyLine || !wasEmpty)
        m_state.UndoReady = true;
}

// The end state of emptying the text, appending each line with a line break and removing the
// last line break again: the undo pair holds the text with and without that final break.
void Quillet::keepUndoOfOpening(const PieceText& text)
{
    PieceText withBreak = text;
    withBreak.replace(withBreak.length(), 0, LineBreak);
    m_state.UndoBefore = std::move(withBreak);
    m_state.UndoAfter = text;
    m_state.PrevText = text;
    m_state.PrevLength = text.length();
}

namespace {

// A file this large shows its first part at once and is read on while the user looks at it.
constexpr qint64 LargeFileBytes = 8 * 1024 * 1024;
// The first part: a screen of lines of any usual length, read and indexed in a few milliseconds.
constexpr qint64 FirstPartBytes = 1024 * 1024;

} // namespace

bool Quillet::startReadingLargeFile(
    const QString& path, const std::optional<FileIdentity>& identity)
{
    if (!identity || identity->size <= LargeFileBytes)
        return false;
    // Refused before anything is shown, as a file read whole is. A file beyond what memory holds
    // comfortably is mapped at once (the mapping reads nothing yet); one held in memory needs room
    // for its bytes and their index.
    BackgroundIndex::Read read;
    if (opensMapped(identity->size)) {
        ReadResult mapped = readFileBytes(path);
        if (!mapped.ok) {
            showError(mapped.error);
            return true;
        }
        read = [mapped = std::move(mapped)](const ReadProgress&) { return mapped; };
    } else {
        if (!memoryRoomFor(identity->size + identity->size / 4)) {
            showError(notEnoughMemoryMessage());
            return true;
        }
        read = [path](const ReadProgress& progress) { return readWholeFile(path, progress); };
    }
    ReadResult first = readFileStart(path, FirstPartBytes);
    if (!first.ok || first.bytes.size() < FirstPartBytes || ByteText::isUtf16(first.bytes))
        return false;
    // Cut where a chunk of the whole file is cut too: never inside a character or a CR LF, so
    // every byte of the first part stands where it will stand in the whole.
    const std::vector<qint64> cuts = chunkCuts(first.bytes, ByteText::DefaultChunkBytes);
    if (cuts.size() < 3)
        return false;
    first.bytes.truncate(cuts[cuts.size() - 2]);
    auto start = std::make_shared<const ByteText>(ByteText::index(std::move(first.bytes)));
    Document document;
    document.text = PieceText(start, start->length());
    document.fileName = path;
    document.encoding = start->encoding();
    document.breaks = start->breaks();
    document.identity = identity;
    if (!putDocument(std::move(document)))
        return false;
    // No undo of the opening until the whole text is in.
    m_state.UndoReady = false;
    m_opening = std::make_unique<FileOpening>(std::move(read), start, *m_text1);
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
    const std::shared_ptr<const ByteText>& whole = rest.text;
    const bool startHolds = whole && whole->startsWith(start->bytes());
    if (!startHolds) {
        // What is shown is only the start of the file, or no longer its start: it must never
        // stand for the file, or a save would cut the file short.
        m_state.HasFile = false;
        m_state.Identity = std::nullopt;
        m_state.Dirty = true;
        setNewDocumentTitle();
        const QString why = whole
            ? QStringLiteral("%1 was changed by another program while it was being opened.")
                  .arg(m_state.FileName)
            : rest.error;
        showError(why
            + QStringLiteral(" The part read before that is shown as a new document that has "
                             "not been saved."));
        emit documentCompleted();
        return;
    }
    const bool samePositions
        = start->encoding() == whole->encoding() && start->breaks() == whole->breaks();
    const qsizetype from
        = samePositions ? start->length() : whole->positionOfByte(start->bytes().size());
    const qsizetype to = std::max(from, documentLengthOf(*whole));
    const auto continued = [&](PieceText text) {
        if (text.original() == start)
            text.continueIn(whole, from, to);
        return text;
    };
    const bool edited = m_state.Dirty;
    const PieceText text = continued(m_text1->content());
    m_text1->continueText(text);
    m_state.Encoding = whole->encoding();
    m_state.Breaks = whole->breaks();
    if (edited) {
        m_state.UndoBefore = continued(std::move(m_state.UndoBefore));
        m_state.UndoAfter = continued(std::move(m_state.UndoAfter));
        m_state.PrevText = continued(std::move(m_state.PrevText));
        m_state.PrevLength = m_state.PrevText.length();
    } else {
        // As a file read whole.
        keepUndoOfOpening(text);
        m_state.UndoReady = true;
    }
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
    followRewrittenMapping(m_state.FileName);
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
    followRewrittenMapping(path);
    return true;
}

// A save that rewrote the very file the text is mapped from (in place, as a file with other names
// is saved) changed the bytes under the mapping: the text is taken again from the file just
// written, which holds exactly it, or the next read would find the file changed.
void Quillet::followRewrittenMapping(const QString& path)
{
    const std::shared_ptr<const ByteText> mapped = m_text1->content().original();
    if (!mapped || !mapped->isMapped())
        return;
    const std::optional<FileIdentity> saved = identityOf(path);
    if (!saved || !mapped->maps(saved->device, saved->inode))
        return;
    BusyCursor busy;
    ReadResult file = readFileBytes(path);
    if (!file.ok)
        return;
    const std::shared_ptr<const ByteText> whole = indexed(std::move(file.bytes));
    const PieceText text(whole, documentLengthOf(*whole));
    // Read back another way (a lone CR typed into a file of LF lines makes it one of mixed
    // breaks), the file's positions are not the text's: the text stays as it was.
    if (whole->encoding() != m_state.Encoding || whole->breaks() != m_state.Breaks
        || text.length() != m_text1->length())
        return;
    m_text1->continueText(text);
    // The undo pair and the last text held the old mapping: nothing to undo past a save here.
    m_state.UndoBefore = text;
    m_state.UndoAfter = text;
    m_state.PrevText = text;
    m_state.PrevLength = text.length();
    m_state.UndoReady = false;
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
    PieceText content = m_text1->content();
    content.replace(content.length(), 0, LineBreak);
    const LineBreaks breaks = m_state.Breaks;
    // What the file no longer holds reads as blanks, which are never saved: keepIntactText,
    // already on its way, says what happened.
    if (holdsBrokenText(content))
        return false;
    TextEncoding encoding = m_state.Encoding;
    // Asked before anything is written; only the added text is read for it where the file's own
    // bytes are written back as they are.
    EncodingCheck check = checkEncoding(content, encoding, breaks);
    if (!check.problem.isEmpty() && encoding != TextEncoding::Utf8) {
        // UTF-8 holds every character, so the user is never left without a way to save.
        const QString question
            = check.problem + QStringLiteral(" Do you want to save the document as UTF-8 instead?");
        if (m_services.messageBox(
                question, MessageButtons::YesNo | MessageButtons::Question, QStringLiteral("Save"))
            != MessageResult::Yes)
            return false;
        encoding = TextEncoding::Utf8;
        check = checkEncoding(content, encoding, breaks);
    }
    if (!check.problem.isEmpty()) {
        showError(check.problem + QStringLiteral(" The file was not saved."));
        return false;
    }
    StreamedContent streamed;
    streamed.produce
        = [&](ContentSink& sink) { return writeEncoded(content, encoding, breaks, sink); };
    streamed.size = check.size;
    const std::shared_ptr<const ByteText>& original = content.original();
    streamed.readsMappedFile = original && original->isMapped();
    const WriteResult written = writeFileStreamed(path, streamed);
    if (!written.ok) {
        // Stopped where the file no longer held what was indexed, before anything was replaced:
        // keepIntactText, already on its way, says what happened.
        if (holdsBrokenText(content))
            return false;
        showError(written.error);
        return false;
    }
    m_state.Encoding = encoding;
    m_state.Identity = identityOf(path);
    return true;
}

void Quillet::Exit1_Click()
{
    if (!askToSaveChanges())
        return;
    FileWrite();
}

} // namespace quillet
