#pragma once

#include "document/documentrecord.h"

#include <QString>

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

// The main window's record: its document's, and the room the status bar takes.
struct WindowState : DocumentRecord
{
    qint32 HeightReserve = 0; // twips of the outer height not given to the text area
};

} // namespace quillet
