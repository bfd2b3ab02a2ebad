#pragma once

#include <QString>

namespace quillet {

// The document holds CR LF line breaks; the desktop's other programs expect LF on the clipboard.
// Copy turns CR LF into LF. Paste turns LF, alone or after a CR, into CR LF and keeps a lone CR,
// which other programs no longer use as a line break.
QString toClipboardForm(const QString& documentText);
QString fromClipboardForm(const QString& clipboardText);

} // namespace quillet
