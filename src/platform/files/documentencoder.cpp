#include "platform/files/documentencoder.h"

#include "platform/files/safefilewriter.h"

namespace quillet {

namespace {

// A unit that may be the first half of what the next unit completes.
bool mayContinue(char16_t unit)
{
    return unit == u'\r' || QChar::isHighSurrogate(unit);
}

} // namespace

DocumentEncoder::DocumentEncoder(TextEncoding encoding, LineBreaks breaks, ContentSink* sink)
    : m_encoding(encoding)
    , m_breaks(breaks)
    , m_sink(sink)
{ }

bool DocumentEncoder::addText(QStringView text)
{
    if (!begin())
        return false;
    if (text.isEmpty())
        return true;
    if (m_waiting != 0) {
        const char16_t next = text.front().unicode();
        const bool completes = m_waiting == u'\r' ? next == u'\n' : QChar::isLowSurrogate(next);
        const char16_t seam[2] = { m_waiting, next };
        m_waiting = 0;
        if (!encode(QStringView(seam, completes ? 2 : 1)))
            return false;
        if (completes)
            text = text.sliced(1);
    }
    if (!text.isEmpty() && mayContinue(text.back().unicode())) {
        m_waiting = text.back().unicode();
        text.chop(1);
    }
    return encode(text);
}

bool DocumentEncoder::addFileBytes(QByteArrayView bytes)
{
    if (!begin() || !release())
        return false;
    if (m_size >= 0)
        m_size += bytes.size();
    return put(bytes);
}

void DocumentEncoder::addFitting(qint64 bytes)
{
    Q_ASSERT(!m_sink);
    if (!begin() || !release())
        return;
    m_size = m_size < 0 || bytes < 0 ? -1 : m_size + bytes;
}

bool DocumentEncoder::finish()
{
    return begin() && release();
}

bool DocumentEncoder::begin()
{
    if (m_stopped)
        return false;
    if (m_begun)
        return true;
    m_begun = true;
    // A byte-order mark belongs to the encoding: written once, before the first character.
    const std::optional<QByteArray> mark = encodeDocument(QStringView(), m_encoding);
    m_markBytes = mark ? mark->size() : 0;
    if (m_markBytes == 0)
        return true;
    m_size += m_markBytes;
    return put(*mark);
}

bool DocumentEncoder::release()
{
    if (m_waiting == 0)
        return true;
    const char16_t alone = m_waiting;
    m_waiting = 0;
    return encode(QStringView(&alone, 1));
}

bool DocumentEncoder::encode(QStringView text)
{
    if (text.isEmpty())
        return true;
    const QString withBreaks = withFileBreaks(text.toString(), m_breaks);
    // Stand-ins in the text are bytes of the file it was read from (text typed or pasted never
    // holds one): they go back as those bytes.
    std::optional<QByteArray> bytes
        = encodeDocument(withBreaks, m_encoding, &m_problem, ByteStandIns::AsBytes);
    if (!bytes) {
        m_stopped = true;
        return false;
    }
    // The mark went first, at the start of the file.
    const QByteArrayView characters = QByteArrayView(*bytes).sliced(m_markBytes);
    if (m_size >= 0)
        m_size += characters.size();
    return put(characters);
}

bool DocumentEncoder::put(QByteArrayView bytes)
{
    if (!m_sink || bytes.isEmpty())
        return true;
    if (!m_sink->write(bytes))
        m_stopped = true;
    return !m_stopped;
}

} // namespace quillet
