#pragma once

#include "recoveryrecord.h"

#include "platform/text/piecetext.h"

#include <optional>
#include <vector>

namespace quillet {

// The journal of a text read from the file `source`, as it was then (`identity`): its pieces, the
// original's as ranges of the file's text and the rest as ranges of the added characters, which
// are the only characters it holds. Costs the changes, whatever the file's size.
RecoveryJournal journalOf(
    const std::vector<PieceText::SharedRun>& runs, const QString& source, FileIdentity identity);

// The text a journal describes, over its file as the file is now; nothing when the file is no
// longer the one the journal was kept over (changed, replaced, gone or unreadable), since its
// changes laid over other text would make text nobody wrote. A piece that lies beyond the file or
// the added text (a damaged copy) ends the text before it. Throws std::bad_alloc when memory has
// no room for the file.
std::optional<PieceText> rebuildText(const RecoveryJournal& journal);

} // namespace quillet
