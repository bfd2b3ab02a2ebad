#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRectF>

#include <functional>

class QPainter;

namespace quillet {

// The program's pictures, drawn as shapes so that they stay sharp at any size and pixel ratio.
// The product icon matches assets/icons/orv-quillet.svg, the desktop's copy of it.
void paintProductIcon(QPainter& painter, const QRectF& target);
void paintAboutBackground(QPainter& painter, const QRectF& target);
void paintDeveloperBackground(QPainter& painter, const QRectF& target);

// The product icon at every size a window or the desktop asks for.
QIcon productIcon();

// A painted picture kept as a pixmap for the size and pixel ratio it was last drawn at, so that a
// window repainting part of itself many times a second does not redraw its whole background.
class PictureCache
{
public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;
    explicit PictureCache(Painter paint)
        : m_paint(std::move(paint))
    { }
    const QPixmap& at(const QSize& size, qreal devicePixelRatio);

private:
    Painter m_paint;
    QPixmap m_pixmap;
};

} // namespace quillet
