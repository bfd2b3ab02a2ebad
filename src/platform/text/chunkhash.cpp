/*
 * Hashes a byte range into 64 bits: whole 32-byte blocks are mixed into four separate lanes, the
 * lanes are folded together with the length, the remaining 8-byte words and then single bytes are
 * mixed in one by one, and a closing shift-and-multiply pass spreads every input bit over the
 * result.
 */
#include "platform/text/chunkhash.h"

#include <cstring>

namespace quillet {

namespace {

constexpr std::uint64_t Prime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t Prime3 = 0x165667B19E3779F9ull;

std::uint64_t rotateLeft(std::uint64_t value, int bits)
{
    // Every caller passes a count from 1 to 31, never 0, where the right shift by 64 would be
    // undefined.
    return value << bits | value >> (64 - bits);
}

std::uint64_t round(std::uint64_t accumulator, std::uint64_t word)
{
    return rotateLeft(accumulator + word * Prime2, 31) * Prime1;
}

std::uint64_t wordAt(const char* at)
{
    std::uint64_t word;
    // memcpy reads an unaligned word without breaking aliasing rules; its value follows the
    // machine's byte order.
    std::memcpy(&word, at, sizeof word);
    return word;
}

} // namespace

std::uint64_t chunkHash(QByteArrayView bytes)
{
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    // Four lanes, so that the multiplications of one block do not wait for each other.
    std::uint64_t lanes[4] = { Prime1 + Prime2, Prime2, 0, Prime3 };
    for (; end - at >= 32; at += 32) {
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = round(lanes[lane], wordAt(at + 8 * lane));
    }
    std::uint64_t hash = rotateLeft(lanes[0], 1) + rotateLeft(lanes[1], 7)
        + rotateLeft(lanes[2], 12) + rotateLeft(lanes[3], 18) + std::uint64_t(bytes.size());
    for (; end - at >= 8; at += 8)
        hash = rotateLeft(hash ^ round(0, wordAt(at)), 27) * Prime1 + Prime3;
    for (; at < end; ++at)
        hash = rotateLeft(hash ^ (static_cast<unsigned char>(*at) * Prime3), 11) * Prime1;
    hash ^= hash >> 33;
    hash *= Prime2;
    hash ^= hash >> 29;
    hash *= Prime3;
    return hash ^ (hash >> 32);
}

} // namespace quillet
