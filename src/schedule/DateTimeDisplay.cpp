#include "schedule/DateTimeDisplay.h"

DateTimeDisplay DateTimeDisplay::fromLocale(const QLocale& locale) {
    // The long form names the time zone (a run of "t" outside quotes); a moment of a schedule
    // is local wall-clock time, so that part goes.
    const QString pattern = locale.timeFormat(QLocale::LongFormat);
    QString time;
    bool quoted = false;
    for (QChar c : pattern) {
        if (c == '\'')
            quoted = !quoted;
        if (quoted || c != 't')
            time += c;
    }
    time = time.simplified();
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
