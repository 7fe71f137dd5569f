/*
 * Tests the schedule dialog's model and the rules that read schedule texts, decide whether a task
 * is due and move a task on to its next run. The dialog tests run ScheduleModel against a
 * FixedClock held at Saturday 12 December 2026, 10:00. They feed it the dialog's inputs through
 * the Change methods, then check the computed next run, the texts it writes and whether OkClick
 * accepts the result. The rule tests build TTKTask objects on an engine fixture and call
 * TaskSchedule::IsDue and RescheduleTask on them, checking what is saved to the task file as well
 * as what changes in memory.
 */
#include "engine/documents/TTKTask.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "schedule/ScheduleModel.h"
#include "engine/documents/TaskSchedule.h"

#include "engine/EngineFixture.h"

namespace {

// Every test moment falls in 2026, so a case only names the month, the day and the time of day.
QDateTime At(int month, int day, int h, int m, int s = 0) {
    return QDateTime(QDate(2026, month, day), QTime(h, m, s));
}

// The same moment as the engine's TDateTime, for values stored on tasks such as NextRun.
TDateTime T(int month, int day, int h, int m, int s = 0) {
    return ToTDateTime(At(month, day, h, m, s));
}

// Turns engine values back into QDateTime so that comparisons and failure messages use readable
// moments.
QDateTime Moment(TDateTime value) {
    return FromTDateTime(value);
}

// Fixed formats keep the expected texts independent of the machine's locale; for example
// "MM/dd/yyyy" writes Sunday as "12/13/2026".
const DateTimeDisplay kDisplay(QStringLiteral("MM/dd/yyyy"), QStringLiteral("HH:mm:ss"));

// 12 December 2026 is a Saturday, the 13th a Sunday.
constexpr int kSaturday = 12;
constexpr int kSunday = 13;

} // namespace

// ---- the dialog's computations --------------------------------------------------------------

class ScheduleDialogTest : public ::testing::Test {
protected:
    // Every fixture test starts at Saturday 10:00, and tests that need another moment set the
    // clock again.
    FixedClock clock{At(12, kSaturday, 10, 0)};
    ScheduleModel model{clock, kDisplay};
    ScriptedMessageSink messages;
};

// The next weekly run is the first chosen weekday, at the chosen time, that is not earlier than
// now, so a time equal to now still counts as today.
TEST_F(ScheduleDialogTest, WeeklyFindsTheNextChosenDayNotBeforeNow) {
    struct Case {
        const char* what;
        QDateTime now;
        QTime at;
        std::vector<ScheduleModel::Day> days;
        QDateTime expected;
    };
    // Trace of the first case: it is Sunday 10:00, so Sunday's 09:00 has already passed and the
    // run goes to the next Sunday, the 20th. In the last case the same moment with Mon also chosen
    // gives Monday the 14th instead.
    const Case cases[] = {
        {"Sunday 10:00, Sunday at 09:00: next week",
         At(12, kSunday, 10, 0),
         QTime(9, 0),
         {ScheduleModel::Sun},
         At(12, kSunday + 7, 9, 0)},
        {"Sunday 08:00, Sunday at 09:00: today",
         At(12, kSunday, 8, 0),
         QTime(9, 0),
         {ScheduleModel::Sun},
         At(12, kSunday, 9, 0)},
        {"exactly at the time: today",
         At(12, kSunday, 9, 0),
         QTime(9, 0),
         {ScheduleModel::Sun},
         At(12, kSunday, 9, 0)},
        {"Saturday, Mon and Sun: Sunday",
         At(12, kSaturday, 10, 0),
         QTime(9, 0),
         {ScheduleModel::Mon, ScheduleModel::Sun},
         At(12, kSunday, 9, 0)},
        {"Sunday after the time, Mon and Sun: Monday",
         At(12, kSunday, 10, 0),
         QTime(9, 0),
         {ScheduleModel::Sun, ScheduleModel::Mon},
         At(12, kSunday + 1, 9, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock.set(c.now);
        // Each case builds a fresh model on the newly set clock so that no earlier choice of days
        // carries over. FormShow runs before the change, as it does when the dialog opens.
        ScheduleModel m(clock, kDisplay);
        m.FormShow();
        // Value-initialised, so every day not listed in the case stays unticked; the array is
        // indexed by Day.
        ScheduleModel::DayBoxes boxes{};
        for (ScheduleModel::Day d : c.days)
            boxes[d] = true;
        m.WeeklyChange(c.at, boxes);
        EXPECT_EQ(m.kind(), ScheduleModel::Kind::Weekly);
        EXPECT_EQ(Moment(m.NextRunTime()), c.expected);
    }
}

// Days are listed Monday first whatever order they were ticked in, and the same text is what the
// rescheduling parses later.
TEST_F(ScheduleDialogTest, WeeklyTextsListTheDaysMondayFirst) {
    model.SetDay(ScheduleModel::Sun, true);
    model.SetDay(ScheduleModel::Mon, true);
    // Passing the model's own boxes applies the days ticked above together with the time.
    model.WeeklyChange(QTime(9, 0), model.dayBoxes());
    EXPECT_EQ(model.WeekDays(), "Mon, Sun");
    EXPECT_EQ(model.ScheduleText(), "Weekly every Mon, Sun at 09:00:00");
    EXPECT_EQ(model.ScheduleLabel(), " Run every Mon, Sun of every week at 09:00:00");
    // Now is Saturday 10:00, so the nearest chosen day is Sunday the 13th at 09:00. The label puts
    // two spaces between the date and the time.
    EXPECT_EQ(model.NextRunLabel(), " Next Run: 12/13/2026  09:00:00");
    EXPECT_TRUE(model.OkClick(messages));
    EXPECT_TRUE(messages.shown().isEmpty());

    // What the text says is what the rescheduling reads back.
    const TaskSchedule::WeekDaySet read = TaskSchedule::ReadWeekDays(model.ScheduleText());
    // The set starts at Sunday: index 0 is Sun and index 1 is Mon, so "Mon, Sun" sets the first
    // two entries.
    EXPECT_EQ(read, (TaskSchedule::WeekDaySet{true, true, false, false, false, false, false}));
}

// With no day chosen, the texts are still rewritten, but the next run and its label keep their
// last values, and OkClick refuses with exactly one warning.
TEST_F(ScheduleDialogTest, WeeklyWithoutADayCannotBeAccepted) {
    model.FormShow();
    const TDateTime before = model.NextRunTime();
    const QString labelBefore = model.NextRunLabel();
    // An empty brace list gives boxes that are all false.
    model.WeeklyChange(QTime(9, 0), {});
    EXPECT_EQ(model.WeekDays(), "");
    // The empty day list leaves two spaces between "every" and "at".
    EXPECT_EQ(model.ScheduleText(), "Weekly every  at 09:00:00");
    EXPECT_EQ(model.NextRunTime(), before);
    EXPECT_EQ(model.NextRunLabel(), labelBefore);
    EXPECT_FALSE(model.OkClick(messages));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages.shown()[0].text, "A least one day must be selected for a weekly schedule.");
}

// A daily time equal to the current time runs today, while one second earlier moves the run to
// tomorrow.
TEST_F(ScheduleDialogTest, DailyIsTodayUpToTheCurrentTimeThenTomorrow) {
    model.DailyChange(QTime(10, 0, 0)); // the current time of day
    EXPECT_EQ(Moment(model.NextRunTime()), At(12, kSaturday, 10, 0));
    EXPECT_EQ(model.ScheduleText(), "Daily at 10:00:00");
    EXPECT_EQ(model.ScheduleLabel(), " Run daily at 10:00:00");

    model.DailyChange(QTime(9, 59, 59)); // one second earlier than now
    // 09:59:59 is earlier than the clock's 10:00:00, so the run falls on Sunday the 13th.
    EXPECT_EQ(Moment(model.NextRunTime()), At(12, kSunday, 9, 59, 59));
    EXPECT_EQ(model.NextRunLabel(), " Next Run: 12/13/2026  09:59:59");
}

// FormShow starts in At mode with today's date and the current time. An At moment is taken as
// given even when it lies in the past.
TEST_F(ScheduleDialogTest, AtTakesAnyMomentEvenAPastOne) {
    model.FormShow();
    EXPECT_EQ(model.kind(), ScheduleModel::Kind::At);
    EXPECT_EQ(model.atDate(), QDate(2026, 12, kSaturday));
    EXPECT_EQ(Moment(model.NextRunTime()), At(12, kSaturday, 10, 0));

    // 1 December is earlier than the clock's Saturday the 12th, yet OkClick below still accepts
    // it.
    model.AtChange(QDate(2026, 12, 1), QTime(8, 30));
    EXPECT_EQ(Moment(model.NextRunTime()), At(12, 1, 8, 30));
    EXPECT_EQ(model.ScheduleText(), "Once at 12/01/2026  08:30:00");
    EXPECT_EQ(model.ScheduleLabel(), " Run once at 12/01/2026  08:30:00");
    EXPECT_EQ(model.NextRunLabel(), " Next Run: 12/01/2026  08:30:00");
    EXPECT_TRUE(model.OkClick(messages));
}

// Hours are clamped to 0..23 and minutes to 0..59, and an empty or negative field reads as 0. The
// next run is now plus hours*3600 + minutes*60 seconds: "24" and "75" show as 23 and 59, which
// gives Sunday 09:59.
TEST_F(ScheduleDialogTest, EveryClampsItsFieldsAndCountsFromNow) {
    struct Case {
        QString hours, minutes;
        QString shownHours, shownMinutes;
        qint64 seconds;
    };
    const Case cases[] = {
        {"0", "0", "0", "0", 0},
        {"2", "30", "2", "30", 2 * 3600 + 30 * 60},
        {"24", "75", "23", "59", 23 * 3600 + 59 * 60},
        {"", "", "0", "0", 0},
        {"-3", "5", "0", "5", 5 * 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.hours + "/" + c.minutes).toStdString());
        // The one fixture model is reused across cases; each change replaces the results of the
        // one before.
        model.EveryChange(c.hours, c.minutes);
        EXPECT_EQ(model.hoursText(), c.shownHours);
        EXPECT_EQ(model.minutesText(), c.shownMinutes);
        // "-3" clamps to 0 hours, so only the 5 minutes are added, giving 10:05.
        EXPECT_EQ(Moment(model.NextRunTime()), At(12, kSaturday, 10, 0).addSecs(c.seconds));
        // ScheduleText is a QByteArray, which is why the expected QString is converted to UTF-8.
        EXPECT_EQ(model.ScheduleText(),
                  ("Every " + c.shownHours + " hours, " + c.shownMinutes + " mins").toUtf8());
        EXPECT_EQ(model.ScheduleLabel(),
                  " Run every " + c.shownHours + " hours, " + c.shownMinutes + " mins");
    }
}

// Text that is not an integer sets an error and stays in the field as typed. The schedule text and
// next run keep the results of the last valid change, here the daily one.
TEST_F(ScheduleDialogTest, EveryWithTextThatIsNotANumberKeepsTheLastResults) {
    model.DailyChange(QTime(11, 0));
    const QByteArray text = model.ScheduleText();
    const TDateTime next = model.NextRunTime();
    model.EveryChange("2x", "0");
    EXPECT_FALSE(model.error().isEmpty());
    EXPECT_EQ(model.error(), "'2x' is not a valid integer value");
    EXPECT_EQ(model.hoursText(), "2x");
    EXPECT_EQ(model.ScheduleText(), text);
    EXPECT_EQ(model.NextRunTime(), next);
    // The daily results must not be taken for the interval the user is typing.
    EXPECT_FALSE(model.OkClick(messages));
    // The message OkClick shows is the model's error text, word for word.
    EXPECT_EQ(messages.texts(), QStringList{"'2x' is not a valid integer value"});

    // An empty minutes field reads as 0, so this pair is valid and clears the error.
    model.EveryChange("2", "");
    EXPECT_TRUE(model.error().isEmpty());
    EXPECT_EQ(model.ScheduleText(), "Every 2 hours, 0 mins");
}

// ---- reading texts back, the due test and rescheduling -------------------------------------

TEST(ScheduleRules, ReadsTheKindIntervalAndWeekdaysOfATextAsWritten) {
    using K = TaskSchedule::Kind;
    // KindOf goes by the exact leading words. An empty text is None, while a lowercase "every" and
    // a bare date both fall to OneOff.
    EXPECT_EQ(TaskSchedule::KindOf(""), K::None);
    EXPECT_EQ(TaskSchedule::KindOf("Now"), K::Now);
    EXPECT_EQ(TaskSchedule::KindOf("Once at 12/01/2026  08:30:00"), K::Once);
    EXPECT_EQ(TaskSchedule::KindOf("Every 2 hours, 30 mins"), K::Every);
    EXPECT_EQ(TaskSchedule::KindOf("Daily at 10:00:00"), K::Daily);
    EXPECT_EQ(TaskSchedule::KindOf("Weekly every Mon at 10:00:00"), K::Weekly);
    EXPECT_EQ(TaskSchedule::KindOf("every 2 hours, 30 mins"), K::OneOff);
    EXPECT_EQ(TaskSchedule::KindOf("12/24/2026 10:00"), K::OneOff);

    // On success the result carries the hours and minutes. On failure it tests false, and the
    // message is written when an error pointer is given.
    const auto interval = TaskSchedule::ReadInterval("Every 12 hours, 45 mins");
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->hours, 12);
    EXPECT_EQ(interval->minutes, 45);
    QString error;
    EXPECT_FALSE(TaskSchedule::ReadInterval("Every 2 hours, many mins", &error));
    EXPECT_EQ(error, "'many' is not a valid integer value");
    // "Every 2" has no minutes part, so the word reported is empty.
    EXPECT_FALSE(TaskSchedule::ReadInterval("Every 2", &error));
    EXPECT_EQ(error, "'' is not a valid integer value");

    // Counting from Sunday at 0, Tue is index 2 and Sat is index 6.
    EXPECT_EQ(TaskSchedule::ReadWeekDays("Weekly every Tue, Sat at 10:00:00"),
              (TaskSchedule::WeekDaySet{false, false, true, false, false, false, true}));
}

// Every task built here has the path General/Site.tkt under the engine's tasks folder, so a saved
// task can be reloaded from that path.
class ScheduleTaskTest : public EngineFixture {
protected:
    std::unique_ptr<TTKTask> NewTask(int status, const QByteArray& schedule, TDateTime nextRun) {
        auto task = std::make_unique<TTKTask>(app());
        task->FilePath = app().TasksFolder + "General/Site.tkt";
        task->TaskName = "Site";
        task->Status = status;
        task->Schedule = schedule;
        task->NextRun = nextRun;
        return task;
    }
    // A separate object loaded from the file, to check what was saved rather than what was set in
    // memory.
    std::unique_ptr<TTKTask> Reloaded(const QString& path) {
        auto t = std::make_unique<TTKTask>(app());
        t->FilePath = path;
        t->Load();
        return t;
    }
};

// A task is due only while its status is Scheduled, and then only when its schedule is exactly
// "Now" or its next run is zero or not later than now. "Now " with a trailing space and a next run
// in late December is therefore not due.
TEST_F(ScheduleTaskTest, DueWhenScheduledAndNowOrItsNextRunHasCome) {
    const TDateTime now = T(12, kSaturday, 10, 0);
    struct Case {
        int status;
        QByteArray schedule;
        TDateTime nextRun;
        bool due;
    };
    const Case cases[] = {
        {tsScheduled, "Now", T(12, 31, 0, 0), true},
        {tsScheduled, "Daily at 10:00:00", 0, true},
        {tsScheduled, "Daily at 10:00:00", now, true},
        {tsScheduled, "Daily at 10:00:01", T(12, kSaturday, 10, 0, 1), false},
        {tsScheduled, "Once at 12/01/2026  08:30:00", T(12, 1, 8, 30), true},
        {tsUnscheduled, "Now", 0, false},
        {tsDownloading, "Now", 0, false},
        {tsStopped, "Daily at 09:00:00", T(12, 1, 9, 0), false},
        {tsScheduled, "Now ", T(12, 31, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schedule.toStdString() + " status " + std::to_string(c.status));
        EXPECT_EQ(TaskSchedule::IsDue(*NewTask(c.status, c.schedule, c.nextRun), now), c.due);
    }
}

// Recurring schedules move on from the moment the run ended and become Scheduled again. "Now" has
// its schedule and next run cleared. Once, an editor date and a weekly text without a day keep
// both values and stay Task Complete.
TEST_F(ScheduleTaskTest, RescheduleMovesRecurringTasksOnFromTheEndOfTheRun) {
    struct Case {
        const char* what;
        QByteArray schedule;
        TDateTime nextRun;
        QDateTime end;
        int statusAfter;
        TDateTime nextAfter;
        QByteArray scheduleAfter;
    };
    // Traces: an interval counts from the end, so 10:40 + 2h30 gives 13:10 and 0h0m gives 10:40
    // itself. A daily run due on the 9th that ends Saturday 09:00 goes to the first 08:00 after
    // the end, on the 13th. A next run that is still ahead stays where it is. Weekly Mon, Sun
    // ending Saturday 10:00 lands on Sunday 09:00.
    const Case cases[] = {
        {"2h30 interval that ran 10:00 to 10:40", "Every 2 hours, 30 mins", T(12, kSaturday, 10, 0),
         At(12, kSaturday, 10, 40), tsScheduled, T(12, kSaturday, 13, 10), "Every 2 hours, 30 mins"},
        {"0h0m interval is due again at once", "Every 0 hours, 0 mins", T(12, kSaturday, 10, 0),
         At(12, kSaturday, 10, 40), tsScheduled, T(12, kSaturday, 10, 40), "Every 0 hours, 0 mins"},
        {"daily run ending three days late", "Daily at 08:00:00", T(12, 9, 8, 0), At(12, kSaturday, 9, 0),
         tsScheduled, T(12, kSunday, 8, 0), "Daily at 08:00:00"},
        {"daily run ending before its next time", "Daily at 08:00:00", T(12, kSunday, 8, 0),
         At(12, kSaturday, 9, 0), tsScheduled, T(12, kSunday, 8, 0), "Daily at 08:00:00"},
        {"daily without a next run", "Daily at 08:00:00", 0, At(12, kSaturday, 9, 0), tsScheduled,
         T(12, kSunday, 0, 0), "Daily at 08:00:00"},
        {"weekly Mon and Sun after a Sunday run", "Weekly every Mon, Sun at 09:00:00", T(12, 6, 9, 0),
         At(12, kSaturday, 10, 0), tsScheduled, T(12, kSunday, 9, 0), "Weekly every Mon, Sun at 09:00:00"},
        {"Now clears schedule and next run", "Now", T(12, 1, 8, 0), At(12, kSaturday, 10, 0), tsTaskComplete,
         0, ""},
        {"once is left alone", "Once at 12/01/2026  08:30:00", T(12, 1, 8, 30), At(12, kSaturday, 10, 0),
         tsTaskComplete, T(12, 1, 8, 30), "Once at 12/01/2026  08:30:00"},
        {"editor moment is left alone", "12/01/2026 08:30", T(12, 1, 8, 30), At(12, kSaturday, 10, 0),
         tsTaskComplete, T(12, 1, 8, 30), "12/01/2026 08:30"},
        {"weekly text without a day", "Weekly every  at 09:00:00", T(12, 1, 9, 0), At(12, kSaturday, 10, 0),
         tsTaskComplete, T(12, 1, 9, 0), "Weekly every  at 09:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts as Task Complete, the status run control leaves before the schedule
        // moves on.
        auto task = NewTask(tsTaskComplete, c.schedule, c.nextRun);
        QString error;
        EXPECT_TRUE(TaskSchedule::RescheduleTask(*task, ToTDateTime(c.end), &error));
        EXPECT_EQ(task->Status, c.statusAfter);
        EXPECT_EQ(task->Schedule, c.scheduleAfter);
        EXPECT_EQ(Moment(task->NextRun), Moment(c.nextAfter));
        EXPECT_TRUE(error.isEmpty());
        // Only rescheduled tasks and the Now case are compared with the file; the others are only
        // checked in memory.
        if (c.statusAfter == tsScheduled || c.schedule == "Now") {
            // Saved: the file says the same.
            const auto back = Reloaded(task->FilePath);
            EXPECT_EQ(back->Schedule, c.scheduleAfter);
            EXPECT_EQ(Moment(back->NextRun), Moment(c.nextAfter));
            EXPECT_EQ(back->Status, c.statusAfter);
        }
    }
}

// An interval that cannot be parsed makes RescheduleTask return false with the error, and it
// leaves the status and next run unchanged.
TEST_F(ScheduleTaskTest, AnUnreadableIntervalLeavesTheTaskAsItWas) {
    auto task = NewTask(tsStopped, "Every two hours, 30 mins", T(12, 1, 8, 0));
    QString error;
    EXPECT_FALSE(TaskSchedule::RescheduleTask(*task, T(12, kSaturday, 10, 0), &error));
    EXPECT_EQ(error, "'two' is not a valid integer value");
    EXPECT_EQ(task->Status, tsStopped);
    EXPECT_EQ(Moment(task->NextRun), At(12, 1, 8, 0));
    // NewTask never saves, so the missing file shows that RescheduleTask did not save either.
    EXPECT_FALSE(QFile::exists(task->FilePath));
}

// Locale formats keep the seconds in times, the German short date uses a two-digit year, and
// DateTimeOrEmpty gives an empty text for zero.
TEST(ScheduleDisplay, LocaleTimesKeepTheSecondsAndDropTheZone) {
    const TDateTime moment = ToTDateTime(QDateTime(QDate(2026, 12, 24), QTime(13, 5, 9)));
    EXPECT_EQ(DateTimeDisplay::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates)).Time(moment),
              "1:05:09 PM");
    EXPECT_EQ(DateTimeDisplay::fromLocale(QLocale(QLocale::German, QLocale::Germany)).Time(moment),
              "13:05:09");
    EXPECT_EQ(DateTimeDisplay::fromLocale(QLocale(QLocale::German, QLocale::Germany)).Date(moment),
              "24.12.26");
    EXPECT_EQ(kDisplay.DateTime(moment), "12/24/2026 13:05:09");
    EXPECT_EQ(kDisplay.DateTimeOrEmpty(0), "");
}
