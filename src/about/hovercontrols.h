#pragma once

#include <QColor>
#include <QList>
#include <QObject>

#include <functional>

class QWidget;

namespace quillet {

class FormLabel;

// What the About box and the developer page share about their labels: links are blue and
// underlined while the pointer is on them, the caption controls grow and turn red, and a click is
// a left-button release inside the label that was pressed.
class HoverControls : public QObject
{
public:
    static inline const QColor LinkBlue { 0, 0, 255 };
    static inline const QColor HoverRed { 255, 0, 0 };

    // Watches every child widget of `form`; `captionColour` is the caption controls' colour at
    // rest.
    HoverControls(QWidget& form, QList<FormLabel*> links, QList<FormLabel*> captionControls,
        QColor captionColour, std::function<void(QObject*)> clicked);

    // The load step's colouring.
    void colourLinks();
    // The pointer moved over the form's background: every label back to rest.
    void rest();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<FormLabel*> m_links;
    QList<FormLabel*> m_captionControls;
    QColor m_captionColour;
    std::function<void(QObject*)> m_clicked;
};

} // namespace quillet
