/*
 * Reads a task's schedule text and works out when the task runs next. The text's first word picks
 * the kind. The "Every" kind takes its hours and minutes from fixed phrases, and the "Weekly" kind
 * takes three-letter day names found anywhere in the text. Times are TDateTime values counted in
 * days, compared after rounding to whole milliseconds. RescheduleTask is called after a run: it
 * sets NextRun, and for the timed kinds also the status, and saves the task.
 */
#include "engine/documents/TaskSchedule.h"

#include "engine/documents/TTKTask.h"

#include <cmath>

namespace {

// TDateTime counts days with the time as the fraction, so this turns a day into milliseconds.
constexpr qint64 kMsecsPerDay = 86400000;

// The text between the first `open` and the first `close` after it; empty when either is
// missing.
QByteArray Between(const QByteArray& text, const QByteArray& open, const QByteArray& close) {
    // Worked case: in "Every 2 hours, 30 mins", opening "Every " and closing " hours" give "2".
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return {};
    const qsizetype from = start + open.size();
    const qsizetype end = text.indexOf(close, from);
    if (end < 0)
        return {};
    return text.mid(from, end - from);
}

} // namespace

TaskSchedule::Kind TaskSchedule::KindOf(const QByteArray& schedule) {
    if (schedule.isEmpty())
        return Kind::None;
    // Matched by prefix in this order; any other non-empty text, such as "Tomorrow", is OneOff.
    if (schedule.startsWith("Now"))
        return Kind::Now;
    if (schedule.startsWith("Once"))
        return Kind::Once;
    if (schedule.startsWith("Every"))
        return Kind::Every;
    if (schedule.startsWith("Daily"))
        return Kind::Daily;
    if (schedule.startsWith("Weekly"))
        return Kind::Weekly;
    return Kind::OneOff;
}

QString TaskSchedule::NotAnInteger(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

std::optional<int> TaskSchedule::ParseInteger(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<TaskSchedule::Interval> TaskSchedule::ReadInterval(const QByteArray& schedule, QString* error) {
    const QString hoursText = QString::fromLatin1(Between(schedule, "Every ", " hours"));
    const QString minutesText = QString::fromLatin1(Between(schedule, "hours, ", " mins"));
    const std::optional<int> hours = ParseInteger(hoursText);
    // Minutes are parsed only when the hours parsed, so the error names the first bad field:
    // "Every x hours, 5 mins" reports 'x'.
    const std::optional<int> minutes = hours ? ParseInteger(minutesText) : std::nullopt;
    if (!hours || !minutes) {
        if (error)
            *error = NotAnInteger(hours ? minutesText : hoursText);
        return std::nullopt;
    }
    // A negative interval would make the task due again the moment each run ends, for ever.
    return Interval{std::max(*hours, 0), std::max(*minutes, 0)};
}

const char* TaskSchedule::WeekDayName(int sundayBased) {
    static const char* const names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // Wraps any integer into 0 to 6, so -1 gives "Sat" and 8 gives "Mon".
    return names[((sundayBased % 7) + 7) % 7];
}

TaskSchedule::WeekDaySet TaskSchedule::ReadWeekDays(const QByteArray& schedule) {
    WeekDaySet days{};
    for (int i = 0; i < 7; ++i)
        days[i] = schedule.contains(WeekDayName(i));
    return days;
}

qint64 TaskSchedule::Msecs(TDateTime value) {
    // Rounded to whole milliseconds, so two times that differ only by floating-point error compare
    // as equal.
    return std::llround(value * double(kMsecsPerDay));
}

int TaskSchedule::WeekDayOf(TDateTime value) {
    // Qt numbers Monday 1 to Sunday 7; taking the remainder by 7 makes Sunday 0, matching
    // WeekDayName.
    return FromTDateTime(value).date().dayOfWeek() % 7;
}

bool TaskSchedule::IsDue(const TTKTask& task, TDateTime now) {
    if (task.Status != tsScheduled)
        return false;
    // "Now" is due at once whatever NextRun says; a task that is not scheduled is never due.
    return task.Schedule == "Now" || Msecs(now) >= Msecs(task.NextRun);
}

std::optional<TDateTime> TaskSchedule::NextOccurrence(TDateTime start, TDateTime now,
                                                      const WeekDaySet& days) {
    if (std::none_of(days.begin(), days.end(), [](bool d) { return d; }))
        return std::nullopt;
    TDateTime candidate = start;
    // Worked case: start Monday 09:00 and now Wednesday 10:00 leave 2 days 1 hour behind, which
    // rounds up to 3 days and gives Thursday 09:00, keeping the time of day.
    const qint64 behind = Msecs(now) - Msecs(candidate);
    if (behind > 0) {
        // Whole days at once: a NextRun of long ago (or of 0) must not cost a day per step.
        candidate += double((behind + kMsecsPerDay - 1) / kMsecsPerDay);
    }
    // At least one day is set, so this loop takes at most six steps.
    while (!days[WeekDayOf(candidate)])
        candidate += 1.0;
    return candidate;
}

bool TaskSchedule::RescheduleTask(TTKTask& task, TDateTime now, QString* error) {
    switch (KindOf(task.Schedule)) {
    case Kind::Now:
        // A run started "Now" uses up its schedule: the text is cleared, NextRun becomes 0 and the
        // status is left as it is.
        task.NextRun = 0;
        task.Schedule.clear();
        task.Save();
        return true;
    case Kind::Every: {
        const std::optional<Interval> interval = ReadInterval(task.Schedule, error);
        if (!interval)
            return false;
        // Counted from now rather than from the old NextRun; 2 hours and 30 minutes add 0.10417 of
        // a day.
        task.NextRun = now + interval->hours / 24.0 + interval->minutes / 1440.0;
        task.Status = tsScheduled;
        task.Save();
        return true;
    }
    case Kind::Daily:
    case Kind::Weekly: {
        const WeekDaySet days = KindOf(task.Schedule) == Kind::Daily
                                    ? WeekDaySet{true, true, true, true, true, true, true}
                                    : ReadWeekDays(task.Schedule);
        // Starting from the old NextRun keeps the time of day the user picked.
        const std::optional<TDateTime> next = NextOccurrence(task.NextRun, now, days);
        // A weekly text without a day (only written by hand) names no occurrence at all.
        if (!next)
            return true;
        task.NextRun = *next;
        task.Status = tsScheduled;
        task.Save();
        return true;
    }
    case Kind::None:
    case Kind::Once:
    case Kind::OneOff:
        // These kinds leave the task untouched; only an "Every" text with a bad number returns
        // false.
        return true;
    }
    return true;
}
