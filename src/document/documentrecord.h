#pragma once

#include "platform/files/documentcodec.h"
#include "platform/files/fileidentity.h"
#include "platform/files/linebreaks.h"
#include "platform/text/piecetext.h"

#include <QString>

#include <optional>

namespace quillet {

// What is known of the document beside the text the view shows: its file, how that file stores
// its characters, whether the text is saved, and the one-level undo. The text itself is the
// view's; the snapshots here are piece lists over the same buffers, so keeping one copies no
// characters.
struct DocumentRecord
{
    qint64 PrevLength = 0;
    bool UndoReady = false;
    PieceText UndoAfter;
    PieceText UndoBefore;
    PieceText PrevText;
    bool Dirty = false;
    bool HasFile = false;
    QString FileName;
    // How the document's file stores its characters; new documents are UTF-8.
    TextEncoding Encoding = TextEncoding::Utf8;
    // How that file separates its lines; new documents use CR LF.
    LineBreaks Breaks = LineBreaks::CrLf;
    // The file as it was read or last saved: a save finds out whether someone changed it since.
    std::optional<FileIdentity> Identity;
};

// The undo record of a file just opened, `text`: emptying the text, appending each line with a
// line break and removing the last line break again leave the text with and without that final
// break as the pair.
void keepUndoOfOpening(DocumentRecord& record, const PieceText& text);

// Forgets the undo record, whose snapshots may hold text that is no longer there.
void dropUndo(DocumentRecord& record);

} // namespace quillet
