#include "schedule/DateTimeDisplay.h"

#include <QRegularExpression>

DateTimeDisplay DateTimeDisplay::fromLocale(const QLocale& locale) {
    QString time = locale.timeFormat(QLocale::LongFormat);
    // The long form names the time zone ("t"); a moment of a schedule is local wall-clock time.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    time.replace(zone, QStringLiteral(" "));
    time = time.trimmed();
    if (time.isEmpty())
        time = QStringLiteral("HH:mm:ss");
    return DateTimeDisplay(locale.dateFormat(QLocale::ShortFormat), time);
}

QString DateTimeDisplay::Date(TDateTime value) const {
    return FromTDateTime(value).date().toString(datePattern_);
}

QString DateTimeDisplay::Time(TDateTime value) const {
    return FromTDateTime(value).time().toString(timePattern_);
}

QString DateTimeDisplay::DateTime(TDateTime value) const {
    return Date(value) + ' ' + Time(value);
}
