/*
 * Maps the document's characters to what the view shows: displayStandIn() swaps one character for
 * a visible mark, showStandIns() applies it in place, one unit for one, and toDisplayForm() builds
 * a new string that also folds each CR LF into one LF, so its length can be shorter than the
 * input's.
 */
#include "platform/textview/displayform.h"

#include "platform/files/documentcodec.h"

namespace quillet {

QChar displayStandIn(QChar c)
{
    switch (c.unicode()) {
    case u'\r':
        return QChar(0x240D);
    case u'\n':
        return QChar(0x240A);
    case 0x2028:
        return QChar(0x2424);
    case 0x2029:
        return QChar(0x00B6);
    case 0x0000:
        return QChar(0x2400);
    case 0xFDD0:
    case 0xFDD1:
    case 0xFFFC:
        return QChar(0xFFFD);
    default:
        return c;
    }
}

void showStandIns(QString& text)
{
    // Unit for unit, so an offset into `text` means the same place before and after.
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        // A byte of the file that is no UTF-8, unless it is the second half of a pair.
        if (isByteStandIn(unit) && !(i > 0 && text[i - 1].isHighSurrogate()))
            text[i] = QChar(QChar::ReplacementCharacter);
        else
            text[i] = displayStandIn(text[i]);
    }
}

QString toDisplayForm(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        // Both units of a CR LF are consumed and become one LF; a CR at the end or before any
        // other unit goes on to the checks below and shows as a visible mark.
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') {
            shown.append(u'\n');
            ++i;
        } else if (isByteStandIn(c.unicode()) && !(i > 0 && text[i - 1].isHighSurrogate())) {
            shown.append(QChar(QChar::ReplacementCharacter));
        } else {
            shown.append(displayStandIn(c));
        }
    }
    return shown;
}

} // namespace quillet
