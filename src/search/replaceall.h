#pragma once

#include "searchtext.h"

#include <QString>
#include <QStringView>

namespace quillet {

class SearchDocument;
struct WindowState;

// What Replace All does to a text: every occurrence, scanning from the top without overlapping,
// replaced in one pass. Only the stretch from the first match to the end of the last one changes.
struct ReplaceAllPlan
{
    qsizetype count = 0;
    qsizetype spanStart = 0; // 0-based start of the first match
    qsizetype spanLength = 0; // up to the end of the last match
    QString replacedSpan; // that stretch with every match replaced
    QString lastMatch; // the last match as the text holds it
    qsizetype replacementLength = 0;
};

ReplaceAllPlan planReplaceAll(
    QStringView text, QStringView searchText, QStringView replacement, CaseMatching matching);

// Applies the plan as one change of the document and leaves the document's record as replacing the
// matches one change at a time would have left it: the caret just after the last replacement with
// nothing selected, and, when each replacement shrank the text, the undo pair of the last one.
// The document's change handler is expected to have done the rest of the bookkeeping.
void applyReplaceAll(SearchDocument& document, WindowState& state, const ReplaceAllPlan& plan);

} // namespace quillet
