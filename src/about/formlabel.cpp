#include "formlabel.h"

#include "platform/conversions.h"

namespace quillet {

FormLabel::FormLabel(QWidget* form, const QString& name, const QString& caption, const QRect& twips)
    : QLabel(caption, form)
    , m_twips(twips)
{
    setObjectName(name);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    refit();
}

void FormLabel::setWrapping(bool wraps)
{
    setWordWrap(wraps);
    refit();
}

QColor FormLabel::foreColor() const
{
    return palette().color(QPalette::WindowText);
}

void FormLabel::setForeColor(const QColor& colour)
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, colour);
    setPalette(colours);
}

void FormLabel::setFontSize(qreal points)
{
    QFont changed = font();
    changed.setPointSizeF(points);
    setFont(changed);
    refit();
}

void FormLabel::setUnderline(bool underline)
{
    QFont changed = font();
    changed.setUnderline(underline);
    setFont(changed);
}

void FormLabel::refit()
{
    QWidget* form = parentWidget();
    QRect pixels(twipsToPixels(m_twips.left(), form), twipsToPixels(m_twips.top(), form),
        twipsToPixels(m_twips.width(), form), twipsToPixels(m_twips.height(), form));
    if (!wordWrap()) {
        const QSize fits = sizeHint();
        pixels.setWidth(std::max(pixels.width(), fits.width()));
        pixels.setHeight(std::max(pixels.height(), fits.height()));
    }
    setGeometry(pixels);
}

QFont formFont(const QString& family, qreal points)
{
    QFont font(family);
    font.setBold(true);
    font.setPointSizeF(points);
    return font;
}

} // namespace quillet
