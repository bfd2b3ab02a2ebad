#pragma once

#include "platform/files/documentcodec.h"
#include "platform/files/fileidentity.h"
#include "platform/files/linebreaks.h"
#include "platform/text/piecetext.h"

#include <QString>

#include <optional>

namespace quillet {

// Whether the document's text is what its file holds.
enum class DocumentChange { Saved, Unsaved };

// Everything a document in the window is: what Open, New, the command line, a drop and Recover
// each hand to the window as one.
struct Document
{
    PieceText text; // with CR LF breaks, as the text area holds it
    QString fileName; // empty for a document that has no file
    TextEncoding encoding = TextEncoding::Utf8;
    LineBreaks breaks = LineBreaks::CrLf;
    // The file as it was read or last saved.
    std::optional<FileIdentity> identity;
    DocumentChange change = DocumentChange::Saved;
};

} // namespace quillet
