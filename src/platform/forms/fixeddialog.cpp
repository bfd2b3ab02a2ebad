/*
 * Sets up fixed dialogs and places them and their controls at design measures in twips, turning
 * each measure into pixels with the DPI of the dialog itself or of the control's window.
 * setUpFixedDialog gives a dialog its flags, caption, form face and fixed client size;
 * placeInTwips and moveDialogInTwips then position controls and the dialog in the same units.
 */
#include "platform/forms/fixeddialog.h"

#include "platform/desktop/taskbar.h"
#include "platform/forms/captionfit.h"
#include "platform/forms/conversions.h"
#include "platform/forms/facesubstitutes.h"
#include "platform/forms/screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quillet {

void setUpFixedDialog(QWidget& dialog, const QString& caption, int clientWidth, int clientHeight)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog.setWindowTitle(caption);
    dialog.setFont(formFont());
    growCaptionsWhenShown(dialog);
    // The client size converts through the dialog's own DPI, so the same design size gives more
    // pixels on a denser screen.
    dialog.setFixedSize(twipsToPixels(clientWidth, &dialog), twipsToPixels(clientHeight, &dialog));
    keepOutOfTaskbar(dialog);
}

void placeInTwips(QWidget& control, int left, int top, int width, int height)
{
    // Every control converts through its top-level window's DPI, so all controls of one form scale
    // alike.
    const QWidget* window = control.window();
    control.setGeometry(twipsToPixels(left, window), twipsToPixels(top, window),
        twipsToPixels(width, window), twipsToPixels(height, window));
}

QFont boldFont(const QString& family, qreal points)
{
    QFont font(family);
    font.setBold(true);
    font.setPointSizeF(points);
    return font;
}

void moveDialogInTwips(QWidget& dialog, double left, std::optional<double> top)
{
    // Without a top and without a primary screen, the dialog keeps its current height on screen.
    int y = dialog.y();
    if (top) {
        y = twipsToPixels(*top, &dialog);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres the whole frame, title bar included, in the available area's height.
        y = screen->availableGeometry().center().y() - dialog.frameGeometry().height() / 2;
    }
    dialog.move(twipsToPixels(left, &dialog), y);
    keepOnScreenOnceFramed(dialog);
}

} // namespace quillet
