/*
 * Converts twips (1/1440 inch) to and from pixels at a logical DPI that is given directly, taken
 * from a widget, or taken from the primary screen. Every overload ends in the two DPI-taking
 * forms, which replace an unusable DPI with 96.
 */
#include "platform/forms/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>

namespace quillet {

namespace {

double usableDpi(double logicalDpi)
{
    return std::isfinite(logicalDpi) && logicalDpi > 0 ? logicalDpi : 96.0;
}

double widgetDpi(const QWidget* widget)
{
    if (!widget)
        return primaryScreenLogicalDpi();
    // A screen with different horizontal and vertical DPIs, such as 96 and 120, counts as 108.
    return (widget->logicalDpiX() + widget->logicalDpiY()) / 2.0;
}

} // namespace

int twipsToPixels(double twips, double logicalDpi)
{
    // For example, 300 twips at 96 DPI gives 300 * 96 / 1440 = 20 pixels.
    const double pixels = std::round(twips * usableDpi(logicalDpi) / 1440.0);
    // NaN twips read as 0 pixels, and infinite twips clamp to INT_MIN or INT_MAX.
    if (std::isnan(pixels))
        return 0;
    return static_cast<int>(
        std::clamp(pixels, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

double pixelsToTwips(int pixels, double logicalDpi)
{
    return pixels * 1440.0 / usableDpi(logicalDpi);
}

int twipsToPixels(double twips, const QWidget* widget)
{
    return twipsToPixels(twips, widgetDpi(widget));
}

double pixelsToTwips(int pixels, const QWidget* widget)
{
    return pixelsToTwips(pixels, widgetDpi(widget));
}

int twipsToPixels(double twips)
{
    return twipsToPixels(twips, primaryScreenLogicalDpi());
}

double pixelsToTwips(int pixels)
{
    return pixelsToTwips(pixels, primaryScreenLogicalDpi());
}

double primaryScreenLogicalDpi()
{
    // Without an application object there is no screen list to ask.
    if (!qGuiApp)
        return 96.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

} // namespace quillet
