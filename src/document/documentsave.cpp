#include "document/documentsave.h"

#include "document/brokentext.h"
#include "platform/files/safefilewriter.h"
#include "platform/files/savesection.h"
#include "platform/text/bytetext.h"
#include "platform/text/pieceencoder.h"

namespace quillet {

namespace {

// Passes blocks on only while the text's file still reads as it was indexed: a block made after
// a chunk of it could not be read holds blanks where the file's characters were, and the save
// stops before they reach the disk.
class CheckedSink final : public ContentSink
{
public:
    CheckedSink(ContentSink& sink, const PieceText& text, const QString& path)
        : m_sink(sink)
        , m_original(text.original())
        , m_intact(m_original ? m_original->intactLength() : 0)
        , m_path(path)
    { }

    bool write(QByteArrayView block) override
    {
        if (m_original && m_original->intactLength() < m_intact)
            return fail(QStringLiteral("Part of the file the document was read from could no "
                                       "longer be read, so %1 was not saved.")
                            .arg(m_path));
        return m_sink.write(block);
    }

    bool fail(QString reason) override { return m_sink.fail(std::move(reason)); }

private:
    ContentSink& m_sink;
    std::shared_ptr<const ByteText> m_original;
    qint64 m_intact;
    QString m_path;
};

} // namespace

SaveOutcome saveText(const PieceText& text, const QString& path, TextEncoding encoding,
    LineBreaks breaks, const std::function<bool(const QString& problem)>& mayUseUtf8)
{
    SaveOutcome outcome;
    outcome.encoding = encoding;
    PieceText content = text;
    content.replace(content.length(), 0, QStringLiteral("\r\n"));
    // What the file no longer holds reads as blanks, which are never saved.
    if (holdsBrokenText(content)) {
        outcome.result = SaveOutcome::Result::Declined;
        return outcome;
    }
    // Asked before anything is written; only the added text is read for it where the file's own
    // bytes are written back as they are.
    EncodingCheck check = checkEncoding(content, encoding, breaks);
    if (!check.problem.isEmpty() && encoding != TextEncoding::Utf8) {
        // UTF-8 holds every character, so the user is never left without a way to save.
        if (!mayUseUtf8(check.problem)) {
            outcome.result = SaveOutcome::Result::Declined;
            return outcome;
        }
        encoding = TextEncoding::Utf8;
        check = checkEncoding(content, encoding, breaks);
    }
    if (!check.problem.isEmpty()) {
        outcome.error = check.problem + QStringLiteral(" The file was not saved.");
        return outcome;
    }
    const SaveSection section;
    if (!section.entered()) {
        outcome.error
            = QStringLiteral("%1 was not saved, because a save is already under way.").arg(path);
        return outcome;
    }
    StreamedContent streamed;
    streamed.produce = [&](ContentSink& sink) {
        CheckedSink checked(sink, content, path);
        return writeEncoded(content, encoding, breaks, checked);
    };
    streamed.size = check.size;
    const std::shared_ptr<const ByteText>& original = content.original();
    streamed.readsFileOnDemand = original && original->readsOnDemand();
    const WriteResult written = writeFileStreamed(path, streamed);
    if (!written.ok) {
        // Stopped where the file no longer held what was indexed, before anything was replaced:
        // the window hears of the change on its own and says what happened.
        if (holdsBrokenText(content))
            outcome.result = SaveOutcome::Result::Declined;
        else
            outcome.error = written.error;
        return outcome;
    }
    outcome.result = SaveOutcome::Result::Saved;
    outcome.encoding = encoding;
    return outcome;
}

} // namespace quillet
