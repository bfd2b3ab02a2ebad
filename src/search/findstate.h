#pragma once

#include <QtGlobal>

namespace quillet {

// Where the shared search stands. It belongs to the search for the whole run: closing the Find
// dialog does not reset it, and neither do moves of the caret or edits of the document.
struct FindState
{
    // 1-based position at which the next step begins; 0 until the search text first changes.
    qint32 SearchStart = 0;
    // 1 plus the matches found since the last reset: above 1, the current pass found something.
    qint32 HitCount = 0;
    // 1-based position of the match the last step found, 0 if none.
    qint32 FoundAt = 0;

    // A new search text, or a new pass from the top.
    void restart()
    {
        SearchStart = 1;
        HitCount = 1;
    }
};

} // namespace quillet
