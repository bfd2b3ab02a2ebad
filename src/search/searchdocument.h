#pragma once

#include "platform/text/piecetext.h"

#include <QString>

namespace quillet {

// The document the search commands read and select in, as its text box shows it: offsets are
// 0-based and a line break counts two.
class SearchDocument
{
public:
    virtual ~SearchDocument() = default;

    virtual qsizetype length() const = 0;
    virtual QString text() const = 0;
    // A cheap snapshot of the text.
    virtual PieceText content() const = 0;
    virtual qsizetype selStart() const = 0;
    virtual QString selText() const = 0;
    virtual void select(qsizetype start, qsizetype length) = 0;
    // Replaces the selection; the caret ends just after the new text, with nothing selected.
    virtual void setSelText(const QString& text) = 0;
};

} // namespace quillet
