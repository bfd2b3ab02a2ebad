/*
 * Moves a search dialog beside the main window, computing its left edge and an optional top in
 * twips.
 */
#include "dialogplacement.h"

#include "quillet.h"

#include "platform/forms/fixeddialog.h"

#include <optional>

namespace quillet {

void placeBesideMainWindow(
    QWidget& dialog, const Quillet& window, float fromRight, float dialogHeight)
{
    const float left = static_cast<float>(window.leftTwips())
        + static_cast<float>(window.widthTwips()) - fromRight;
    const auto height = static_cast<float>(window.heightTwips());
    // Stays empty when the window is not taller than the dialog, leaving the height to
    // moveDialogInTwips.
    std::optional<double> top;
    if (height > dialogHeight)
        top = static_cast<float>(window.topTwips()) + height / 2.0F - dialogHeight / 2.0F;
    moveDialogInTwips(dialog, left, top);
}

} // namespace quillet
