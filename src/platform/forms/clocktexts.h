#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace quillet {

// The locale's long time format with its time-zone part removed: the status bar and the Time/Date
// command show a wall-clock time, and a zone name there would only be noise.
QString longTimeFormat(const QLocale& locale = QLocale::system());
QString longTimeText(const QTime& time);
QString longTimeText(const QTime& time, const QLocale& locale);

QString shortDateFormat(const QLocale& locale = QLocale::system());
QString shortDateText(const QDate& date);
QString shortDateText(const QDate& date, const QLocale& locale);

} // namespace quillet
