#include "replaceall.h"

#include "searchdocument.h"

#include "mainwindow/windowstate.h"

namespace quillet {

ReplaceAllPlan planReplaceAll(
    QStringView text, QStringView searchText, QStringView replacement, CaseMatching matching)
{
    ReplaceAllPlan plan;
    plan.replacementLength = replacement.size();
    if (searchText.isEmpty())
        return plan;

    // Matches never overlap and the inserted text is never searched again, so every match lies
    // in the text as it stood at the start: one scan of it finds them all.
    QString foldedText;
    QString foldedSearch;
    QStringView in = text;
    QStringView what = searchText;
    if (matching == CaseMatching::IgnoreCase) {
        foldedText = lowerCaseEachUnit(text);
        foldedSearch = lowerCaseEachUnit(searchText);
        in = foldedText;
        what = foldedSearch;
    }

    qsizetype at = in.indexOf(what, 0, Qt::CaseSensitive);
    if (at < 0)
        return plan;
    plan.spanStart = at;
    plan.replacedSpan.reserve(text.size() - at);
    qsizetype copiedUpTo = at;
    while (at >= 0) {
        plan.replacedSpan.append(text.sliced(copiedUpTo, at - copiedUpTo));
        plan.replacedSpan.append(replacement);
        copiedUpTo = at + what.size();
        ++plan.count;
        at = in.indexOf(what, copiedUpTo, Qt::CaseSensitive);
    }
    plan.spanLength = copiedUpTo - plan.spanStart;
    plan.lastMatch = text.sliced(copiedUpTo - what.size(), what.size()).toString();
    return plan;
}

void applyReplaceAll(SearchDocument& document, WindowState& state, const ReplaceAllPlan& plan)
{
    if (plan.count == 0)
        return;
    document.select(plan.spanStart, plan.spanLength);
    document.setSelText(plan.replacedSpan);

    // Replacing one match at a time, each replacement shorter than its match would have taken the
    // undo pair again; the pair that stays is that of the last one.
    if (plan.replacementLength < plan.lastMatch.size()) {
        state.UndoAfter = document.content();
        state.UndoBefore = state.UndoAfter;
        const qsizetype lastAt = plan.spanStart + plan.replacedSpan.size() - plan.replacementLength;
        state.UndoBefore.replace(lastAt, plan.replacementLength, plan.lastMatch);
    }
}

} // namespace quillet
