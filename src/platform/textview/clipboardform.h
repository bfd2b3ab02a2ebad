#pragma once

#include <QString>

class QMimeData;

namespace quillet {

// The document holds CR LF line breaks; the desktop's other programs expect LF on the clipboard.
// Copy turns CR LF into LF. Paste turns LF, alone or after a CR, into CR LF and keeps a lone CR,
// which other programs no longer use as a line break. A byte stand-in (documentcodec.h) goes as
// U+FFFD either way: pasted text never turns into a stray byte of the file.
QString toClipboardForm(const QString& documentText);
QString fromClipboardForm(const QString& clipboardText);

// Data for the clipboard, the selection or a drag: the clipboard form for other programs, and the
// document's own characters for this program, so a lone LF or a CR before a break comes back as
// it went.
QMimeData* newDocumentMimeData(const QString& documentText);
// The document form of what `data` carries: its own characters where this program made it (a
// byte stand-in as U+FFFD), else its plain text in clipboard form.
QString documentTextOf(const QMimeData& data);
bool carriesDocumentText(const QMimeData& data);

} // namespace quillet
