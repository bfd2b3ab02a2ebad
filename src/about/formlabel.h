#pragma once

#include <QLabel>

namespace quillet {

// A label at its design position in twips, on a transparent background so the form's picture
// shows through. A single-line label grows to fit its caption when its font grows rather than
// cutting the caption off.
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

private:
    void refit();

    QRect m_twips;
};

// The fonts the forms use: family, bold, size in points.
QFont formFont(const QString& family, qreal points);

} // namespace quillet
