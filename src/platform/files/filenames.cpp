#include "platform/files/filenames.h"

#include <QStringView>

#include <climits>
#include <unistd.h>

namespace quillet {

namespace {

constexpr char16_t EscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0 when it is not one: too
// short, a stray continuation byte, an overlong form, a surrogate or a value past U+10FFFF.
qsizetype validSequenceAt(QByteArrayView bytes, char32_t* value)
{
    const auto byte = [&](qsizetype index) { return static_cast<unsigned char>(bytes[index]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        *value = lead;
        return 1;
    }
    qsizetype length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (qsizetype index = 1; index < length; ++index) {
        if ((byte(index) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(index) & 0x3F);
    }
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    *value = code;
    return length;
}

bool isEscapedByte(char16_t unit)
{
    return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF;
}

} // namespace

QString fileNameFromNative(QByteArrayView native)
{
    QString name;
    name.reserve(native.size());
    qsizetype at = 0;
    while (at < native.size()) {
        char32_t value = 0;
        const qsizetype length = validSequenceAt(native.sliced(at), &value);
        if (length == 0) {
            name.append(
                QChar(static_cast<char16_t>(EscapeBase + static_cast<unsigned char>(native[at]))));
            ++at;
            continue;
        }
        const char32_t one[] = { value };
        name.append(QString::fromUcs4(one, 1));
        at += length;
    }
    return name;
}

QByteArray nativeFileName(const QString& name)
{
    QByteArray native;
    native.reserve(name.size());
    const QStringView units(name);
    qsizetype start = 0;
    // Runs of ordinary characters go through the toolkit's encoder; each escaped byte is put back.
    for (qsizetype at = 0; at <= units.size(); ++at) {
        const bool escaped = at < units.size() && isEscapedByte(units[at].unicode())
            && !(at > 0 && units[at - 1].isHighSurrogate());
        if (at < units.size() && !escaped)
            continue;
        native += units.sliced(start, at - start).toUtf8();
        if (escaped)
            native += static_cast<char>(units[at].unicode() - EscapeBase);
        start = at + 1;
    }
    return native;
}

QString currentFolderName()
{
    char folder[PATH_MAX];
    return ::getcwd(folder, sizeof folder) ? fileNameFromNative(folder) : QString();
}

QByteArray nativeFolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray nativeNameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace quillet
