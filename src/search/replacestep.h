#pragma once

#include <QString>

namespace quillet {

class SearchDocument;
struct FindState;

// Replaces the document's selection with `replacement` when the selection is exactly
// `searchText` (case counted, whatever the Match Case setting); true when it did. The search then
// goes on just after the inserted text, so a replacement that contains the search text is never
// found again and a shorter one skips nothing.
bool replaceSelectedMatch(SearchDocument& document, FindState& state, const QString& searchText,
    const QString& replacement);

} // namespace quillet
