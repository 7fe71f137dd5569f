/*
 * Converts between QDateTime and a day count from the base date, where the fraction is the time of
 * day, and writes and reads that count as "mm/dd/yy hh:mm:ss" text. Every conversion splits the
 * value into whole days from kBaseDate plus milliseconds of the day. DateTimeFormat::fromLocale
 * takes the separators and the field order from a QLocale. The text reader finds the runs of
 * digits, tries month/day/year first, and only then tries the locale's own order.
 */
#include "platform/DateTimeText.h"

#include <cmath>

namespace {

// Day 0 of the count. For example, noon on 31 December 1899 is 1.5.
const QDate kBaseDate(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 86400000;

// Takes the first character of the format that is not a letter, a space or a quote and is ASCII.
// For example, "dd.MM.yyyy" gives '.'. A format whose only separators are non-ASCII falls back to
// the default.
char FirstSeparator(const QString& format, char fallback) {
    for (QChar c : format) {
        if (c.isLetter() || c.isSpace() || c == '\'')
            continue;
        if (c.unicode() < 128)
            return static_cast<char>(c.unicode());
    }
    return fallback;
}

// An impossible part, such as month 13, 30 February or hour 24, gives an invalid result. The
// reader relies on that to try another field order.
QDateTime Compose(int year, int month, int day, int hour, int minute, int second) {
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

} // namespace

// An invalid moment also maps to 0, which is the base date itself. Example: 2 January 1900 at
// 06:00 is 3 days plus 21600000/86400000, which gives 3.25.
TDateTime ToTDateTime(const QDateTime& moment) {
    if (!moment.isValid())
        return 0;
    const qint64 days = kBaseDate.daysTo(moment.date());
    return static_cast<double>(days) +
           static_cast<double>(moment.time().msecsSinceStartOfDay()) / kMsecsPerDay;
}

QDateTime FromTDateTime(TDateTime value) {
    // floor, not truncation, so a value before the base date keeps a positive fraction. For
    // example, -0.25 becomes day -1 plus 0.75, which is 29 December 1899 at 18:00.
    double days = std::floor(value);
    qint64 msecs = std::llround((value - days) * kMsecsPerDay);
    // Rounding a fraction just below 1 can give 86400000 ms, which QTime cannot hold. That case
    // rolls over to 00:00 of the next day.
    if (msecs >= kMsecsPerDay) {
        days += 1;
        msecs -= kMsecsPerDay;
    }
    return QDateTime(kBaseDate.addDays(static_cast<qint64>(days)),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

// For example, 3600 seconds gives 1/24, about 0.0417.
TDateTime SecondsToTDateTime(qint64 seconds) {
    return static_cast<double>(seconds) / 86400.0;
}

qint64 TimeOfDaySeconds(TDateTime value) {
    const QDateTime dt = FromTDateTime(value);
    // Goes through FromTDateTime, so the value is rounded to milliseconds before the milliseconds
    // are dropped. For example, 1.5 gives 43200.
    return dt.time().msecsSinceStartOfDay() / 1000;
}

DateTimeFormat DateTimeFormat::fromLocale(const QLocale& locale) {
    DateTimeFormat f;
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    f.dateSeparator = FirstSeparator(date, '/');
    f.timeSeparator = FirstSeparator(locale.timeFormat(QLocale::ShortFormat), ':');
    // The order is judged by which of 'd', 'M' and 'y' appears first. "yyyy-MM-dd" gives
    // YearMonthDay and "dd.MM.yy" gives DayMonthYear. Any other format, including one with no 'd'
    // or no 'M', gives MonthDayYear.
    const qsizetype d = date.indexOf('d'), m = date.indexOf('M'), y = date.indexOf('y');
    if (y >= 0 && (m < 0 || y < m) && (d < 0 || y < d))
        f.order = Order::YearMonthDay;
    else if (d >= 0 && m >= 0 && d < m)
        f.order = Order::DayMonthYear;
    else
        f.order = Order::MonthDayYear;
    return f;
}

QByteArray DateTimeToText(TDateTime value, const DateTimeFormat& format) {
    const QDateTime dt = FromTDateTime(value);
    // Keeps the last two digits, padded with a zero. For example, 2024 gives "24" and 5 gives
    // "05".
    auto two = [](int n) { return QByteArray::number(n % 100).rightJustified(2, '0'); };
    const QDate d = dt.date();
    const QTime t = dt.time();
    QByteArray out;
    // Always month, day, year, whatever format.order says. Example: 3 February 2024 at 14:05:09
    // with '.' and ':' gives "02.03.24 14:05:09".
    out += two(d.month()) + format.dateSeparator + two(d.day()) + format.dateSeparator + two(d.year());
    out += ' ';
    out += two(t.hour()) + format.timeSeparator + two(t.minute()) + format.timeSeparator + two(t.second());
    return out;
}

TDateTime TextToDateTime(const QByteArray& text, const DateTimeFormat& format, int currentYear) {
    // The numbers of the text, whatever separates them.
    QList<int> numbers;
    QList<int> widths;
    qsizetype i = 0;
    // Any non-digit byte separates two numbers, so "02/03/24 14:05:09" yields six numbers.
    while (i < text.size()) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        int n = 0;
        int width = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            // Digits after the ninth still count toward the width but are not added, so n cannot
            // overflow an int. The width still marks the field as a long year.
            if (width < 9)
                n = n * 10 + (text[i] - '0');
            ++width;
            ++i;
        }
        numbers.append(n);
        widths.append(width);
    }
    // Only a date (3 numbers), a date with hour and minute (5), or a date with a full time (6) is
    // accepted. Any other count gives 0.
    if (numbers.size() != 3 && numbers.size() != 5 && numbers.size() != 6)
        return 0;
    const int hour = numbers.size() > 3 ? numbers[3] : 0;
    const int minute = numbers.size() > 4 ? numbers[4] : 0;
    const int second = numbers.size() > 5 ? numbers[5] : 0;
    auto fullYear = [&](int index) {
        const int y = numbers[index];
        // A year of one or two digits goes into the century of currentYear. With currentYear 2024,
        // "24" gives 2024 and "99" gives 2099. Longer years are taken as written.
        return widths[index] <= 2 ? (currentYear / 100) * 100 + y : y;
    };
    // The program writes month/day/year whatever the user's order; text in the user's own order
    // (typed by hand) is accepted when it is not a valid month/day/year.
    QDateTime dt = Compose(fullYear(2), numbers[0], numbers[1], hour, minute, second);
    // Example with DayMonthYear: "25/12/24" fails as month 25, then reads as 25 December.
    // "05/06/24" is a valid month/day/year, so it stays 6 May.
    if (!dt.isValid()) {
        switch (format.order) {
        case DateTimeFormat::Order::DayMonthYear:
            dt = Compose(fullYear(2), numbers[1], numbers[0], hour, minute, second);
            break;
        case DateTimeFormat::Order::YearMonthDay:
            // For "2024-03-05", month 2024 fails first. The retry then takes the year from the
            // first field and gives 5 March 2024.
            dt = Compose(fullYear(0), numbers[1], numbers[2], hour, minute, second);
            break;
        case DateTimeFormat::Order::MonthDayYear:
            break;
        }
    }
    return dt.isValid() ? ToTDateTime(dt) : 0;
}
