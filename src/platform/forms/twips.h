#pragma once

class QWidget;

namespace quillet {

// Twips are 1/1440 inch. A DPI that is not a positive finite number counts as 96, so that a
// headless or misconfigured screen still gives sane sizes. Pixels are rounded to the nearest and
// clamped to the int range.
int twipsToPixels(double twips, double logicalDpi);
double pixelsToTwips(int pixels, double logicalDpi);

// From the widget's screen (the mean of its two logical DPIs); a null widget uses the primary
// screen.
int twipsToPixels(double twips, const QWidget* widget);
double pixelsToTwips(int pixels, const QWidget* widget);

// From the primary screen's logical DPI, or 96 where there is no screen.
int twipsToPixels(double twips);
double pixelsToTwips(int pixels);
double primaryScreenLogicalDpi();

} // namespace quillet
