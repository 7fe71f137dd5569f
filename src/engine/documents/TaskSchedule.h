#pragma once

#include "platform/DateTimeText.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

class TTKTask;

// A task's schedule: the text in its Schedule field and the moment in NextRun. The text names
// the kind of schedule; the moment of a once, daily or weekly schedule lives in NextRun only
// (the times in the text are for display). Every moment is local wall-clock time.
class TaskSchedule {
public:
    enum class Kind { None, Now, Once, Every, Daily, Weekly, OneOff };

    // Weekdays indexed 0 = Sunday through 6 = Saturday.
    using WeekDaySet = std::array<bool, 7>;

    // The kind a text stands for, by its beginning (case as written). Empty text is None; any
    // other text (a moment chosen in the task editor, for example) is a one-off.
    static Kind KindOf(const QByteArray& schedule);

    struct Interval {
        int hours = 0;
        int minutes = 0;
    };
    // The hours and minutes of "Every H hours, M mins". Text that is not a whole number gives no
    // value and, in `error`, the conversion message. Negative numbers count as 0.
    static std::optional<Interval> ReadInterval(const QByteArray& schedule, QString* error = nullptr);
    // The weekdays whose three-letter names ("Sun" ... "Sat") occur anywhere in the text.
    static WeekDaySet ReadWeekDays(const QByteArray& schedule);
    // The three-letter name of a day of the week, Sunday at 0.
    static const char* WeekDayName(int sundayBased);

    // The message of a text that is not a whole number.
    static QString NotAnInteger(const QString& text);
    // A whole number as the fields and the interval text hold it; nullopt when it is not one.
    static std::optional<int> ParseInteger(const QString& text);

    // True when the task is Scheduled and either runs "Now" or `now` has reached its NextRun
    // (a NextRun of 0 is due at once).
    static bool IsDue(const TTKTask& task, TDateTime now);

    // Moves NextRun (and Status) on after a run that ended at `now`, by the kind of schedule:
    // "Now" clears the schedule and the next run; an interval counts from `now`; daily and
    // weekly schedules advance to their first occurrence not before `now`, keeping the time of
    // day; everything else is left alone. Saves the task when it changed it. False (and the
    // task unchanged) when an interval text cannot be read; `error` then holds the message.
    static bool RescheduleTask(TTKTask& task, TDateTime now, QString* error = nullptr);

    // The first moment from `start` on, in steps of whole days, that is not earlier than `now`
    // and falls on a chosen weekday. `start` itself when it qualifies. With no day chosen, none.
    static std::optional<TDateTime> NextOccurrence(TDateTime start, TDateTime now, const WeekDaySet& days);

    // 0 = Sunday through 6 = Saturday.
    static int WeekDayOf(TDateTime value);
    // Moments compared to the millisecond, free of the rounding of fractions of days.
    static qint64 Msecs(TDateTime value);
};
