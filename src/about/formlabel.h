#pragma once

#include <QLabel>

namespace quillet {

// A label at its design position in twips, on a transparent background so the form's picture
// shows through. Its text is black unless given a colour of its own: the picture behind it is
// fixed, so the desktop's text colour, light under a dark palette, is no colour for it. A
// single-line label grows to fit its caption when its font grows rather than cutting the caption
// off.
class FormLabel : public QLabel
{
    Q_OBJECT
public:
    FormLabel(QWidget* form, const QString& name, const QString& caption, const QRect& twips);

    void setWrapping(bool wraps);
    QColor foreColor() const;
    void setForeColor(const QColor& colour);
    void setFontSize(qreal points);
    void setUnderline(bool underline);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Places the label at its design rectangle; a hidden label grows to its caption only when it
    // shows, since measuring the caption loads the font, which the forms loaded hidden at start-up
    // may never need.
    void refit();
    void growToCaption();

    QRect m_twips;
    bool m_grown = false;
};

} // namespace quillet
