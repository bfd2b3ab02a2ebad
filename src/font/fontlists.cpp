/*
 * Holds the font dialog's fixed face, style and size lists as function-local statics. Each is
 * built once on first call and returned by reference, so every caller shares one copy.
 * fontSizeIndex maps a size back to its position in the size list.
 */
#include "fontlists.h"

#include <algorithm>

namespace quillet {

const QStringList& fontFaces()
{
    // "Franklin Gothic " keeps its trailing blank: the name is compared exactly.
    static const QStringList faces { QStringLiteral("Algerian"), QStringLiteral("Arial"),
        QStringLiteral("Comic Sans MS"), QStringLiteral("Courier New"),
        QStringLiteral("DevLys 010"), QStringLiteral("Estrangelo Edessa"),
        QStringLiteral("Franklin Gothic "), QStringLiteral("Gautami"), QStringLiteral("Georgia"),
        QStringLiteral("Impact"), QStringLiteral("Kruti Dev 010"), QStringLiteral("Latha"),
        QStringLiteral("Lucida Console"), QStringLiteral("Lucida Sans Unicode"),
        QStringLiteral("Mangal"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("MV Boli"),
        QStringLiteral("Palatino Linotype"), QStringLiteral("Raavi"), QStringLiteral("Shruti"),
        QStringLiteral("Sylfaen"), QStringLiteral("Symbol"), QStringLiteral("Tahoma"),
        QStringLiteral("Times New Roman"), QStringLiteral("Trebuchet MS"), QStringLiteral("Tunga"),
        QStringLiteral("Verdana"), QStringLiteral("Webdings"), QStringLiteral("Wingdings") };
    return faces;
}

const std::array<FontStyle, 4>& fontStyles()
{
    // Each entry pairs the shown name with its bold and italic flags; Bold Italic sets both.
    static const std::array<FontStyle, 4> styles { {
        { QStringLiteral("Regular"), false, false },
        { QStringLiteral("Bold"), true, false },
        { QStringLiteral("Italic"), false, true },
        { QStringLiteral("Bold Italic"), true, true },
    } };
    return styles;
}

const std::array<int, 16>& fontSizes()
{
    // Ascending and without duplicates, so the first match std::find returns is the only one.
    static const std::array<int, 16> sizes { 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36,
        48, 72 };
    return sizes;
}

int fontSizeIndex(int size)
{
    const std::array<int, 16>& sizes = fontSizes();
    const auto found = std::find(sizes.begin(), sizes.end(), size);
    // The index is the distance from the start: size 12 gives 4, while 13 is not listed, so the
    // search ends at sizes.end() and gives -1.
    return found == sizes.end() ? -1 : static_cast<int>(found - sizes.begin());
}

} // namespace quillet
