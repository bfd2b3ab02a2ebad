#pragma once

#include "platform/files/documentcodec.h"
#include "platform/files/linebreaks.h"
#include "platform/text/piecetext.h"

#include <QString>

#include <functional>

namespace quillet {

struct SaveOutcome
{
    enum class Result {
        Saved,
        // Not written, and `error` says why.
        Failed,
        // Not written because the user said no, or because the text reaches the part of its file
        // that another program changed, which the window is told of on its own: nothing to say.
        Declined,
    } result
        = Result::Failed;
    QString error;
    // The encoding the file was written in: the document's, or UTF-8 where the user agreed.
    TextEncoding encoding = TextEncoding::Utf8;
};

// Saves `text`, as the window holds it (a save adds the final break), to `path` in `encoding`
// with `breaks`. When the text has characters the encoding cannot hold, `mayUseUtf8` is asked
// with the problem, before anything is written. Nothing is reported saved that was not: a text
// whose file can no longer be read as it was indexed writes nothing, and the file stays as it
// was. The write is a save section: the program does not end inside it, and a second save does
// not start inside it.
SaveOutcome saveText(const PieceText& text, const QString& path, TextEncoding encoding,
    LineBreaks breaks, const std::function<bool(const QString& problem)>& mayUseUtf8);

} // namespace quillet
