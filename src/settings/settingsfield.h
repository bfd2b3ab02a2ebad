#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace quillet {

// The first field of a settings file, read as the list-input rule reads a value into a variant.
struct SettingsField
{
    enum class Kind { Empty, Number, Text } kind = Kind::Empty;
    double number = 0;
    QString text; // the field as it stood in the file, without its quotes, whatever its kind
};

// Only the first field counts; the rest of the content is ignored. Leading spaces and tabs are
// skipped. A quoted field runs to the next double quote (or the line end, when the closing quote is
// missing) and is always Text, even when it looks like a number. Any other field runs to the first
// comma or line end (CR or LF) without its trailing blanks; it is Empty when nothing is left, a
// Number when it reads strictly as one ("007" is 7), else Text.
//
// Zero-length content holds no field at all and gives nothing: reading it is reading past the end
// of the file, which start-up reports as "Input past end of file". Content that is only a line end
// holds one Empty field.
std::optional<SettingsField> readFirstField(QStringView content);

// Whether the field equals 1 when compared as a number ("1", "01", "1.0"). An Empty field does not.
// A Text field that is no number cannot be compared: *failure (when given) is set to "Type
// mismatch" and the result is false.
bool fieldIsOne(const SettingsField& field, QString* failure);

// The editor font size a field stands for: the number at the start of its text (blanks ignored, 0
// when none) rounded half to even, when that number is at least 8 and the rounded size at most 999;
// else 20. So 7.9 gives 20, 8.5 gives 8, 999.4 gives 999 and 999.5 gives 20.
int fontSizeFromField(const SettingsField& field);

} // namespace quillet
