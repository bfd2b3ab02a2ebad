#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace quillet {

// Bytes that are not UTF-8 carried through a text and back, each as its stand-in: one lone low
// surrogate, U+DC80 to U+DCFF for the bytes 0x80 to 0xFF, one unit a byte (documentcodec.h). A
// file's text and a file's name (filenames.h) both go through this one pair, so the two never
// disagree on what a byte becomes.

// The text of UTF-8 bytes, each byte that starts no valid sequence as its stand-in (a byte-order
// mark kept as U+FEFF).
QString decodeUtf8KeepingBytes(QByteArrayView bytes);
// The way back: the UTF-8 of `text` with each stand-in as its byte. A stand-in right after a high
// surrogate is half of a pair, not a byte; any other lone surrogate goes as the toolkit writes it.
QByteArray encodeUtf8KeepingBytes(QStringView text);

// How many of the bytes at `data` are strict UTF-8 (RFC 3629) before the first that is not.
qsizetype validUtf8Prefix(const unsigned char* data, qsizetype size);

} // namespace quillet
