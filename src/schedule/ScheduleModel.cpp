/*
 * Keeps the Schedule Task dialog's control values and, after each change, recomputes the schedule
 * text, the next run time and the two labels. Each change handler stores its values and calls
 * Select, which records the kind and runs RefreshSchedule, so a successful refresh describes the
 * most recently touched kind. Moments are TDateTime day counts, with the time of day as a fraction
 * of a day, and the clock supplies "now" for each computation. OkClick then judges the state the
 * last refresh left.
 */
#include "schedule/ScheduleModel.h"

#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "engine/documents/TaskSchedule.h"

#include <QDateTime>

// The results stay empty until FormShow or a change handler runs a refresh.
ScheduleModel::ScheduleModel(const Clock& clock, DateTimeDisplay display)
    : clock_(clock), display_(std::move(display)) {
    const QDateTime now = clock_.now();
    atDate_ = now.date();
    atTime_ = now.time();
}

// The At pickers are reset to now even if they were changed before, and the results are then
// computed for whichever kind is selected.
void ScheduleModel::FormShow() {
    const QDateTime now = clock_.now();
    atDate_ = now.date();
    atTime_ = now.time();
    RefreshSchedule();
}

void ScheduleModel::Select(Kind kind) {
    kind_ = kind;
    RefreshSchedule();
}

void ScheduleModel::AtChange(const QDate& date, const QTime& time) {
    atDate_ = date;
    atTime_ = time;
    Select(Kind::At);
}

void ScheduleModel::EveryChange(const QString& hours, const QString& minutes) {
    hoursText_ = hours;
    minutesText_ = minutes;
    Select(Kind::Every);
}

void ScheduleModel::DailyChange(const QTime& at) {
    dailyAt_ = at;
    Select(Kind::Daily);
}

void ScheduleModel::WeeklyChange(const QTime& at, const DayBoxes& days) {
    weeklyAt_ = at;
    days_ = days;
    Select(Kind::Weekly);
}

void ScheduleModel::SetDay(Day day, bool checked) {
    // Day indexes days_ directly, with Mon at 0, matching the order of the boxes. Unchecking every
    // box still selects Weekly and leaves weekDays_ empty, which OkClick refuses.
    days_[day] = checked;
    Select(Kind::Weekly);
}

QString ScheduleModel::Moment(TDateTime value) const {
    // Two blanks separate date and time here, unlike the single blank of
    // DateTimeDisplay::DateTime.
    return display_.Date(value) + "  " + display_.Time(value);
}

bool ScheduleModel::RefreshEvery() {
    // The fields are put right first (their up-down buttons stop at 0; the clock face has no
    // more than 23 hours and 59 minutes); the text shown is then the text used.
    auto normalise = [this](QString& text, int most) {
        // An empty field counts as 0 and is written back as "0".
        if (text.isEmpty())
            text = QStringLiteral("0");
        const std::optional<int> value = TaskSchedule::ParseInteger(text);
        // A non-number stops the refresh: error_ holds the message and the earlier results stay as
        // they were.
        if (!value) {
            error_ = TaskSchedule::NotAnInteger(text);
            return std::optional<int>();
        }
        // Out-of-range values are written back as the limit, so "30" hours becomes "23" and "-5"
        // becomes "0", and the labels show the corrected text.
        if (*value > most)
            text = QString::number(most);
        else if (*value < 0)
            text = QStringLiteral("0");
        return std::optional<int>(std::clamp(*value, 0, most));
    };
    const std::optional<int> hours = normalise(hoursText_, 23);
    if (!hours)
        return false;
    const std::optional<int> minutes = normalise(minutesText_, 59);
    if (!minutes)
        return false;
    // Hours and minutes are added as fractions of a day: 2 hours and 30 minutes add 2/24 +
    // 30/1440, about 0.1042, to now.
    nextRunTime_ = ToTDateTime(clock_.now()) + *hours / 24.0 + *minutes / 1440.0;
    nextRunLabel_ = " Next Run: " + Moment(nextRunTime_);
    const QString spoken = hoursText_ + " hours, " + minutesText_ + " mins";
    scheduleText_ = ("Every " + spoken).toUtf8();
    scheduleLabel_ = " Run every " + spoken;
    return true;
}

bool ScheduleModel::RefreshSchedule() {
    // The error is cleared first so that a good refresh lifts an earlier error from OkClick's
    // check.
    error_.clear();
    const QDateTime now = clock_.now();
    // Today's midnight as a day count; Daily and Weekly add the chosen time of day to it.
    const TDateTime today = ToTDateTime(QDateTime(now.date(), QTime(0, 0)));
    switch (kind_) {
    case Kind::At:
        // The pickers are used as they stand, even for a moment already past.
        nextRunTime_ = ToTDateTime(QDateTime(atDate_, atTime_));
        nextRunLabel_ = " Next Run: " + Moment(nextRunTime_);
        scheduleText_ = ("Once at " + Moment(nextRunTime_)).toUtf8();
        scheduleLabel_ = " Run once at " + Moment(nextRunTime_);
        return true;
    case Kind::Every:
        return RefreshEvery();
    case Kind::Daily: {
        const TDateTime at = today + dailyAt_.msecsSinceStartOfDay() / 86400000.0;
        // Daily at 12:00 with now at 13:05 is later, so the next run is tomorrow at 12:00. At
        // exactly 12:00:00.000 it is not later, so the run stays today.
        const bool later = now.time().msecsSinceStartOfDay() > dailyAt_.msecsSinceStartOfDay();
        nextRunTime_ = later ? at + 1.0 : at;
        nextRunLabel_ = " Next Run: " + Moment(nextRunTime_);
        // The text takes only the time of day from the next run, so adding a day does not change
        // it.
        scheduleText_ = ("Daily at " + display_.Time(nextRunTime_)).toUtf8();
        scheduleLabel_ = " Run daily at " + display_.Time(nextRunTime_);
        return true;
    }
    case Kind::Weekly: {
        weekDays_.clear();
        TaskSchedule::WeekDaySet chosen{}; // Sunday at 0
        for (int i = 0; i < 7; ++i) {
            if (!days_[i])
                continue;
            // The boxes start on Monday.
            weekDays_ += QStringLiteral(", ") + QLatin1String(TaskSchedule::WeekDayName(i + 1));
            // (i + 1) % 7 moves a box index to the Sunday-first numbering: Mon, box 0, becomes 1,
            // and Sun, box 6, becomes 0.
            chosen[(i + 1) % 7] = true;
        }
        // This drops the leading ", ", so two days read "A, B". With no day checked the result is
        // empty.
        weekDays_ = weekDays_.mid(2);
        const TDateTime start = today + weeklyAt_.msecsSinceStartOfDay() / 86400000.0;
        const QString at = display_.Time(start);
        scheduleLabel_ = " Run every " + weekDays_ + " of every week at " + at;
        scheduleText_ = ("Weekly every " + weekDays_ + " at " + at).toUtf8();
        // When NextOccurrence gives no value, the next run time and its label keep their earlier
        // values.
        if (const auto next = TaskSchedule::NextOccurrence(start, ToTDateTime(now), chosen)) {
            nextRunTime_ = *next;
            nextRunLabel_ = " Next Run: " + Moment(nextRunTime_);
        }
        return true;
    }
    }
    // Reached only for a Kind outside the four.
    return true;
}

bool ScheduleModel::OkClick(MessageSink& messages) {
    // The results of the last good refresh may belong to another kind: never hand them out
    // while a field holds text that is not a number.
    if (!error_.isEmpty()) {
        messages.error(error_);
        return false;
    }
    // A weekly schedule without a day refreshes without error, so it is refused here instead.
    if (kind_ == Kind::Weekly && weekDays_.isEmpty()) {
        messages.warning(QString::fromLatin1(kNoWeekDay));
        return false;
    }
    return true;
}
