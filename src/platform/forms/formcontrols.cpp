/*
 * Records each control with its tab index as it is placed, then finish sorts by tab index and
 * chains the controls that take the focus, handing waiting labels' access keys to the next one.
 */
#include "platform/forms/formcontrols.h"

#include "platform/forms/fixeddialog.h"

#include <QKeySequence>
#include <QLabel>

#include <algorithm>

namespace quillet {

void FormControls::enlist(QWidget& control, const QString& name, TwipsRect design, int tabIndex)
{
    control.setObjectName(name);
    placeInTwips(control, design.left, design.top, design.width, design.height);
    m_entries.push_back({ tabIndex, &control });
}

void FormControls::finish()
{
    // Stable, so controls with equal tab indices keep the order in which they were listed.
    std::stable_sort(m_entries.begin(), m_entries.end(),
        [](const Entry& a, const Entry& b) { return a.tabIndex < b.tabIndex; });

    QWidget* previousStop = nullptr;
    std::vector<QLabel*> waitingLabels;
    for (const Entry& entry : m_entries) {
        if (auto* label = qobject_cast<QLabel*>(entry.control)) {
            // A label shows "&" as itself unless it has a control to hand its access key to.
            if (!QKeySequence::mnemonic(label->text()).isEmpty())
                waitingLabels.push_back(label);
            continue;
        }
        // A control that takes no focus leaves the waiting labels waiting: label "&Name" (0),
        // frame (1), text box (2) gives the key to the text box.
        if (entry.control->focusPolicy() == Qt::NoFocus)
            continue;
        for (QLabel* label : waitingLabels)
            label->setBuddy(entry.control);
        waitingLabels.clear();
        if (previousStop)
            QWidget::setTabOrder(previousStop, entry.control);
        else
            entry.control->setFocus();
        previousStop = entry.control;
    }
}

} // namespace quillet
