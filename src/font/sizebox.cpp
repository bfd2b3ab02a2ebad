#include "sizebox.h"

#include "platform/forms/conversions.h"

namespace quillet {

qint16 sampleSizeFrom(QStringView text)
{
    return toInt16(readLenientNumber(text)).value_or(0);
}

SizeRefusal sizeRefusal(QStringView text)
{
    const std::optional<double> size = readStrictNumber(text);
    if (!size)
        return SizeRefusal::Empty;
    if (*size == 0)
        return SizeRefusal::Zero;
    return SizeRefusal::None;
}

} // namespace quillet
