#pragma once

#include <QString>
#include <QStringView>
#include <QtCore/qnamespace.h>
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

// Whether the size box drops a key, with a beep: a typed character that is no digit. The dialog's
// own keys, the caret keys and the access keys pass, as do Backspace and the digits. An Alt key
// that reaches the box is no access key, and types nothing; Ctrl with a letter types a control
// character, which is no digit.
bool sizeBoxRefuses(int key, Qt::KeyboardModifiers modifiers, const QString& typed);

} // namespace quillet
