/*
 * Runs one search step over a SearchDocument, carrying the start position and the hit count from
 * call to call in FindState, and asks through Services when a pass ends.
 */
#include "findstep.h"

#include "searchdocument.h"

#include "platform/desktop/services.h"

namespace quillet {

namespace {
const QString FindTitle = QStringLiteral("Find");
}

void runFindStep(FindState& state, SearchDocument& document, const QString& searchText,
    CaseMatching matching, Services& services)
{
    // A document this long shows a message and leaves the state as it was.
    if (document.length() > MaxSearchableLength) {
        services.messageBox(
            QStringLiteral("Size is Too Long For Find"), MessageButtons::Ok, FindTitle);
        return;
    }
    state.FoundAt = findFrom(document.text(), searchText, state.SearchStart, matching);
    if (state.FoundAt != 0) {
        ++state.HitCount;
        document.select(state.FoundAt - 1, searchText.size());
        // For "cat" found at 5, the selection covers 0-based positions 4 to 6 and the next step
        // starts at 8, just past the match.
        state.SearchStart = state.FoundAt + static_cast<qint32>(searchText.size());
        return;
    }
    // A pass that found something offers a new pass from the top; one that found nothing says the
    // text cannot be found.
    if (state.HitCount > 1) {
        const MessageResult again = services.messageBox(
            QStringLiteral("Search Completed, Do You Want to Search Again?"),
            MessageButtons::YesNo + MessageButtons::Exclamation + MessageButtons::DefaultButton2,
            FindTitle);
        if (again == MessageResult::Yes) {
            // With the hit count back at 1 the new pass cannot ask again.
            state.restart();
            runFindStep(state, document, searchText, matching, services);
        }
        return;
    }
    services.messageBox(QStringLiteral("Cannot Find \"") + searchText + QLatin1Char('"'),
        MessageButtons::Ok + MessageButtons::Information, FindTitle);
}

} // namespace quillet
