#pragma once

#include "platform/DateTimeText.h"

#include <QLocale>
#include <QString>

// How dates and times are shown to the user: the user's short date format and long time format
// (the time with seconds). Files never use these; they keep DateTimeToText.
class DateTimeDisplay {
public:
    // Patterns as QDate::toString and QTime::toString take them.
    DateTimeDisplay(QString datePattern, QString timePattern)
        : datePattern_(std::move(datePattern)), timePattern_(std::move(timePattern)) {}

    // The locale's short date and long time, without the time zone the long form may carry.
    static DateTimeDisplay fromLocale(const QLocale& locale);

    QString Date(TDateTime value) const;
    QString Time(TDateTime value) const;
    // Date and time separated by one blank, as the task list shows moments.
    QString DateTime(TDateTime value) const;
    // The same, empty when the value is 0 (no moment).
    QString DateTimeOrEmpty(TDateTime value) const { return value == 0 ? QString() : DateTime(value); }

    const QString& datePattern() const { return datePattern_; }
    const QString& timePattern() const { return timePattern_; }

private:
    QString datePattern_;
    QString timePattern_;
};
