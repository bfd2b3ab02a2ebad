#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace quillet {

// A 64-bit hash of a chunk of a file's bytes, to tell whether the chunk read now is the chunk that
// was indexed. Not for anything an adversary chooses: it only has to notice another program's
// writes, at a small part of the cost of indexing.
std::uint64_t chunkHash(QByteArrayView bytes);

} // namespace quillet
