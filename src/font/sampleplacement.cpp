/*
 * Computes where the auto-sized sample stands in its frame from its measured size and the size
 * box's value.
 */
#include "sampleplacement.h"

namespace quillet {

namespace {
constexpr double FrameWidth = 5750;
constexpr double FrameHeight = 1700;
constexpr double TallSample = 1400;
constexpr double LargestListedSize = 72;
constexpr double TopUnderCaption = 200;
constexpr double LeftEdge = 10;
} // namespace

SamplePlacement placeSample(double widthTwips, double heightTwips, double sizeBoxValue)
{
    // Centred first: a 2000 by 600 sample gets left 1875 and top 550.
    SamplePlacement placement { FrameWidth / 2 - widthTwips / 2,
        FrameHeight / 2 - heightTwips / 2 };
    if (sizeBoxValue <= LargestListedSize && heightTwips > TallSample)
        placement.top = TopUnderCaption;
    if (widthTwips > FrameWidth)
        placement.left = LeftEdge;
    return placement;
}

} // namespace quillet
