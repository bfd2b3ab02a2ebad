#pragma once

#include "platform/files/documentcodec.h"
#include "platform/files/linebreaks.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace quillet {

class ContentSink;

// Turns a document's text, handed over a block at a time, into a file's bytes: each CR LF as the
// file's line break and every character in the file's encoding, as withFileBreaks() and
// encodeDocument() do for the whole text at once. A CR at the end of a block may begin a line
// break and a high surrogate a pair, so either waits for the next block before it is written.
//
// Without a sink it only checks that the text fits the encoding and counts the bytes it takes.
class DocumentEncoder
{
public:
    DocumentEncoder(TextEncoding encoding, LineBreaks breaks, ContentSink* sink = nullptr);

    // Characters of the document, each line break as CR LF.
    bool addText(QStringView text);
    // Bytes already in the file's encoding and line breaks, of whole characters: an unchanged
    // part of the file itself. Whatever waits from the text before is written first.
    bool addFileBytes(QByteArrayView bytes);
    // A part of the text known to fit the encoding, neither looked at nor written: only for a
    // check, where it ends what waits as file bytes do. `bytes` is its length in the file when
    // known, -1 otherwise.
    void addFitting(qint64 bytes);
    // Writes what still waits; false when the text does not fit or the sink stopped.
    bool finish();

    // The first character that cannot be stored, as encodeDocument() describes it; empty when
    // every one so far could.
    const QString& problem() const { return m_problem; }
    // The bytes of the file so far, -1 when a part of unknown length was added.
    qint64 size() const { return m_size; }

private:
    bool begin();
    bool encode(QStringView text);
    bool put(QByteArrayView bytes);
    bool release();

    TextEncoding m_encoding;
    LineBreaks m_breaks;
    ContentSink* m_sink;
    char16_t m_waiting = 0; // a CR or high surrogate held back from the last block, or 0
    bool m_begun = false;
    qsizetype m_markBytes = 0; // of a byte-order mark that every encoded block starts with
    bool m_stopped = false;
    qint64 m_size = 0;
    QString m_problem;
};

} // namespace quillet
