/*
 * Checks tarvik-cli's tasks and schedule commands against task files written straight into a fresh
 * home folder. The listing is tab-separated with a header line, and the tests read single columns
 * of a task's row. Scheduling a task changes what later listings show, while refused input,
 * unknown tasks and running tasks end with a nonzero exit and an error naming the reason.
 */
#include "CliRunner.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Result = CliResult;

Result RunTarvik(const QString& home, const QStringList& args) {
    return RunTarvikCli(home, args);
}

// A minimal task file: a [Task] section with name, URL and status, lines ending in CRLF; the
// status number decides the Status column, so 6 is expected to list as Zipped! below.
void WriteTask(const QString& home, const QString& category, const QString& name, int status) {
    QDir().mkpath(home + "/Tasks/" + category);
    QFile f(home + "/Tasks/" + category + "/" + name + ".tkt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Task]\r\nTask Name=" + name.toUtf8() + "\r\nURL=http://127.0.0.1/" + name.toUtf8() +
            "/\r\nStatus=" + QByteArray::number(status) + "\r\n");
}

// The row of a task in the output of "tasks", split into its columns.
QStringList RowOf(const QString& listing, const QString& name) {
    // Takes the first line whose first column is exactly name; an empty list means the task is not
    // in the listing.
    for (const QString& line : listing.split('\n'))
        if (line.startsWith(name + "\t"))
            return line.split('\t');
    return {};
}

} // namespace

TEST(CliTasks, ScheduleSetsATaskThatTheListingsThenShow) {
    QTemporaryDir home;
    WriteTask(home.path(), "General", "Site", 6);
    WriteTask(home.path(), "Work", "Report", 0);

    const Result listed = RunTarvik(home.path(), {"tasks"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.startsWith("Task Name\tStart Page Title\tStatus\tSchedule\tLast Run\tNext Run\t"));
    const QStringList site = RowOf(listed.out, "Site");
    // A row has 12 columns: 2 is the status, 3 the schedule, 5 the next run and 9 the URL.
    ASSERT_EQ(site.size(), 12);
    EXPECT_EQ(site[2], "Zipped!");
    EXPECT_EQ(site[9], "http://127.0.0.1/Site/");
    // The plain listing leaves out the Report task in Work; --active below does list it once it is
    // scheduled.
    EXPECT_TRUE(RowOf(listed.out, "Report").isEmpty());

    // --every takes hours then minutes: 2 and 30 read back as Every 2 hours, 30 mins.
    const Result every = RunTarvik(home.path(), {"schedule", "Site", "--every", "2", "30"});
    ASSERT_EQ(every.exitCode, 0) << every.err.toStdString();
    EXPECT_TRUE(every.out.startsWith("Schedule: Every 2 hours, 30 mins\nNext Run: "));
    const QStringList after = RowOf(RunTarvik(home.path(), {"tasks", "General"}).out, "Site");
    ASSERT_EQ(after.size(), 12);
    EXPECT_EQ(after[2], "Scheduled");
    EXPECT_EQ(after[3], "Every 2 hours, 30 mins");
    EXPECT_FALSE(after[5].isEmpty());

    // A task outside General is named as category/name; day names are read regardless of case and
    // printed in week order, Mon before Sun.
    const Result weekly = RunTarvik(home.path(), {"schedule", "Work/Report", "--weekly", "sun,Mon", "9:00"});
    ASSERT_EQ(weekly.exitCode, 0) << weekly.err.toStdString();
    EXPECT_TRUE(weekly.out.startsWith("Schedule: Weekly every Mon, Sun at "));
    const Result active = RunTarvik(home.path(), {"tasks", "--active"});
    EXPECT_FALSE(RowOf(active.out, "Site").isEmpty());
    EXPECT_EQ(RowOf(active.out, "Report").value(2), "Scheduled");
}

TEST(CliTasks, RefusesWhatTheDialogRefusesAndLeavesRunningTasksAlone) {
    QTemporaryDir home;
    WriteTask(home.path(), "General", "Busy", 2);
    WriteTask(home.path(), "General", "Idle", 0);

    // An empty day list, a non-number, an unknown task, an hour of 25 and an unknown category are
    // each refused.
    const Result noDay = RunTarvik(home.path(), {"schedule", "Idle", "--weekly", "", "9:00"});
    EXPECT_NE(noDay.exitCode, 0);
    EXPECT_TRUE(noDay.err.contains("A least one day must be selected for a weekly schedule."));
    const Result notANumber = RunTarvik(home.path(), {"schedule", "Idle", "--every", "two", "0"});
    EXPECT_NE(notANumber.exitCode, 0);
    EXPECT_TRUE(notANumber.err.contains("'two' is not a valid integer value"));
    EXPECT_NE(RunTarvik(home.path(), {"schedule", "Nobody", "--daily", "10:00"}).exitCode, 0);
    EXPECT_NE(RunTarvik(home.path(), {"schedule", "Idle", "--daily", "25:00"}).exitCode, 0);
    EXPECT_NE(RunTarvik(home.path(), {"tasks", "Missing"}).exitCode, 0);

    // Status 2 lists as Downloading..., and a task in that state cannot be rescheduled.
    const Result busy = RunTarvik(home.path(), {"schedule", "Busy", "--daily", "10:00"});
    EXPECT_NE(busy.exitCode, 0);
    EXPECT_TRUE(busy.err.contains("Busy is running"));
    // Looking at the tasks changes none of them: another program may be running this one.
    const QString listing = RunTarvik(home.path(), {"tasks"}).out;
    EXPECT_EQ(RowOf(listing, "Busy").value(2), "Downloading...");
    EXPECT_EQ(RowOf(listing, "Idle").value(2), "Unscheduled");
}
