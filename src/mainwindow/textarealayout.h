#pragma once

namespace quillet {

// The text area's size after the window's outer size changed, all in twips.
struct TextAreaSize
{
    int width;
    int height;
};

inline TextAreaSize textAreaAfterResize(
    int outerWidth, int outerHeight, int heightReserve, int currentHeight)
{
    constexpr int widthReserve = 270;
    // At 900 or less (minimized, say) the height is left alone; it never goes below zero.
    const int height = outerHeight > 900 ? outerHeight - heightReserve : currentHeight;
    return { outerWidth > widthReserve ? outerWidth - widthReserve : 0, height > 0 ? height : 0 };
}

} // namespace quillet
