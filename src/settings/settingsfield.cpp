#include "settingsfield.h"

#include "platform/forms/conversions.h"

namespace quillet {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

constexpr int defaultFontSize = 20;
constexpr double smallestFontSize = 8;
constexpr double largestFontSize = 999;

} // namespace

std::optional<SettingsField> readFirstField(QStringView content)
{
    if (content.isEmpty())
        return std::nullopt;

    qsizetype start = 0;
    while (start < content.size() && isBlank(content[start]))
        ++start;

    SettingsField field;
    if (start < content.size() && content[start] == u'"') {
        ++start;
        qsizetype end = start;
        while (end < content.size() && content[end] != u'"' && !isLineEnd(content[end]))
            ++end;
        field.kind = SettingsField::Kind::Text;
        field.text = content.sliced(start, end - start).toString();
        return field;
    }

    qsizetype end = start;
    while (end < content.size() && content[end] != u',' && !isLineEnd(content[end]))
        ++end;
    while (end > start && isBlank(content[end - 1]))
        --end;
    field.text = content.sliced(start, end - start).toString();
    if (field.text.isEmpty()) {
        field.kind = SettingsField::Kind::Empty;
    } else if (const auto number = readStrictNumber(field.text)) {
        field.kind = SettingsField::Kind::Number;
        field.number = *number;
    } else {
        field.kind = SettingsField::Kind::Text;
    }
    return field;
}

bool fieldIsOne(const SettingsField& field, QString* failure)
{
    switch (field.kind) {
    case SettingsField::Kind::Empty:
        return false;
    case SettingsField::Kind::Number:
        return field.number == 1;
    case SettingsField::Kind::Text:
        // Text compared with a number is compared as a number when it reads as one ("\"1\"").
        if (const auto number = readStrictNumber(field.text))
            return *number == 1;
        if (failure)
            *failure = QStringLiteral("Type mismatch");
        return false;
    }
    return false;
}

int fontSizeFromField(const SettingsField& field)
{
    // An Empty field becomes empty text, which reads as 0; a Number's text reads as its number.
    // The lower bound is tested before rounding (7.9 is refused although it would round to 8), the
    // upper one on the rounded size: 999.4 gives 999, while 999.5 would round to 1000 and is
    // refused.
    const double size = readLenientNumber(field.text);
    if (!(size >= smallestFontSize))
        return defaultFontSize;
    const double rounded = roundHalfEven(size);
    if (rounded > largestFontSize)
        return defaultFontSize;
    return static_cast<int>(rounded);
}

} // namespace quillet
