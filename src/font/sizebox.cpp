/*
 * Turns the size box's text into a sample size and a reason for OK to refuse it, and decides for
 * each key whether the box drops it.
 */
#include "sizebox.h"

#include "platform/forms/conversions.h"

namespace quillet {

qint16 sampleSizeFrom(QStringView text)
{
    // An empty optional gives 0, whether the text is no number or too large for a size.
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

bool sizeBoxRefuses(int key, Qt::KeyboardModifiers modifiers, const QString& typed)
{
    if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter
        || key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab
        || key == Qt::Key_Delete)
        return false;
    if (modifiers & Qt::MetaModifier)
        return false;
    if (modifiers & Qt::AltModifier && !(modifiers & Qt::ControlModifier))
        return !typed.isEmpty();
    if (modifiers & Qt::ControlModifier)
        return key >= Qt::Key_A && key <= Qt::Key_Z;
    if (typed.isEmpty() || !typed.front().isPrint())
        return false;
    // Only a single printable character that is a digit passes: "5" passes, while "a" or a longer
    // string is dropped.
    return !(typed.size() == 1 && typed.front() >= u'0' && typed.front() <= u'9');
}

} // namespace quillet
