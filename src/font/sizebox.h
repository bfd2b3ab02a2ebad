#pragma once

#include <QStringView>
#include <QtGlobal>

namespace quillet {

// The size box's text as the sample takes it: read leniently, rounded half to even. A value too
// large for a size (only pasted text such as "9e9" can hold one) gives 0, which changes nothing.
qint16 sampleSizeFrom(QStringView text);

// Why OK refuses the size box's text, if it does.
enum class SizeRefusal { None, Empty, Zero };

// An empty box, and text that is no number at all (it can only be pasted), are refused as empty;
// a number equal to 0 is refused as zero.
SizeRefusal sizeRefusal(QStringView text);

} // namespace quillet
