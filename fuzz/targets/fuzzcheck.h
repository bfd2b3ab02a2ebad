#pragma once

// What every fuzz target shares: a check that stops the run at the first broken promise, and a
// cursor over the input bytes for targets that read a list of operations from them.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Not assert(): it must hold in release builds too, and say which promise broke.
#define FUZZ_REQUIRE(condition)                                                                    \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace quillet {

class FuzzInput
{
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    { }

    bool atEnd() const { return m_at >= m_size; }
    // The next byte, or 0 past the end.
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

} // namespace quillet
