#include "recoveryrecord.h"

#include <QList>

#include <cstring>

namespace quillet {

namespace {

const QByteArray Magic = QByteArrayLiteral("Orv Quillet recovery copy 1\n");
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
        + "\nencoding " + encodingName(record.encoding) + "\ntext " + (utf8 ? Utf8Text : Utf16Text)
        + ' ' + QByteArray::number(text->size()) + '\n' + End;
    text->prepend(header);
    return std::move(*text);
}

std::optional<RecoveryRecord> fromRecoveryBytes(const QByteArray& bytes)
{
    if (!bytes.startsWith(Magic))
        return std::nullopt;
    const qsizetype headerEnd = bytes.indexOf('\n' + End);
    if (headerEnd < 0)
        return std::nullopt;
    const qsizetype textStart = headerEnd + 1 + End.size();
    const QList<QByteArray> lines = bytes.mid(Magic.size(), headerEnd - Magic.size()).split('\n');
    if (lines.size() != 3 || !lines[0].startsWith("file ") || !lines[1].startsWith("encoding ")
        || !lines[2].startsWith("text "))
        return std::nullopt;

    RecoveryRecord record;
    record.fileName = QString::fromUtf8(QByteArray::fromPercentEncoding(lines[0].mid(5)));
    const QByteArray encoding = lines[1].mid(9);
    const auto named
        = [&encoding](TextEncoding candidate) { return encoding == encodingName(candidate); };
    if (named(TextEncoding::Windows1252))
        record.encoding = TextEncoding::Windows1252;
    else if (named(TextEncoding::Utf16Le))
        record.encoding = TextEncoding::Utf16Le;
    else if (named(TextEncoding::Utf16Be))
        record.encoding = TextEncoding::Utf16Be;
    else if (!named(TextEncoding::Utf8))
        return std::nullopt;
    const QList<QByteArray> text = lines[2].mid(5).split(' ');
    bool sized = false;
    const qsizetype size = text.value(1).toLongLong(&sized);
    if (text.size() != 2 || !sized || size != bytes.size() - textStart)
        return std::nullopt;
    const QByteArrayView body = QByteArrayView(bytes).sliced(textStart);
    if (text[0] == Utf8Text) {
        record.text = QString::fromUtf8(body);
    } else if (text[0] == Utf16Text && size % 2 == 0) {
        record.text = QString(size / 2, Qt::Uninitialized);
        std::memcpy(record.text.data(), body.data(), static_cast<std::size_t>(size));
    } else {
        return std::nullopt;
    }
    return record;
}

} // namespace quillet
