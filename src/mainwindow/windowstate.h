#pragma once

#include "platform/files/documentcodec.h"
#include "platform/files/fileidentity.h"
#include "platform/files/linebreaks.h"
#include "platform/text/piecetext.h"

#include <QString>

#include <optional>

namespace quillet {

// The chosen font, as the font dialog reads and writes it.
struct FontChoice
{
    QString F_Name;
    QString F_Style;
    qint16 F_Size = 0;
    bool F_Strickthrough = false;
    bool F_Underline = false;
};

// The main window's record of its document and of the one-level undo.
struct WindowState
{
    qint32 HeightReserve = 0; // twips of the outer height not given to the text area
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

} // namespace quillet
