/*
 * Sets and clears the one-level undo snapshots in a DocumentRecord by assigning piece lists only.
 */
#include "document/documentrecord.h"

namespace quillet {

void keepUndoOfOpening(DocumentRecord& record, const PieceText& text)
{
    PieceText withBreak = text;
    // Appending at length() puts CR LF after the last character, so UndoBefore is the text plus
    // that final break.
    withBreak.replace(withBreak.length(), 0, QStringLiteral("\r\n"));
    record.UndoBefore = std::move(withBreak);
    record.UndoAfter = text;
    record.PrevText = text;
    record.PrevLength = text.length();
}

void dropUndo(DocumentRecord& record)
{
    record.UndoReady = false;
    record.UndoBefore = PieceText();
    record.UndoAfter = PieceText();
}

} // namespace quillet
