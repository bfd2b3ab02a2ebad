#pragma once

#include "platform/text/piecetext.h"

namespace quillet {

// Where two texts differ: they agree on their first `prefix` and their last `suffix` characters,
// and the two never overlap in either text.
struct TextDifference
{
    qsizetype prefix = 0;
    qsizetype suffix = 0;
};

// Compares run by run without building either text; runs that share their characters (as the
// versions of one document mostly do) are taken as equal without reading them.
TextDifference findDifference(const PieceText& from, const PieceText& to);

} // namespace quillet
