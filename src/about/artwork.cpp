/*
 * Paints the product icon and the two window backgrounds as vector shapes on fixed design
 * canvases. A scoped Canvas saves the painter, maps the design square or rectangle onto the
 * caller's target, and restores the painter afterwards. The icon is also offered as a QIcon
 * through an engine that draws it at whatever size is requested, faded when disabled. PictureCache
 * turns any of these paint functions into a pixmap that is redrawn only when the pixel size or
 * ratio changes.
 */
#include "artwork.h"

#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace quillet {

namespace {

// Draws on a canvas of the given design size stretched over `target`.
class Canvas
{
public:
    // Translating before scaling maps design point p to target.topLeft + scale × p. For example, a
    // 64-unit design drawn into a 32-pixel square at (10,10) scales by 0.5, so the design point
    // (64,64) lands at (42,42).
    Canvas(QPainter& painter, const QRectF& target, const QSizeF& design)
        : m_painter(painter)
    {
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.translate(target.topLeft());
        m_painter.scale(target.width() / design.width(), target.height() / design.height());
    }
    // Restoring on scope exit undoes the transform, the antialiasing hint, and every pen, brush
    // and opacity the paint function set, so the caller's painter comes back as it was.
    ~Canvas() { m_painter.restore(); }
    // Copying is barred so that one save is never restored twice.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

private:
    QPainter& m_painter;
};

// Runs down the y axis only; x plays no part, so every column of the filled shape is shaded the
// same.
QLinearGradient verticalGradient(
    qreal top, qreal bottom, std::initializer_list<QGradientStop> stops)
{
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setStops(QGradientStops(stops));
    return gradient;
}

// Needs at least one point, because it reads front and back. Points after the last full group of
// three add no curve, but back still sets where the closing edge drops.
QPainterPath hills(qreal height, std::initializer_list<QPointF> points)
{
    // Each group of three points is one curve segment: two control points and its end.
    const QList<QPointF> list(points);
    QPainterPath path(list.front());
    // Ten points give three curves (indices 1 to 9), seven give two, and four give one.
    for (qsizetype i = 1; i + 2 < list.size(); i += 3)
        path.cubicTo(list[i], list[i + 1], list[i + 2]);
    // Drops from the last point to the canvas bottom, runs back along it, and closes, so each
    // ridge is filled down to the bottom edge.
    path.lineTo(list.back().x(), height);
    path.lineTo(list.front().x(), height);
    path.closeSubpath();
    return path;
}

class ProductIconEngine : public QIconEngine
{
public:
    // The state argument is ignored. Disabled mode draws at 45% opacity, and save/restore keeps
    // that opacity from reaching the caller's later drawing.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.45);
        paintProductIcon(*painter, rect);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(
        const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Allocates size × scale physical pixels and paints over all of them. For example, 32 by
        // 32 at scale 2 gives a 64 by 64 pixmap with ratio 2, which shows at 32 by 32 logical
        // pixels.
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            // The painter closes at the end of this block, before the ratio is set on the pixmap
            // it drew into.
            paint(&painter, pixmap.rect(), mode, state);
        }
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        // Sizes offered to whoever asks; because the drawing is vector, any other size also paints
        // sharply.
        return { { 16, 16 }, { 24, 24 }, { 32, 32 }, { 48, 48 }, { 64, 64 }, { 128, 128 },
            { 256, 256 } };
    }
    // The engine holds no state, so a fresh instance is an exact copy.
    QIconEngine* clone() const override { return new ProductIconEngine; }
    QString key() const override { return QStringLiteral("OrvQuilletProductIcon"); }
};

} // namespace

void paintProductIcon(QPainter& painter, const QRectF& target)
{
    // A sheet of writing with a quill across it, on a 64-unit square.
    Canvas canvas(painter, target, { 64, 64 });
    painter.setPen(Qt::NoPen);
    painter.setBrush(verticalGradient(2, 62, { { 0, QColor(0x2a9db5) }, { 1, QColor(0x1d3f7d) } }));
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 13, 13);

    // A translucent copy of the sheet, 1.5 units right and below it and drawn first, shows as its
    // shadow.
    painter.setBrush(QColor(0, 0, 0, 46));
    painter.drawRoundedRect(QRectF(15.5, 11.5, 30, 40), 3, 3);
    painter.setBrush(QColor(0xfffdf6));
    painter.drawRoundedRect(QRectF(14, 10, 30, 40), 3, 3);

    painter.setPen(QPen(QColor(0x8ea6c0), 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(19, 19), QPointF(38, 19));
    painter.drawLine(QPointF(19, 25.5), QPointF(38, 25.5));
    painter.drawLine(QPointF(19, 32), QPointF(33, 32));

    // A closed outline of three curves from the nib at (16,54) up to the tip at (54,9) and back.
    // Its gradient runs from the tip to the nib along the same line.
    QPainterPath feather(QPointF(16, 54));
    feather.cubicTo(24, 43, 36, 26, 54, 9);
    feather.cubicTo(52, 22, 44, 37, 25, 50);
    feather.cubicTo(22, 52, 19, 53, 16, 54);
    feather.closeSubpath();
    QLinearGradient featherColour(54, 9, 16, 54);
    featherColour.setColorAt(0, QColor(0xffd76a));
    featherColour.setColorAt(1, QColor(0xe8663a));
    painter.setPen(Qt::NoPen);
    painter.setBrush(featherColour);
    painter.drawPath(feather);

    // The shaft is stroked with no brush, so the open curve is never filled.
    QPainterPath shaft(QPointF(16, 54));
    shaft.quadTo(34, 33, 50, 14);
    painter.setPen(QPen(QColor(0x8a3d14), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shaft);

    // Drawn last so the nib dot covers the shaft's lower end.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x12264a));
    painter.drawEllipse(QPointF(15.5, 54.5), 2.4, 2.4);
}

void paintAboutBackground(QPainter& painter, const QRectF& target)
{
    // An evening sky over a lake's hills: dark where the white captions stand, light behind the
    // dark text.
    constexpr qreal Width = 900;
    constexpr qreal Height = 600;
    // The 900 by 600 canvas has the same 3:2 shape as the forms' 9000 by 6000 twip client area, so
    // the stretch keeps proportions.
    Canvas canvas(painter, target, { Width, Height });
    painter.setPen(Qt::NoPen);
    painter.setBrush(verticalGradient(0, Height,
        { { 0, QColor(0x17306b) }, { 0.13, QColor(0x2f5fa3) }, { 0.25, QColor(0x8fb6de) },
            { 0.40, QColor(0xdbe8f4) }, { 1, QColor(0xeef3f8) } }));
    painter.drawRect(QRectF(0, 0, Width, Height));

    // The glow is transparent at its 260-unit radius, so filling the whole canvas affects only a
    // disc around (770,95).
    QRadialGradient glow(QPointF(770, 95), 260);
    glow.setColorAt(0, QColor(255, 244, 214, 200));
    glow.setColorAt(1, QColor(255, 244, 214, 0));
    painter.setBrush(glow);
    painter.drawRect(QRectF(0, 0, Width, Height));

    // The farther ridge is drawn first and the nearer one over it. Both are part-transparent, so
    // the sky shows through.
    painter.setBrush(QColor(0xc7, 0xd5, 0xe6, 190));
    painter.drawPath(hills(Height,
        { { 0, 470 }, { 120, 430 }, { 220, 455 }, { 330, 440 }, { 450, 425 }, { 560, 460 },
            { 680, 445 }, { 780, 432 }, { 850, 440 }, { 900, 450 } }));
    painter.setBrush(QColor(0xb9, 0xcd, 0xb9, 200));
    painter.drawPath(hills(Height,
        { { 0, 520 }, { 150, 490 }, { 260, 530 }, { 420, 505 }, { 560, 485 }, { 700, 525 },
            { 900, 500 } }));
    // The gradient starts at y 540, exactly where the rectangle starts, so the fade fills only the
    // bottom 60 units.
    painter.setBrush(verticalGradient(
        540, Height, { { 0, QColor(255, 255, 255, 0) }, { 1, QColor(255, 255, 255, 170) } }));
    painter.drawRect(QRectF(0, 540, Width, Height - 540));
}

void paintDeveloperBackground(QPainter& painter, const QRectF& target)
{
    // Dusk over dunes, with soft out-of-focus lights in the dark band behind the title.
    constexpr qreal Width = 900;
    constexpr qreal Height = 600;
    Canvas canvas(painter, target, { Width, Height });
    painter.setPen(Qt::NoPen);
    painter.setBrush(verticalGradient(0, Height,
        { { 0, QColor(0x2b1850) }, { 0.12, QColor(0x5c2f7c) }, { 0.26, QColor(0xb56a8c) },
            { 0.34, QColor(0xf0c6a4) }, { 0.45, QColor(0xfbeee0) }, { 1, QColor(0xfff8ef) } }));
    painter.drawRect(QRectF(0, 0, Width, Height));

    const struct
    {
        QPointF centre;
        qreal radius;
        int alpha;
    } lights[] = { { { 120, 40 }, 38, 40 }, { { 340, 25 }, 22, 55 }, { { 610, 60 }, 46, 35 },
        { { 780, 30 }, 28, 50 }, { { 860, 110 }, 34, 30 }, { { 470, 115 }, 18, 45 } };
    // Each ellipse matches its gradient's radius, so every light fades to nothing exactly at its
    // edge. Halving alpha at 0.7 softens the falloff.
    for (const auto& light : lights) {
        QRadialGradient soft(light.centre, light.radius);
        soft.setColorAt(0, QColor(255, 255, 255, light.alpha));
        soft.setColorAt(0.7, QColor(255, 255, 255, light.alpha / 2));
        soft.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setBrush(soft);
        painter.drawEllipse(light.centre, light.radius, light.radius);
    }

    painter.setBrush(QColor(0xf1, 0xdc, 0xc4, 170));
    painter.drawPath(hills(Height,
        { { 0, 540 }, { 200, 500 }, { 350, 560 }, { 560, 530 }, { 720, 508 }, { 820, 530 },
            { 900, 520 } }));
    painter.setBrush(QColor(0xe9, 0xcd, 0xae, 150));
    // Four points make one curve, as hills reads them.
    painter.drawPath(hills(Height, { { 0, 575 }, { 260, 555 }, { 520, 590 }, { 900, 565 } }));
}

QIcon productIcon()
{
    return QIcon(new ProductIconEngine);
}

const QPixmap& PictureCache::at(const QSize& size, qreal devicePixelRatio)
{
    // QSize times a ratio rounds to whole pixels; for example, 600 by 400 at 1.5 becomes 900 by
    // 600.
    const QSize pixels = size * devicePixelRatio;
    // Redraws only when the physical size or the ratio differs from the last drawing, so ordinary
    // repaints reuse the pixmap.
    if (m_pixmap.size() != pixels
        || !qFuzzyCompare(m_pixmap.devicePixelRatio(), devicePixelRatio)) {
        m_pixmap = QPixmap(pixels);
        m_pixmap.fill(Qt::transparent);
        {
            QPainter painter(&m_pixmap);
            m_paint(painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        }
        m_pixmap.setDevicePixelRatio(devicePixelRatio);
    }
    // The reference stays valid until the next call that has to redraw.
    return m_pixmap;
}

} // namespace quillet
