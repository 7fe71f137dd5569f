/*
 * Checks the conversion between QDateTime and a double day count from midnight of 1899-12-30,
 * where the fraction is the time of day. It also checks text whose separators and order come from
 * a QLocale. The tests use pinned locales so the results do not depend on the machine. In every
 * case shown, DateTimeToText writes month, day and two-digit year whatever the locale's order.
 * TextToDateTime reads such text back, using a current year to place two-digit years in its
 * century.
 */
#include "platform/DateTimeText.h"

#include <gtest/gtest.h>

namespace {

// One second as a fraction of a day; tolerances use it, so kSecond / 10 allows a tenth of a
// second.
constexpr double kSecond = 1.0 / 86400.0;

// Hours, minutes and seconds default to midnight, so At(y, mo, d) is the start of that day.
QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

TEST(DateTimeText, DaysSinceTheBaseDate) {
    struct Case {
        QDateTime moment;
        double value;
    } cases[] = {
        {At(1899, 12, 30), 0.0},
        {At(1899, 12, 31), 1.0},
        {At(1900, 1, 1, 12), 2.5},
        {At(1899, 12, 30, 6), 0.25},
        {At(1899, 12, 30, 0, 5), 5 * 60 * kSecond},
        {At(2000, 1, 1), 36526.0},
        {At(2026, 12, 12, 18), 46368.75},
        {At(1899, 12, 29), -1.0},
    };
    // Worked example: 1899-12-30 to 1900-01-01 is 2 days, and the century to 2000-01-01 adds 36500
    // days plus 24 leap days (1900 is not one), giving 36526. Days before the base are negative.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment.toString(Qt::ISODate).toStdString());
        EXPECT_NEAR(ToTDateTime(c.moment), c.value, 1e-9);
        EXPECT_EQ(FromTDateTime(c.value), c.moment);
    }
    // An invalid moment converts to zero, the same value as the base date.
    EXPECT_EQ(ToTDateTime(QDateTime()), 0.0);
}

TEST(DateTimeText, RoundTripToTheSecond) {
    const QDateTime moments[] = {At(2026, 3, 1, 23, 59, 59), At(1999, 12, 31, 0, 0, 1),
                                 At(2038, 1, 19, 3, 14, 8)};
    for (const QDateTime& m : moments)
        EXPECT_EQ(FromTDateTime(ToTDateTime(m)), m) << m.toString(Qt::ISODate).toStdString();
    // A fraction just short of a whole day rounds up to the next midnight, never to 24:00.
    EXPECT_EQ(FromTDateTime(1.0 - 1e-12), At(1899, 12, 31));
}

// SecondsToTDateTime turns a duration into a day fraction, and TimeOfDaySeconds takes the fraction
// back to whole seconds within one day.
TEST(DateTimeText, Durations) {
    EXPECT_NEAR(SecondsToTDateTime(300), 300 * kSecond, 1e-12);
    EXPECT_EQ(TimeOfDaySeconds(SecondsToTDateTime(300)), 300);
    EXPECT_EQ(TimeOfDaySeconds(SecondsToTDateTime(86399)), 86399);
    // Whole days are ignored.
    EXPECT_EQ(TimeOfDaySeconds(SecondsToTDateTime(3 * 86400 + 61)), 61);
    // 46368.75 carries 0.75 of a day, which is 18 hours.
    EXPECT_EQ(TimeOfDaySeconds(46368.75), 18 * 3600);
}

TEST(DateTimeText, FormatsFromPinnedLocales) {
    using Order = DateTimeFormat::Order;
    struct Case {
        const char* locale;
        char date;
        char time;
        Order order;
    } cases[] = {
        {"en_US", '/', ':', Order::MonthDayYear}, {"de_DE", '.', ':', Order::DayMonthYear},
        {"fi_FI", '.', '.', Order::DayMonthYear}, {"en_GB", '/', ':', Order::DayMonthYear},
        {"nl_NL", '-', ':', Order::DayMonthYear}, {"sv_SE", '-', ':', Order::YearMonthDay},
        {"ja_JP", '/', ':', Order::YearMonthDay},
    };
    // Each locale is expected to give its own date separator, time separator and field order; of
    // these, only fi_FI puts '.' between hours and minutes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const DateTimeFormat f = DateTimeFormat::fromLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(f.dateSeparator, c.date);
        EXPECT_EQ(f.timeSeparator, c.time);
        EXPECT_EQ(f.order, c.order);
    }
}

TEST(DateTimeText, WritesMonthDayYearWithTheUsersSeparators) {
    const double moment = ToTDateTime(At(2026, 4, 3, 7, 8, 9));
    struct Case {
        const char* locale;
        QByteArray text;
    } cases[] = {
        {"en_US", "04/03/26 07:08:09"}, {"de_DE", "04.03.26 07:08:09"}, {"fi_FI", "04.03.26 07.08.09"},
        {"en_GB", "04/03/26 07:08:09"}, {"sv_SE", "04-03-26 07:08:09"},
    };
    // Only the separators follow the locale: 2026-04-03 becomes 04/03/26 even under en_GB and
    // sv_SE, whose own orders differ.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const DateTimeFormat f = DateTimeFormat::fromLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(DateTimeToText(moment, f), c.text);
        // Whatever the user's order, the text reads back as the moment written: never swapped.
        EXPECT_NEAR(TextToDateTime(c.text, f, 2026), moment, kSecond / 10);
    }
}

// The whole year is tried, so no day whose day and month could be swapped, such as 04/03, comes
// back as another date.
TEST(DateTimeText, EveryDayOfAYearRoundTripsInEveryOrder) {
    for (const char* locale : {"en_US", "de_DE", "ja_JP", "fi_FI"}) {
        const DateTimeFormat f = DateTimeFormat::fromLocale(QLocale(QString::fromLatin1(locale)));
        for (QDate d(2026, 1, 1); d.year() == 2026; d = d.addDays(1)) {
            const double v = ToTDateTime(QDateTime(d, QTime(13, 45, 30)));
            const QByteArray text = DateTimeToText(v, f);
            ASSERT_NEAR(TextToDateTime(text, f, 2026), v, kSecond / 10) << locale << " " << text.constData();
        }
    }
}

// Five minutes past the base date falls on 1899-12-30, so it prints as 12/30/99; read back with
// 2026 as the current year, 99 becomes 2099, so only the time of day is compared.
TEST(DateTimeText, ElapsedFiveMinutes) {
    const DateTimeFormat us = DateTimeFormat::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    const double elapsed = SecondsToTDateTime(5 * 60);
    const QByteArray text = DateTimeToText(elapsed, us);
    EXPECT_EQ(text, "12/30/99 00:05:00");
    // Read back the year lands in the current century; only the time of day counts.
    EXPECT_EQ(TimeOfDaySeconds(TextToDateTime(text, us, 2026)), 300);
    const DateTimeFormat de = DateTimeFormat::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DateTimeToText(elapsed, de), "12.30.99 00:05:00");
    EXPECT_EQ(TimeOfDaySeconds(TextToDateTime(DateTimeToText(elapsed, de), de, 2026)), 300);
}

TEST(DateTimeText, TwoDigitYearsInTheCurrentCentury) {
    const DateTimeFormat f; // "/" and ":", month/day/year
    struct Case {
        QByteArray text;
        int currentYear;
        QDateTime expected;
    } cases[] = {
        {"12/31/99 23:59:59", 2026, At(2099, 12, 31, 23, 59, 59)},
        {"01/02/03 04:05:06", 2026, At(2003, 1, 2, 4, 5, 6)},
        {"01/02/03 04:05:06", 1999, At(1903, 1, 2, 4, 5, 6)},
        {"01/02/2003 04:05:06", 1999, At(2003, 1, 2, 4, 5, 6)}, // four digits are taken as they are
        {"12/30/1899 00:05:00", 2026, At(1899, 12, 30, 0, 5)},
        {"02/29/24", 2026, At(2024, 2, 29)}, // a date alone is midnight
        {"02/29/24 10:30", 2026, At(2024, 2, 29, 10, 30)},
    };
    // Two-digit years take the century of currentYear: 99 with 2026 gives 2099, and 03 with 1999
    // gives 1903.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(FromTDateTime(TextToDateTime(c.text, f, c.currentYear)), c.expected);
    }
}

TEST(DateTimeText, DayMonthYearTextTypedByHandIsReadInTheUsersOrder) {
    const DateTimeFormat de = DateTimeFormat::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    // 25 cannot be a month: the user's own order applies.
    EXPECT_EQ(FromTDateTime(TextToDateTime("25.12.26 10:00:00", de, 2026)), At(2026, 12, 25, 10));
    // The year-first order of ja_JP reads a leading four-digit year.
    const DateTimeFormat jp = DateTimeFormat::fromLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_EQ(FromTDateTime(TextToDateTime("2026/12/25 10:00:00", jp, 2026)), At(2026, 12, 25, 10));
}

TEST(DateTimeText, UnreadableTextGivesZero) {
    const DateTimeFormat f;
    const QByteArray texts[] = {
        "",
        "   ",
        "never",
        "12/30",
        "13/13/26 00:00:00",
        "02/30/26",
        "12/30/99 24:00:00",
        "12/30/99 00:60:00",
        "12/30/99 00:00:61",
        "1/2/3/4/5/6/7",
        "00/00/00 00:00:00",
    };
    // Each of these gives 0.0: no fields, a word, too few fields, month 13, February 30, hour 24,
    // minute 60, second 61, too many fields, or zero month and day.
    for (const QByteArray& t : texts)
        EXPECT_EQ(TextToDateTime(t, f, 2026), 0.0) << t.constData();
}

} // namespace
