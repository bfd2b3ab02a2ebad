#include "platform/textview/displayform.h"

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

QString toDisplayForm(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') {
            shown.append(u'\n');
            ++i;
        } else {
            shown.append(displayStandIn(c));
        }
    }
    return shown;
}

} // namespace quillet
