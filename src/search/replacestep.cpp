/*
 * Carries out one Replace step on a SearchDocument and moves the shared search position past the
 * inserted text.
 */
#include "replacestep.h"

#include "findstate.h"
#include "searchdocument.h"

namespace quillet {

bool replaceSelectedMatch(SearchDocument& document, FindState& state, const QString& searchText,
    const QString& replacement)
{
    if (document.selText() != searchText)
        return false;
    const qsizetype start = document.selStart();
    document.setSelText(replacement);
    // SearchStart is 1-based. A match at 0-based 4 replaced by "xy" gives 7, the unit right after
    // "xy".
    state.SearchStart = static_cast<qint32>(start + replacement.size() + 1);
    return true;
}

} // namespace quillet
