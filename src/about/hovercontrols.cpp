/*
 * Gives a form's labels hover feedback and clicks. The constructor gives links a pointing cursor
 * and filters events on the form's widget children. On a mouse move, the filter underlines a link,
 * or enlarges and reddens a caption control. rest() undoes this, and a left release inside the
 * watched widget calls m_clicked.
 */
#include "hovercontrols.h"

#include "formlabel.h"

#include <QMouseEvent>
#include <QWidget>

namespace quillet {

HoverControls::HoverControls(QWidget& form, QList<FormLabel*> links,
    QList<FormLabel*> captionControls, QColor captionColour, std::function<void(QObject*)> clicked)
    : QObject(&form)
    , m_links(std::move(links))
    , m_captionControls(std::move(captionControls))
    , m_captionColour(captionColour)
    , m_clicked(std::move(clicked))
{
    for (FormLabel* link : std::as_const(m_links))
        link->setCursor(Qt::PointingHandCursor);
    // Only children that exist when this is built are watched, so labels made later get no filter.
    for (QObject* child : form.children()) {
        if (child->isWidgetType())
            child->installEventFilter(this);
    }
}

void HoverControls::colourLinks()
{
    for (FormLabel* link : std::as_const(m_links))
        link->setForeColor(LinkBlue);
}

void HoverControls::rest()
{
    for (FormLabel* link : std::as_const(m_links))
        link->setUnderline(false);
    for (FormLabel* control : std::as_const(m_captionControls)) {
        control->setForeColor(m_captionColour);
        control->setFontSize(10);
    }
}

bool HoverControls::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        for (FormLabel* link : std::as_const(m_links)) {
            if (link == watched)
                link->setUnderline(true);
        }
        for (FormLabel* control : std::as_const(m_captionControls)) {
            if (control == watched) {
                // Grows the control from its resting size of 10 points; setFontSize refits the
                // label, so it widens for the bigger text.
                control->setFontSize(12);
                control->setForeColor(HoverRed);
            }
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const auto* widget = static_cast<QWidget*>(watched);
        // The position is in the watched widget's own coordinates, so a release after dragging off
        // the label, say at x = -5, is no click.
        if (mouse->button() == Qt::LeftButton
            && widget->rect().contains(mouse->position().toPoint()))
            m_clicked(watched);
    }
    // Nothing is consumed: the label still receives every event after this.
    return QObject::eventFilter(watched, event);
}

} // namespace quillet
