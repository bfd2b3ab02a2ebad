#pragma once

namespace quillet {

// Where the auto-sized sample stands in its frame, in twips relative to the frame.
struct SamplePlacement
{
    double left;
    double top;
};

// Centred in the 5750 by 1700 frame; a tall sample of a listed size (72 or less) moves up under
// the frame's caption instead, and one wider than the frame starts at its left edge.
SamplePlacement placeSample(double widthTwips, double heightTwips, double sizeBoxValue);

} // namespace quillet
