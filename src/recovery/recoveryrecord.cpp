#include "recoveryrecord.h"

#include "platform/files/filenames.h"
#include "platform/text/bytetext.h"

#include <QList>

#include <algorithm>
#include <cstring>

namespace quillet {

namespace {

// Every version of the copy starts with this; the version follows it on the same line.
const QByteArray MagicStart = QByteArrayLiteral("Orv Quillet recovery copy ");
const QByteArray Magic = MagicStart + "2\n";
// A journal holds no text of its own: a program that knows only whole copies passes it by instead
// of offering its piece list as the text.
const QByteArray JournalMagicStart = QByteArrayLiteral("Orv Quillet recovery journal ");
// Version 2 cut the file's bytes into blocks at fixed places; version 3 cuts them where their
// content says, and names the rule's size on a line "cut <bits>".
const QByteArray JournalMagic = JournalMagicStart + "3\n";
const QByteArray FixedBlocksJournalMagic = JournalMagicStart + "2\n";
const QByteArray Utf8Text = QByteArrayLiteral("utf-8");
const QByteArray Utf16Text = QByteArrayLiteral("utf-16le");
// The header's last line, so a copy cut short is never mistaken for a whole one.
const QByteArray End = QByteArrayLiteral("end\n");
// The digits of the text's size in the header.
constexpr qsizetype SizeDigits = 20;
// How much of a file's text is decoded at a time.
constexpr qint64 BlockUnits = 64 * 1024;

QByteArray encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Windows1252:
        return QByteArrayLiteral("windows-1252");
    case TextEncoding::Utf16Le:
        return QByteArrayLiteral("utf-16le-bom");
    case TextEncoding::Utf16Be:
        return QByteArrayLiteral("utf-16be-bom");
    case TextEncoding::Utf8:
        return QByteArrayLiteral("utf-8");
    default:
        // The other encodings by the codec's own names, which hold no space.
        return encodingLabel(encoding).toLower().toUtf8();
    }
}

QByteArray breaksName(LineBreaks breaks)
{
    switch (breaks) {
    case LineBreaks::Lf:
        return QByteArrayLiteral("lf");
    case LineBreaks::Cr:
        return QByteArrayLiteral("cr");
    case LineBreaks::CrLf:
        break;
    }
    return QByteArrayLiteral("crlf");
}

QByteArray identityLine(const std::optional<FileIdentity>& identity)
{
    if (!identity)
        return QByteArrayLiteral("none");
    return QByteArray::number(identity->device) + ' ' + QByteArray::number(identity->inode) + ' '
        + QByteArray::number(identity->size) + ' '
        + QByteArray::number(identity->modifiedNanoseconds);
}

std::optional<FileIdentity> identityFrom(const QByteArray& line)
{
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 4)
        return std::nullopt;
    bool ok[4] = {};
    FileIdentity identity { parts[0].toULongLong(&ok[0]), parts[1].toULongLong(&ok[1]),
        parts[2].toLongLong(&ok[2]), parts[3].toLongLong(&ok[3]) };
    if (!(ok[0] && ok[1] && ok[2] && ok[3]))
        return std::nullopt;
    return identity;
}

// The name's own bytes, percent-encoded, so that any name fits on its line and a name that is not
// UTF-8 comes back as the same bytes.
QByteArray nameLine(const QString& name)
{
    return nativeFileName(name).toPercentEncoding("/");
}

QString nameFrom(const QByteArray& line)
{
    return fileNameFromNative(QByteArray::fromPercentEncoding(line));
}

// The names of an encoding and of line breaks back; nothing for a name not known.
std::optional<TextEncoding> encodingNamed(const QByteArray& name)
{
    for (const TextEncoding encoding : { TextEncoding::Utf8, TextEncoding::Windows1252,
             TextEncoding::Utf16Le, TextEncoding::Utf16Be }) {
        if (name == encodingName(encoding))
            return encoding;
    }
    return std::nullopt;
}

std::optional<LineBreaks> breaksNamed(const QByteArray& name)
{
    for (const LineBreaks breaks : { LineBreaks::CrLf, LineBreaks::Lf, LineBreaks::Cr }) {
        if (name == breaksName(breaks))
            return breaks;
    }
    return std::nullopt;
}

QByteArray documentLines(const RecoveryRecord& record)
{
    return "file " + nameLine(record.fileName) + "\nencoding " + encodingName(record.encoding)
        + "\nbreaks " + breaksName(record.breaks) + "\nidentity " + identityLine(record.identity)
        + '\n';
}

// UTF-8 cut in the middle of a character loses only that character.
QString fromCutUtf8(QByteArrayView bytes)
{
    qsizetype end = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const qsizetype needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (needed > back)
            end = bytes.size() - back;
        break;
    }
    return QString::fromUtf8(bytes.first(end));
}

// Calls visit(QStringView) for the characters of `runs` in order, a block at a time, until it
// returns false; false then.
template <typename Visit>
bool forEachBlock(const std::vector<PieceText::SharedRun>& runs, Visit visit)
{
    for (const PieceText::SharedRun& run : runs) {
        if (!run.original) {
            if (!visit(QStringView(run.buffer).sliced(run.start, run.length)))
                return false;
            continue;
        }
        for (qint64 done = 0; done < run.length; done += BlockUnits) {
            const QString block
                = run.original->mid(run.start + done, std::min(BlockUnits, run.length - done));
            if (!visit(QStringView(block)))
                return false;
        }
    }
    return true;
}

// Where a copy's UTF-8 goes: into memory, counted, or to a file a block at a time.
class Utf8Output
{
public:
    virtual void append(QByteArrayView bytes) = 0;

protected:
    ~Utf8Output() = default;
};

class ArrayOutput final : public Utf8Output
{
public:
    explicit ArrayOutput(QByteArray& out)
        : m_out(out)
    { }
    void append(QByteArrayView bytes) override { m_out.append(bytes); }

private:
    QByteArray& m_out;
};

class CountOutput final : public Utf8Output
{
public:
    void append(QByteArrayView bytes) override { count += bytes.size(); }
    qint64 count = 0;
};

// Gathers a megabyte at a time for the sink: a copy of any size costs that much memory.
class SinkOutput final : public Utf8Output
{
public:
    explicit SinkOutput(ContentSink& sink)
        : m_sink(sink)
    {
        m_buffer.reserve(Gather + 64 * 1024);
    }
    void append(QByteArrayView bytes) override
    {
        if (!m_ok)
            return;
        if (bytes.size() >= Gather) {
            flush();
            m_ok = m_ok && m_sink.write(bytes);
            return;
        }
        m_buffer.append(bytes);
        if (m_buffer.size() >= Gather)
            flush();
    }
    bool finish()
    {
        flush();
        return m_ok;
    }

private:
    static constexpr qsizetype Gather = 1024 * 1024;
    void flush()
    {
        if (m_ok && !m_buffer.isEmpty())
            m_ok = m_sink.write(m_buffer);
        m_buffer.truncate(0);
    }
    ContentSink& m_sink;
    QByteArray m_buffer;
    bool m_ok = true;
};

// Appends text handed over in blocks to `out` as UTF-8, or finds that UTF-8 cannot hold it: a
// half of a character pair may end one block and its other half begin the next, so a high half
// at the end waits for the next block.
class Utf8Appender
{
public:
    explicit Utf8Appender(Utf8Output& out)
        : m_out(out)
    { }

    bool append(QStringView block)
    {
        if (block.isEmpty())
            return true;
        if (m_pending != 0) {
            if (!QChar::isLowSurrogate(block.front().unicode()))
                return false;
            const char16_t pair[2] = { m_pending, block.front().unicode() };
            m_out.append(QStringView(pair, 2).toUtf8());
            m_pending = 0;
            block = block.sliced(1);
        }
        if (!block.isEmpty() && QChar::isHighSurrogate(block.back().unicode())) {
            m_pending = block.back().unicode();
            block.chop(1);
        }
        const std::optional<QByteArray> bytes = encodeDocument(block, TextEncoding::Utf8);
        if (!bytes)
            return false;
        m_out.append(*bytes);
        return true;
    }
    bool finish() const { return m_pending == 0; }
    // Whether nothing waits for the next block, so that bytes may be appended as they are.
    bool idle() const { return m_pending == 0; }

private:
    Utf8Output& m_out;
    char16_t m_pending = 0;
};

// The file's own bytes of a UTF-8 text, with each of its line breaks as CR LF, as the text has it.
void appendWithCrLf(Utf8Output& out, QByteArrayView bytes, LineBreaks breaks)
{
    if (breaks == LineBreaks::CrLf) {
        out.append(bytes);
        return;
    }
    const char lineBreak = breaks == LineBreaks::Lf ? '\n' : '\r';
    while (!bytes.isEmpty()) {
        const qsizetype at = bytes.indexOf(lineBreak);
        if (at < 0) {
            out.append(bytes);
            return;
        }
        out.append(bytes.first(at));
        out.append(QByteArrayView("\r\n", 2));
        bytes = bytes.sliced(at + 1);
    }
}

// Appends the characters of `runs` to `out` as UTF-8; false when UTF-8 cannot hold them. A run
// of a UTF-8 file is its bytes, with the breaks widened: copying a text costs about what writing
// it costs, with no decoding and encoding again.
bool appendUtf8(Utf8Output& out, const std::vector<PieceText::SharedRun>& runs)
{
    constexpr qint64 RawUnits = 16 * BlockUnits;
    Utf8Appender utf8(out);
    for (const PieceText::SharedRun& run : runs) {
        if (!run.original) {
            if (!utf8.append(QStringView(run.buffer).sliced(run.start, run.length)))
                return false;
            continue;
        }
        const ByteText& original = *run.original;
        const bool asBytes = original.encoding() == TextEncoding::Utf8;
        for (qint64 done = 0; done < run.length;) {
            const qint64 count = std::min(asBytes ? RawUnits : BlockUnits, run.length - done);
            // Nothing where an end cuts a character shown as two units: decoded then.
            if (asBytes && utf8.idle()) {
                if (const std::optional<QByteArray> raw
                    = original.fileBytes(run.start + done, count)) {
                    appendWithCrLf(out, *raw, original.breaks());
                    done += count;
                    continue;
                }
            }
            const qint64 decoded = std::min(BlockUnits, count);
            if (!utf8.append(original.mid(run.start + done, decoded)))
                return false;
            done += decoded;
        }
    }
    return utf8.finish();
}

// `head`, the line "<key> <form> <size>" and the end of the header, then the characters of
// `runs`: in UTF-8 when it can hold them, in UTF-16 otherwise.
QByteArray withText(
    const QByteArray& head, const QByteArray& key, const std::vector<PieceText::SharedRun>& runs)
{
    qint64 units = 0;
    for (const PieceText::SharedRun& run : runs)
        units += run.length;
    // Room for the text at once, so that a large text is not copied as it grows (UTF-8 takes a
    // byte for most units, here and there one or two more). The size is known only once the text
    // is encoded: the header keeps it room of a fixed width, filled in afterwards.
    const auto startWith = [&](const QByteArray& form, qint64 textBytes) {
        QByteArray bytes;
        bytes.reserve(
            head.size() + key.size() + SizeDigits + 16 + End.size() + qsizetype(textBytes));
        bytes += head + key + ' ' + form + ' ' + QByteArray(SizeDigits, '0') + '\n' + End;
        return bytes;
    };
    const auto fillSize = [](QByteArray& bytes, qsizetype start) {
        const QByteArray digits
            = QByteArray::number(bytes.size() - start).rightJustified(SizeDigits, '0');
        std::memcpy(bytes.data() + start - End.size() - 1 - SizeDigits, digits.constData(),
            static_cast<std::size_t>(SizeDigits));
    };

    QByteArray bytes = startWith(Utf8Text, units + units / 8);
    qsizetype start = bytes.size();
    ArrayOutput output(bytes);
    if (appendUtf8(output, runs)) {
        fillSize(bytes, start);
        return bytes;
    }
    bytes = startWith(Utf16Text, units * qint64(sizeof(char16_t)));
    start = bytes.size();
    forEachBlock(runs, [&bytes](QStringView block) {
        bytes.append(reinterpret_cast<const char*>(block.utf16()),
            block.size() * qsizetype(sizeof(char16_t)));
        return true;
    });
    fillSize(bytes, start);
    return bytes;
}

QByteArray journalBytes(const RecoveryRecord& record)
{
    const RecoveryJournal& journal = *record.journal;
    // A journal of fixed blocks (a test of the earlier version's copies) is written as that
    // version wrote it.
    QByteArray head = (journal.cutBits > 0 ? JournalMagic : FixedBlocksJournalMagic)
        + documentLines(record) + "source " + nameLine(journal.source) + "\nsource-identity "
        + identityLine(journal.sourceIdentity) + "\nsource-reading "
        + encodingName(journal.sourceEncoding) + ' ' + breaksName(journal.sourceBreaks) + '\n';
    if (journal.cutBits > 0)
        head += "cut " + QByteArray::number(journal.cutBits) + '\n';
    head += "blocks " + QByteArray::number(qsizetype(journal.blocks.size())) + '\n';
    for (const SourceBlock& block : journal.blocks)
        head += "b " + QByteArray::number(block.end) + ' '
            + (block.hashed ? QByteArray::number(block.hash, 16) : QByteArray("-")) + '\n';
    if (journal.restFrom >= 0)
        head += "rest " + QByteArray::number(journal.restFrom) + '\n';
    head += "pieces " + QByteArray::number(qsizetype(journal.pieces.size())) + '\n';
    for (const JournalPiece& piece : journal.pieces) {
        head += (piece.inFile ? "f " : "a ") + QByteArray::number(piece.start) + ' '
            + QByteArray::number(piece.length);
        if (piece.inFile)
            head += ' ' + QByteArray::number(piece.firstByte) + ' '
                + QByteArray::number(piece.firstSkip) + ' ' + QByteArray::number(piece.endByte)
                + ' ' + QByteArray::number(piece.endSkip);
        head += '\n';
    }
    return withText(head, "added",
        { PieceText::SharedRun { journal.added, nullptr, 0, journal.added.size() } });
}

// The text or added text after the header, in its form; incomplete unless it is whole.
QString textFrom(
    QByteArrayView body, const QByteArray& form, qsizetype size, RecoveryRecord& record)
{
    if (size != body.size())
        record.completeness = CopyCompleteness::Incomplete;
    if (form == Utf16Text) {
        const qsizetype units = body.size() / 2;
        QString text(units, Qt::Uninitialized);
        std::memcpy(text.data(), body.data(), static_cast<std::size_t>(units * 2));
        if (body.size() % 2 != 0)
            record.completeness = CopyCompleteness::Incomplete;
        return text;
    }
    if (form != Utf8Text)
        record.completeness = CopyCompleteness::Incomplete;
    return fromCutUtf8(body);
}

// "<start> <length>", and for a piece of the file in a journal of this version the bytes after.
std::optional<JournalPiece> pieceFrom(bool inFile, bool withBytes, const QByteArray& value)
{
    const QList<QByteArray> parts = value.split(' ');
    const qsizetype fields = inFile && withBytes ? 6 : 2;
    if (parts.size() != fields)
        return std::nullopt;
    qint64 numbers[6] = {};
    for (qsizetype at = 0; at < fields; ++at) {
        bool ok = false;
        numbers[at] = parts[at].toLongLong(&ok);
        if (!ok || numbers[at] < 0)
            return std::nullopt;
    }
    return JournalPiece { inFile, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4],
        numbers[5] };
}

std::optional<SourceBlock> blockFrom(const QByteArray& value)
{
    const QList<QByteArray> parts = value.split(' ');
    bool ok[2] = {};
    const bool hashed = parts.value(1) != "-";
    const SourceBlock block { parts.value(0).toLongLong(&ok[0]),
        hashed ? parts.value(1).toULongLong(&ok[1], 16) : 0, hashed };
    ok[1] = ok[1] || !hashed;
    if (parts.size() != 2 || !ok[0] || !ok[1] || block.end < 0)
        return std::nullopt;
    return block;
}

} // namespace

QByteArray toRecoveryBytes(
    const RecoveryRecord& fields, const std::vector<PieceText::SharedRun>& runs)
{
    return withText(Magic + documentLines(fields), "text", runs);
}

StreamedContent toRecoveryContent(
    const RecoveryRecord& fields, const std::vector<PieceText::SharedRun>& runs)
{
    StreamedContent content;
    content.readsFileOnDemand
        = std::any_of(runs.begin(), runs.end(), [](const PieceText::SharedRun& run) {
              return run.original && run.original->readsOnDemand();
          });
    content.produce = [head = Magic + documentLines(fields), runs](ContentSink& sink) {
        // The size goes in the header, before the text: counted first, which reads the text but
        // keeps none of it.
        CountOutput counted;
        const bool utf8 = appendUtf8(counted, runs);
        qint64 units = 0;
        for (const PieceText::SharedRun& run : runs)
            units += run.length;
        const qint64 size = utf8 ? counted.count : units * qint64(sizeof(char16_t));
        SinkOutput out(sink);
        out.append(head + "text " + (utf8 ? Utf8Text : Utf16Text) + ' '
            + QByteArray::number(size).rightJustified(SizeDigits, '0') + '\n' + End);
        if (utf8) {
            appendUtf8(out, runs);
        } else {
            forEachBlock(runs, [&out](QStringView block) {
                out.append(QByteArrayView(reinterpret_cast<const char*>(block.utf16()),
                    block.size() * qsizetype(sizeof(char16_t))));
                return true;
            });
        }
        return out.finish();
    };
    return content;
}

QByteArray toRecoveryBytes(const RecoveryRecord& record)
{
    if (record.journal)
        return journalBytes(record);
    return toRecoveryBytes(
        record, { PieceText::SharedRun { record.text, nullptr, 0, record.text.size() } });
}

std::optional<RecoveryRecord> fromRecoveryBytes(const QByteArray& bytes)
{
    const bool isJournal = bytes.startsWith(JournalMagicStart);
    if (!bytes.startsWith(MagicStart) && !isJournal)
        return std::nullopt;
    RecoveryRecord record;
    const qsizetype firstLineEnd = bytes.indexOf('\n');
    const qsizetype headerEnd = bytes.indexOf('\n' + End);
    if (firstLineEnd < 0 || headerEnd < 0) {
        // Cut inside the header: nothing of the text was written yet, nor the file it was made to.
        record.completeness = CopyCompleteness::Incomplete;
        return record;
    }
    // A journal of the first version says nothing of the bytes under its pieces.
    const bool withBytes = isJournal && !bytes.startsWith(JournalMagicStart + "1\n");
    // Blocks cut by content, whose journal names the rule.
    const bool cutByContent = withBytes && !bytes.startsWith(FixedBlocksJournalMagic);
    if (isJournal)
        record.journal.emplace();
    const qsizetype textStart = headerEnd + 1 + End.size();
    const QList<QByteArray> lines
        = bytes.mid(firstLineEnd + 1, headerEnd - firstLineEnd - 1).split('\n');
    QByteArray textForm;
    qsizetype size = -1;
    qsizetype pieces = -1;
    qsizetype blocks = withBytes ? -1 : 0;
    bool understood = true;
    bool hasSource = false;
    for (const QByteArray& line : lines) {
        const qsizetype space = line.indexOf(' ');
        const QByteArray key = line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (key == "file") {
            record.fileName = nameFrom(value);
        } else if (key == "encoding") {
            const auto named
                = [&value](TextEncoding candidate) { return value == encodingName(candidate); };
            if (named(TextEncoding::Windows1252))
                record.encoding = TextEncoding::Windows1252;
            else if (named(TextEncoding::Utf16Le))
                record.encoding = TextEncoding::Utf16Le;
            else if (named(TextEncoding::Utf16Be))
                record.encoding = TextEncoding::Utf16Be;
            else if (const std::optional<TextEncoding> other
                     = encodingOfLabel(QString::fromUtf8(value));
                     other && *other != TextEncoding::Utf8 && value == encodingName(*other))
                record.encoding = *other;
            else
                understood = understood && named(TextEncoding::Utf8);
        } else if (key == "breaks") {
            record.breaks = value == "lf" ? LineBreaks::Lf
                : value == "cr"           ? LineBreaks::Cr
                                          : LineBreaks::CrLf;
        } else if (key == "identity") {
            record.identity = identityFrom(value);
        } else if (key == (isJournal ? "added" : "text")) {
            const QList<QByteArray> parts = value.split(' ');
            textForm = parts.value(0);
            bool sized = false;
            size = parts.value(1).toLongLong(&sized);
            if (parts.size() != 2 || !sized)
                size = -1;
        } else if (isJournal && key == "source") {
            record.journal->source = nameFrom(value);
        } else if (isJournal && key == "source-identity") {
            const std::optional<FileIdentity> identity = identityFrom(value);
            hasSource = identity.has_value();
            record.journal->sourceIdentity = identity.value_or(FileIdentity {});
        } else if (withBytes && key == "source-reading") {
            const QList<QByteArray> parts = value.split(' ');
            const std::optional<TextEncoding> encoding = encodingNamed(parts.value(0));
            const std::optional<LineBreaks> breaks = breaksNamed(parts.value(1));
            understood = understood && parts.size() == 2 && encoding && breaks;
            record.journal->sourceEncoding = encoding.value_or(TextEncoding::Utf8);
            record.journal->sourceBreaks = breaks.value_or(LineBreaks::CrLf);
        } else if (withBytes && key == "blocks") {
            bool counted = false;
            blocks = value.toLongLong(&counted);
            if (!counted)
                blocks = -1;
        } else if (cutByContent && key == "cut") {
            bool read = false;
            record.journal->cutBits = value.toInt(&read);
            if (!read || record.journal->cutBits < MinCutBits
                || record.journal->cutBits > MaxCutBits) {
                record.journal->cutBits = 0;
                understood = false;
            }
        } else if (withBytes && key == "rest") {
            bool read = false;
            record.journal->restFrom = value.toLongLong(&read);
            if (!read || record.journal->restFrom < 0) {
                record.journal->restFrom = -1;
                understood = false;
            }
        } else if (withBytes && key == "b") {
            const std::optional<SourceBlock> block = blockFrom(value);
            if (block)
                record.journal->blocks.push_back(*block);
            else
                understood = false;
        } else if (isJournal && key == "pieces") {
            bool counted = false;
            pieces = value.toLongLong(&counted);
            if (!counted)
                pieces = -1;
        } else if (isJournal && (key == "f" || key == "a")) {
            const std::optional<JournalPiece> piece = pieceFrom(key == "f", withBytes, value);
            if (piece)
                record.journal->pieces.push_back(*piece);
            else
                understood = false;
        }
    }
    if (isJournal
        && (!hasSource || (cutByContent && record.journal->cutBits == 0)
            || pieces != qsizetype(record.journal->pieces.size())
            || blocks != qsizetype(record.journal->blocks.size())))
        understood = false;
    if (!understood)
        record.completeness = CopyCompleteness::Incomplete;
    QString text = textFrom(QByteArrayView(bytes).sliced(textStart), textForm, size, record);
    if (isJournal)
        record.journal->added = std::move(text);
    else
        record.text = std::move(text);
    return record;
}

} // namespace quillet
