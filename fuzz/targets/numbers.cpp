// The lenient and strict number readers and the rounding conversions on any text.
#include "fuzzcheck.h"

#include "platform/forms/conversions.h"

#include <QString>

#include <cmath>

using namespace quillet;

namespace {

void checkConversions(double value)
{
    const double rounded = roundHalfEven(value);
    if (std::isfinite(value)) {
        FUZZ_REQUIRE(std::isfinite(rounded));
        FUZZ_REQUIRE(std::fabs(rounded - value) <= 0.5);
        FUZZ_REQUIRE(rounded == std::floor(rounded));
    }
    if (const std::optional<qint16> small = toInt16(value))
        FUZZ_REQUIRE(*small == rounded);
    else
        FUZZ_REQUIRE(!(rounded >= -32768 && rounded <= 32767));
    if (const std::optional<qint32> large = toInt32(value))
        FUZZ_REQUIRE(*large == rounded);
    else
        FUZZ_REQUIRE(!(rounded >= -2147483648.0 && rounded <= 2147483647.0));
}

void check(QStringView text)
{
    const double lenient = readLenientNumber(text);
    FUZZ_REQUIRE(!std::isnan(lenient));
    checkConversions(lenient);
    if (const std::optional<double> strict = readStrictNumber(text)) {
        FUZZ_REQUIRE(!std::isnan(*strict));
        // A text that is wholly a number reads the same leniently, unless a CR stands around
        // it: the strict reader trims it, the lenient one stops at it.
        if (!text.contains(u'\r'))
            FUZZ_REQUIRE(*strict == lenient);
        checkConversions(*strict);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    const auto length = static_cast<qsizetype>(size);
    check(QString::fromUtf8(bytes, length));
    check(QString::fromLatin1(bytes, length));
    return 0;
}
