/*
 * Builds a transparent label fixed at a design rectangle in twips and keeps it sized. Changes that
 * can alter its size (font size, wrapping) put it back at that rectangle, then widen it to the
 * caption at once if it is shown, or on its next show through the m_grown flag.
 */
#include "formlabel.h"

#include "platform/forms/fixeddialog.h"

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
    setForeColor(Qt::black);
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
    placeInTwips(*this, m_twips.left(), m_twips.top(), m_twips.width(), m_twips.height());
    // Cleared so that a hidden label still grows when it next shows, since the rectangle just set
    // may be smaller than the caption.
    m_grown = false;
    if (isVisible())
        growToCaption();
}

void FormLabel::growToCaption()
{
    m_grown = true;
    // A wrapping label keeps its design size, but m_grown is still set so showEvent does not try
    // again.
    if (wordWrap())
        return;
    const QSize fits = sizeHint();
    // Only ever grows: a caption 300 pixels wide in a 400-pixel rectangle leaves the width at 400.
    resize(std::max(width(), fits.width()), std::max(height(), fits.height()));
}

void FormLabel::showEvent(QShowEvent* event)
{
    if (!m_grown)
        growToCaption();
    QLabel::showEvent(event);
}

} // namespace quillet
