#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>

// Date-times are counted in days since 30 December 1899, the time of day being the fraction.
using TDateTime = double;

TDateTime ToTDateTime(const QDateTime& moment);
QDateTime FromTDateTime(TDateTime value);
// A duration in seconds as a date-time (the fraction of days).
TDateTime SecondsToTDateTime(qint64 seconds);
// Hours, minutes and seconds of the time of day of a date-time, as seconds (whole days ignored).
qint64 TimeOfDaySeconds(TDateTime value);

// The user's date and time conventions that the file formats depend on.
struct DateTimeFormat {
    enum class Order { MonthDayYear, DayMonthYear, YearMonthDay };
    char dateSeparator = '/';
    char timeSeparator = ':';
    Order order = Order::MonthDayYear;

    static DateTimeFormat fromLocale(const QLocale& locale);
};

// "mm/dd/yy hh:mm:ss" with the user's separators standing for "/" and ":".
QByteArray DateTimeToText(TDateTime value, const DateTimeFormat& format);

// Reads text written by DateTimeToText (or typed in the user's short date order). A two-digit
// year is placed in the century of `currentYear`. Text that cannot be read gives 0.
TDateTime TextToDateTime(const QByteArray& text, const DateTimeFormat& format, int currentYear);
