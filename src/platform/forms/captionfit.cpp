/*
 * Measures how far a label's or button's caption overflows its control and grows the control by
 * that much. Push buttons compare the text plus the style's button margin with the style's
 * contents rectangle. Check boxes and radio buttons also need height for their indicator.
 * Plain-text labels are measured inside contentsRect less the margin, wrapped at that width when
 * word wrap is on. growCaptionsWhenShown installs a one-shot filter: on the form's first Show it
 * grows each descendant widget that falls short around its caption's alignment, then removes and
 * deletes itself.
 */
#include "platform/forms/captionfit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace quillet {

namespace {

// Each axis is clamped at zero. A caption 80×20 in a room 100×16 gives (0, 4).
QSize shortfall(const QSize& needed, const QRect& room)
{
    return { std::max(0, needed.width() - room.width()),
        std::max(0, needed.height() - room.height()) };
}

QSize buttonShortfall(const QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QFontMetrics metrics = button.fontMetrics();
    const QSize text = metrics.size(Qt::TextShowMnemonic, button.text());
    QStyle* style = button.style();
    if (qobject_cast<const QPushButton*>(&button)) {
        const QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
        // A caption drawn edge to edge reads as cut off: keep the style's margin around it.
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button);
        return shortfall(text + QSize(margin, 0), room);
    }
    const bool check = qobject_cast<const QCheckBox*>(&button) != nullptr;
    if (!check && !qobject_cast<const QRadioButton*>(&button))
        return {};
    const QRect room = style->subElementRect(
        check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, &button);
    const int indicator = style->pixelMetric(
        check ? QStyle::PM_IndicatorHeight : QStyle::PM_ExclusiveIndicatorHeight, &option, &button);
    QSize missing = shortfall(text, room);
    // Height is compared with the whole button, not the contents rectangle. With an indicator of
    // 13, a button of 12 and text 15 high, the result is max(missing, 1, 3) = 3.
    missing.rheight() = std::max(
        { missing.height(), indicator - button.height(), text.height() - button.height() });
    return missing;
}

QSize labelShortfall(const QLabel& label)
{
    // Rich text, whether declared or guessed under AutoText, and an empty caption are not
    // measured; they give zero.
    if (label.text().isEmpty() || label.textFormat() == Qt::RichText
        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text())))
        return {};
    const QRect room = label.contentsRect().adjusted(
        label.margin(), label.margin(), -label.margin(), -label.margin());
    int flags = Qt::TextShowMnemonic;
    if (label.wordWrap())
        flags |= Qt::TextWordWrap;
    const QRect needed = label.fontMetrics().boundingRect(
        QRect(0, 0, label.wordWrap() ? room.width() : 0, 0), flags, label.text());
    return shortfall(needed.size(), room);
}

void grow(QWidget& control, QSize missing)
{
    QRect area = control.geometry();
    // A caption keeps its alignment: a left-aligned one widens its control to the right, a
    // centred one (a push button's) on both sides, a right-aligned one to the left. Heights grow
    // about the middle.
    Qt::Alignment alignment = Qt::AlignLeft;
    if (qobject_cast<QPushButton*>(&control))
        alignment = Qt::AlignHCenter;
    else if (const auto* label = qobject_cast<QLabel*>(&control))
        alignment = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    int left = 0;
    if (alignment & Qt::AlignHCenter)
        left = missing.width() / 2;
    else if (alignment & Qt::AlignRight)
        left = missing.width();
    // For missing (10, 5) on a centred caption, left is 5: the control widens 5 on each side, its
    // top moves up 2 and its bottom down 3. A right-aligned caption widens 10 to the left only.
    area.adjust(-left, -missing.height() / 2, missing.width() - left,
        missing.height() - missing.height() / 2);
    control.setGeometry(area);
}

class CaptionGrower : public QObject
{
public:
    explicit CaptionGrower(QWidget& form)
        : QObject(&form)
    {
        form.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* form = static_cast<QWidget*>(watched);
            // Removed before the walk, so a later hide and show grows nothing a second time.
            form->removeEventFilter(this);
            // findChildren searches recursively, so controls inside nested containers are grown
            // too.
            for (QWidget* control : form->findChildren<QWidget*>()) {
                const QSize missing = captionShortfall(*control);
                if (missing.width() > 0 || missing.height() > 0)
                    grow(*control, missing);
            }
            deleteLater();
        }
        // Always false, so the form itself still handles every event, Show included.
        return false;
    }
};

} // namespace

QSize captionShortfall(const QWidget& control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return buttonShortfall(*button);
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return labelShortfall(*label);
    return {};
}

void growCaptionsWhenShown(QWidget& form)
{
    new CaptionGrower(form);
}

} // namespace quillet
