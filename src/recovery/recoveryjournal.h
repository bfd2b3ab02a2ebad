#pragma once

#include "recoveryrecord.h"

#include "platform/text/piecetext.h"

#include <memory>
#include <optional>
#include <vector>

namespace quillet {

class ByteText;

// The file's bytes as a text read them, cut into blocks of about a megabyte (more for a file of
// more than a gigabyte, so that a journal names about a thousand at most) where characters start
// and the content says, and the hash of each: what a journal's pieces are checked against, and
// found by again after another program put text in or took it out before them. Nothing when part
// of the bytes can no longer be read as they were indexed. Reads every byte once.
std::optional<std::vector<SourceBlock>> sourceBlocksOf(const ByteText& original);

// For each block, whether the file `path` holds it now as it was: read a block at a time, so in
// little memory whatever the file's size. Empty when the file cannot be read.
std::vector<bool> blocksStillIn(const QString& path, const std::vector<SourceBlock>& blocks);

// A text that is the first part of a large file whose rest was still being read: the rest of the
// file, up to its size when it was opened, follows the text's pieces.
struct FirstPart
{
    std::shared_ptr<const ByteText> text;
    qint64 fileSize = 0;
};

// The journal of a text read from the file `source`, as it was then (`identity`), whose bytes are
// `blocks`: its pieces, the original's as ranges of the file's text and its bytes, the rest as
// ranges of the added characters. The original's characters over a block the file no longer holds
// (`stillTrue` false for it) are kept as added characters, so the journal describes only what is
// still true of the file. Costs the changes, and the characters over the blocks that changed.
RecoveryJournal journalOf(const std::vector<PieceText::SharedRun>& runs, const QString& source,
    FileIdentity identity, const std::vector<SourceBlock>& blocks,
    const std::vector<bool>& stillTrue, const std::optional<FirstPart>& firstPart = {});

// The text a journal describes, laid over its file as the file is now.
struct RebuiltText
{
    PieceText text;
    // Every piece of the file lay over the bytes it was made over, read as they were then: the
    // text is exactly the one the journal was kept of. Otherwise the pieces over bytes that
    // changed (or a file that went) are missing, and the added characters stand in their places.
    bool exact = false;
};

// Reads the file as Open does: into memory when it fits there comfortably, otherwise a chunk at a
// time, so a file too large for memory is rebuilt within the memory Open needs. A file that grew
// at its end is read as far as it went then. Where another program put text in or took it out,
// the blocks after it are found again by their content and the pieces over them laid where they
// moved; a changed stretch that a piece of the file covered whole is taken as the file now holds
// it, and the text is not exact. Throws std::bad_alloc when memory has no room for it.
RebuiltText rebuildText(const RecoveryJournal& journal);

} // namespace quillet
