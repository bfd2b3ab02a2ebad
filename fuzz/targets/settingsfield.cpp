// The settings field reader on any file content, as UTF-8 and as 8-bit text.
#include "fuzzcheck.h"

#include "settings/settingsfield.h"

#include <QString>

#include <cmath>

using namespace quillet;

namespace {

void check(QStringView content)
{
    // readFirstField gives no field only on empty content. Any other content must give one, and a
    // field read as Empty holds nothing but blanks.
    const std::optional<SettingsField> field = readFirstField(content);
    if (content.isEmpty()) {
        FUZZ_REQUIRE(!field);
        return;
    }
    FUZZ_REQUIRE(field.has_value());
    if (field->kind == SettingsField::Kind::Empty)
        FUZZ_REQUIRE(field->text.trimmed().isEmpty());
    QString failure;
    // An Empty field is never one and reports no failure. A Number is one exactly when its value
    // is 1, and never fails. A Text may fail, but only when it is not one.
    const bool one = fieldIsOne(*field, &failure);
    switch (field->kind) {
    case SettingsField::Kind::Empty:
        FUZZ_REQUIRE(!one && failure.isEmpty());
        break;
    case SettingsField::Kind::Number:
        FUZZ_REQUIRE(!std::isnan(field->number));
        FUZZ_REQUIRE(one == (field->number == 1));
        FUZZ_REQUIRE(failure.isEmpty());
        break;
    case SettingsField::Kind::Text:
        FUZZ_REQUIRE(!one || failure.isEmpty());
        break;
    }
    // Whatever the field holds, the font size comes back as 20 or within 8 to 999.
    const int size = fontSizeFromField(*field);
    FUZZ_REQUIRE(size == 20 || (size >= 8 && size <= 999));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const char*>(data);
    const auto length = static_cast<qsizetype>(size);
    // The same bytes go in twice: as UTF-8, where invalid bytes become replacement characters, and
    // as Latin-1, where every byte is one character.
    check(QString::fromUtf8(bytes, length));
    check(QString::fromLatin1(bytes, length));
    return 0;
}
