#include "platform/forms/clocktexts.h"

#include <QRegularExpression>

namespace quillet {

QString longTimeFormat(const QLocale& locale)
{
    // The zone with what only belongs to it: its brackets, a comma before it ("HH:mm:ss, t") and
    // the blanks around it, so that "h:mm:ss AP t" becomes "h:mm:ss AP" and "t HH:mm:ss"
    // "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral(R"(\s*,?\s*[(\[]?t+[)\]]?\s*)"));
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    qsizetype pos = 0;
    while (pos < format.size()) {
        if (format[pos] == u'\'') {
            // Quoted literal text ("'kl'.") may hold a "t" of its own and stays as it is.
            const qsizetype close = format.indexOf(u'\'', pos + 1);
            const qsizetype end = close < 0 ? format.size() : close + 1;
            result += format.sliced(pos, end - pos);
            pos = end;
        } else {
            qsizetype end = format.indexOf(u'\'', pos);
            if (end < 0)
                end = format.size();
            result += format.sliced(pos, end - pos).replace(zone, QStringLiteral(" "));
            pos = end;
        }
    }
    return result.trimmed();
}

QString longTimeText(const QTime& time)
{
    return longTimeText(time, QLocale::system());
}

QString longTimeText(const QTime& time, const QLocale& locale)
{
    return locale.toString(time, longTimeFormat(locale));
}

QString shortDateFormat(const QLocale& locale)
{
    return locale.dateFormat(QLocale::ShortFormat);
}

QString shortDateText(const QDate& date)
{
    return shortDateText(date, QLocale::system());
}

QString shortDateText(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, shortDateFormat(locale));
}

} // namespace quillet
