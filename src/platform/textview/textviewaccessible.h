#pragma once

#include <QString>

#include <functional>

class QAccessibleEvent;

namespace quillet {

class TextView;

// Screen readers reach the text view through the toolkit's accessible text interfaces: they read
// its text, caret, selection and character positions, and edit it through its one edit call.

// Registers the view's accessible interface with the toolkit; safe to call more than once.
void installTextViewAccessibility();
// Whether an assistive technology listens, so the view only gathers what it would tell one.
bool accessibilityActive();
// Where the announcements go in place of the toolkit's bridge, which drops them on a platform with
// no assistive technology: tests catch them here. None restores the bridge.
using AnnouncementSink = std::function<void(QAccessibleEvent&)>;
void setAnnouncementSink(AnnouncementSink sink);
// Tell a listening assistive technology what changed.
void announceTextReplaced(
    TextView& view, qsizetype start, const QString& removed, const QString& inserted);
void announceTextReset(TextView& view);
void announceSelectionMoved(TextView& view);

} // namespace quillet
