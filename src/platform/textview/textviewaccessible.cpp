#include "platform/textview/textviewaccessible.h"

#include "platform/textview/textview.h"

#include <QAccessible>

namespace quillet {

void installTextViewAccessibility() { }

bool accessibilityActive()
{
    return QAccessible::isActive();
}

void announceTextReplaced(TextView&, qsizetype, const QString&, const QString&) { }

void announceTextReset(TextView&) { }

void announceSelectionMoved(TextView&) { }

} // namespace quillet
