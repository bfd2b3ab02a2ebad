#include "recoveryrecord.h"

#include <QList>

#include <cstring>

namespace quillet {

namespace {

// Every version of the copy starts with this; the version follows it on the same line.
const QByteArray MagicStart = QByteArrayLiteral("Orv Quillet recovery copy ");
const QByteArray Magic = MagicStart + "2\n";
const QByteArray Utf8Text = QByteArrayLiteral("utf-8");
const QByteArray Utf16Text = QByteArrayLiteral("utf-16le");
// The header's last line, so a copy cut short is never mistaken for a whole one.
const QByteArray End = QByteArrayLiteral("end\n");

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
        break;
    }
    return QByteArrayLiteral("utf-8");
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

} // namespace

QByteArray toRecoveryBytes(const RecoveryRecord& record)
{
    std::optional<QByteArray> text = encodeDocument(record.text, TextEncoding::Utf8);
    const bool utf8 = text.has_value();
    if (!utf8)
        text = QByteArray(reinterpret_cast<const char*>(record.text.utf16()),
            record.text.size() * qsizetype(sizeof(char16_t)));
    // Percent-encoded, so that any name fits on its line.
    const QByteArray header = Magic + "file " + record.fileName.toUtf8().toPercentEncoding("/")
        + "\nencoding " + encodingName(record.encoding) + "\nbreaks " + breaksName(record.breaks)
        + "\nidentity " + identityLine(record.identity) + "\ntext " + (utf8 ? Utf8Text : Utf16Text)
        + ' ' + QByteArray::number(text->size()) + '\n' + End;
    text->prepend(header);
    return std::move(*text);
}

std::optional<RecoveryRecord> fromRecoveryBytes(const QByteArray& bytes)
{
    if (!bytes.startsWith(MagicStart))
        return std::nullopt;
    RecoveryRecord record;
    const qsizetype firstLineEnd = bytes.indexOf('\n');
    const qsizetype headerEnd = bytes.indexOf('\n' + End);
    if (firstLineEnd < 0 || headerEnd < 0) {
        // Cut inside the header: nothing of the text was written yet.
        record.completeness = CopyCompleteness::Incomplete;
        return record;
    }
    const qsizetype textStart = headerEnd + 1 + End.size();
    const QList<QByteArray> lines
        = bytes.mid(firstLineEnd + 1, headerEnd - firstLineEnd - 1).split('\n');
    QByteArray textForm;
    qsizetype size = -1;
    bool understood = true;
    for (const QByteArray& line : lines) {
        const qsizetype space = line.indexOf(' ');
        const QByteArray key = line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (key == "file") {
            record.fileName = QString::fromUtf8(QByteArray::fromPercentEncoding(value));
        } else if (key == "encoding") {
            const auto named
                = [&value](TextEncoding candidate) { return value == encodingName(candidate); };
            if (named(TextEncoding::Windows1252))
                record.encoding = TextEncoding::Windows1252;
            else if (named(TextEncoding::Utf16Le))
                record.encoding = TextEncoding::Utf16Le;
            else if (named(TextEncoding::Utf16Be))
                record.encoding = TextEncoding::Utf16Be;
            else
                understood = understood && named(TextEncoding::Utf8);
        } else if (key == "breaks") {
            record.breaks = value == "lf" ? LineBreaks::Lf
                : value == "cr"           ? LineBreaks::Cr
                                          : LineBreaks::CrLf;
        } else if (key == "identity") {
            record.identity = identityFrom(value);
        } else if (key == "text") {
            const QList<QByteArray> parts = value.split(' ');
            textForm = parts.value(0);
            bool sized = false;
            size = parts.value(1).toLongLong(&sized);
            if (parts.size() != 2 || !sized)
                size = -1;
        }
    }
    const QByteArrayView body = QByteArrayView(bytes).sliced(textStart);
    if (!understood || size != body.size())
        record.completeness = CopyCompleteness::Incomplete;
    if (textForm == Utf16Text) {
        const qsizetype units = body.size() / 2;
        record.text = QString(units, Qt::Uninitialized);
        std::memcpy(record.text.data(), body.data(), static_cast<std::size_t>(units * 2));
        if (body.size() % 2 != 0)
            record.completeness = CopyCompleteness::Incomplete;
    } else {
        record.text = fromCutUtf8(body);
        if (textForm != Utf8Text)
            record.completeness = CopyCompleteness::Incomplete;
    }
    return record;
}

} // namespace quillet
