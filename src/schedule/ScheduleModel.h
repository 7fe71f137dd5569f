#pragma once

#include "schedule/DateTimeDisplay.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <array>

class Clock;
class MessageSink;

// What the Schedule Task dialog computes: the controls' values, the kind of schedule chosen,
// and from them the schedule text, the next run and the two labels. The dialog shows this
// model; the command-line program fills it directly. Every change of a control selects its
// kind and refreshes the results, as the dialog's change handlers do.
class ScheduleModel {
public:
    enum class Kind { At, Every, Daily, Weekly };
    // Check boxes in the order they stand in the dialog: Monday first, Sunday last.
    enum Day { Mon, Tue, Wed, Thu, Fri, Sat, Sun };
    using DayBoxes = std::array<bool, 7>;

    static constexpr const char* kNoWeekDay = "A least one day must be selected for a weekly schedule.";

    ScheduleModel(const Clock& clock, DateTimeDisplay display);

    // -- controls --
    Kind kind() const { return kind_; }
    QDate atDate() const { return atDate_; }
    QTime atTime() const { return atTime_; }
    const QString& hoursText() const { return hoursText_; }
    const QString& minutesText() const { return minutesText_; }
    QTime dailyAt() const { return dailyAt_; }
    QTime weeklyAt() const { return weeklyAt_; }
    const DayBoxes& dayBoxes() const { return days_; }

    // Opening: the At pickers take today and the current time; the results are computed.
    void FormShow();
    // The radio buttons alone.
    void Select(Kind kind);
    // The handlers of the controls of each kind.
    void AtChange(const QDate& date, const QTime& time);
    void EveryChange(const QString& hours, const QString& minutes);
    void DailyChange(const QTime& at);
    void WeeklyChange(const QTime& at, const DayBoxes& days);
    void SetDay(Day day, bool checked);

    // Recomputes the results for the selected kind. False when an hours or minutes field is not
    // a whole number: the results then keep their last values and error() holds the message.
    bool RefreshSchedule();
    const QString& error() const { return error_; }

    // OK: refused with a warning when a weekly schedule has no day.
    bool OkClick(MessageSink& messages);

    // -- results --
    const QByteArray& ScheduleText() const { return scheduleText_; }
    TDateTime NextRunTime() const { return nextRunTime_; }
    const QString& WeekDays() const { return weekDays_; }
    const QString& ScheduleLabel() const { return scheduleLabel_; }
    const QString& NextRunLabel() const { return nextRunLabel_; }

private:
    bool RefreshEvery();
    QString Moment(TDateTime value) const;

    const Clock& clock_;
    DateTimeDisplay display_;

    Kind kind_ = Kind::At;
    QDate atDate_;
    QTime atTime_;
    QString hoursText_ = QStringLiteral("0");
    QString minutesText_ = QStringLiteral("0");
    QTime dailyAt_{12, 0, 0};
    QTime weeklyAt_{12, 0, 0};
    DayBoxes days_{};

    QByteArray scheduleText_;
    TDateTime nextRunTime_ = 0;
    QString weekDays_;
    QString scheduleLabel_;
    QString nextRunLabel_;
    QString error_;
};
