#pragma once

namespace quillet {

// The text area's size after the window's outer size changed, all in twips.
struct TextAreaSize
{
    int width;
    int height;
};

// What the window adds around its client area: frame and caption, and the menu bar's height, in
// twips.
struct WindowChrome
{
    int width;
    int height;
};

// The frame, caption and menu bar the reserves of 270 and 880 twips were worked out for; the text
// area starts 10 twips from the left.
constexpr WindowChrome DesignChrome { 260, 880 };
constexpr int DesignHeightReserve = 880;
constexpr int TextLeftTwips = 10;

// The text area reaches the client area's right edge, and its bottom edge meets the status bar (or
// the client area's bottom while the bar is hidden): the reserves follow the real chrome, and of
// `heightReserve` only the part above the design reserve, the status bar's, is taken as it is.
inline TextAreaSize textAreaAfterResize(int outerWidth, int outerHeight, int heightReserve,
    int currentHeight, WindowChrome chrome = DesignChrome)
{
    const int widthReserve = chrome.width + TextLeftTwips;
    const int reserve = heightReserve - DesignHeightReserve + chrome.height;
    // At 900 or less (minimized, say) the height is left alone; it never goes below zero.
    const int height = outerHeight > 900 ? outerHeight - reserve : currentHeight;
    return { outerWidth > widthReserve ? outerWidth - widthReserve : 0, height > 0 ? height : 0 };
}

} // namespace quillet
