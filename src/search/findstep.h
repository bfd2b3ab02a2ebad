#pragma once

#include "findstate.h"
#include "searchtext.h"

#include <QString>

namespace quillet {

class SearchDocument;
class Services;

// One step of the search: selects the next match of `searchText` from where the search stands,
// or says why there is none, offering a new pass from the top when the current one found
// something. Every way of searching on (the Find dialog, the Find Next command, the Replace
// dialog's Find Next and Replace) takes this same step.
void runFindStep(FindState& state, SearchDocument& document, const QString& searchText,
    CaseMatching matching, Services& services);

} // namespace quillet
