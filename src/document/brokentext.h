#pragma once

#include "platform/text/piecetext.h"

namespace quillet {

// Whether `text` reaches into the part of its file that another program shortened or rewrote
// while it was read on demand, which reads as blanks.
bool holdsBrokenText(const PieceText& text);

// `text` without that part: the characters still read from the file and every added one.
PieceText intactPart(const PieceText& text);

} // namespace quillet
