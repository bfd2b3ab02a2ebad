#pragma once

#include <QString>

class QKeyEvent;

namespace quillet {

// Whether a key press carries text to type, as opposed to a command or a bare modifier.
bool carriesTypedText(const QKeyEvent& key);

// The document form of text that the user typed or an input method committed: every line break it
// means (CR LF, a lone CR or LF, the Unicode line and paragraph separators) becomes CR LF.
QString typedToDocumentText(const QString& typed);

} // namespace quillet
