/*
 * Exercises task documents. It covers saving and loading every field through a sectioned text
 * file, the fixed key order written, and date text that follows the user's separators but keeps
 * one field order. It also covers defaults for missing or unreadable files, a backup of damaged
 * files, the on-disk active-task list kept in step with status, change signals, renaming with the
 * side files, and the reset of run counters. Each task is bound to the app when constructed, and
 * its FilePath is set before Load, Save or Rename.
 */
#include "engine/EngineFixture.h"

#include "engine/documents/TTKTask.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>

namespace {

// An unopenable file returns an empty array, so a missing file compares equal to an empty one.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TaskTest : public EngineFixture {
protected:
    // Task files live at TasksFolder/category/name.tkt, with General as the default category.
    QString taskPath(const QString& name, const QString& category = "General") const {
        return app().TasksFolder + category + "/" + name + ".tkt";
    }
    TTKApp& app() const { return engine->app(); }
};

TEST_F(TaskTest, EveryFieldSurvivesSaveAndLoad) {
    TTKTask task(app());
    task.FilePath = taskPath("Example");
    task.TaskName = "Example";
    // Bytes above 0x7F in the text and the password's comma, space and quotes check that values
    // survive the round trip unchanged.
    task.URL = "http://www.example.test/caf\xe9/index.htm";
    task.StartPageTitle = "Caf\xe9 \x93quoted\x94";
    task.UserName = "ann";
    task.Password = "p,w \"x\"";
    task.Destination = app().GetIntranetFolder();
    task.IntranetMode = true;
    task.Status = tsStopped;
    task.Schedule = "Every 2 hours 30 minutes";
    // A byte total past the 32-bit range checks that the field keeps its full 64-bit value.
    task.TotalBytes = 5'000'000'000LL;
    task.TotalPages = 12;
    task.TotalResources = 34;
    task.PagesSaved = 10;
    task.ResourcesSaved = 30;
    task.PageErrors = 2;
    task.ResourceErrors = 4;
    task.LastRun = ToTDateTime(QDateTime(QDate(2026, 12, 1), QTime(8, 15, 30)));
    task.NextRun = ToTDateTime(QDateTime(QDate(2026, 12, 2), QTime(8, 15, 30)));
    // Elapsed time is held as a date-time value whose time of day carries the duration, here 3
    // hours and 25 seconds.
    task.ElapsedTime = SecondsToTDateTime(3 * 3600 + 25);
    task.Profile.ProfileName = "Custom";
    task.Profile.Depth = 3;
    task.Profile.URLFiltersExclude = {"[PL]cgi-bin", "[AL]a b"};
    ASSERT_TRUE(task.Save());

    TTKTask back(app());
    back.FilePath = task.FilePath;
    back.Load();
    EXPECT_EQ(back.TaskName, "Example");
    EXPECT_EQ(back.URL, task.URL);
    EXPECT_EQ(back.StartPageTitle, task.StartPageTitle);
    EXPECT_EQ(back.UserName, "ann");
    EXPECT_EQ(back.Password, task.Password);
    EXPECT_EQ(back.Destination, task.Destination);
    EXPECT_TRUE(back.IntranetMode);
    EXPECT_EQ(back.Status, tsStopped);
    EXPECT_EQ(back.Schedule, task.Schedule);
    EXPECT_EQ(back.TotalBytes, 5'000'000'000LL);
    EXPECT_EQ(back.TotalPages, 12);
    EXPECT_EQ(back.TotalResources, 34);
    EXPECT_EQ(back.PagesSaved, 10);
    EXPECT_EQ(back.ResourcesSaved, 30);
    EXPECT_EQ(back.PageErrors, 2);
    EXPECT_EQ(back.ResourceErrors, 4);
    EXPECT_EQ(FromTDateTime(back.LastRun), QDateTime(QDate(2026, 12, 1), QTime(8, 15, 30)));
    EXPECT_EQ(FromTDateTime(back.NextRun), QDateTime(QDate(2026, 12, 2), QTime(8, 15, 30)));
    EXPECT_EQ(TimeOfDaySeconds(back.ElapsedTime), 3 * 3600 + 25);
    EXPECT_EQ(back.Profile.ProfileName, "Custom");
    EXPECT_EQ(back.Profile.Depth, 3);
    EXPECT_EQ(back.Profile.URLFiltersExclude, task.Profile.URLFiltersExclude);
}

TEST_F(TaskTest, FileHasTheTaskSectionThenTheProfileInTheirKeyOrder) {
    TTKTask task(app());
    task.FilePath = taskPath("Order");
    task.TaskName = "Order";
    task.Save();
    const IniFile ini(task.FilePath);
    // The Task section comes before Profile, and the task keys are written in this fixed order
    // even when most fields were never set.
    EXPECT_EQ(ini.sections(), (QList<QByteArray>{"Task", "Profile"}));
    const QList<QByteArray> keys = {"Task Name",       "URL",           "Start Page Title", "Server",
                                    "Can Update",      "User Name",     "Password",         "Comment",
                                    "Destination",     "Intranet Mode", "Status",           "Schedule",
                                    "Total Bytes",     "Total Pages",   "Total Resources",  "Pages Saved",
                                    "Resources Saved", "Page Errors",   "Resource Errors",  "Elapsed Time",
                                    "Last Run",        "Next Run"};
    EXPECT_EQ(ini.keys("Task"), keys);
    // Dates that are zero are written empty.
    EXPECT_EQ(ini.readString("Task", "Last Run", "?"), "");
    EXPECT_EQ(ini.keys("Profile").front(), "Profile Name");
    EXPECT_EQ(ini.keys("Profile").back(), "Resource File Size Max");
}

TEST_F(TaskTest, DateTimesUseTheUsersSeparatorsAndReadBack) {
    const struct {
        const char* locale;
        QByteArray elapsedText;
    } cases[] = {
        {"en_US", "12/30/99 00:05:00"},
        {"de_DE", "12.30.99 00:05:00"},
        {"en_GB", "12/30/99 00:05:00"},
        {"fi_FI", "12.30.99 00.05.00"},
    };
    // Elapsed time is written with the locale's date and time separators but always in month, day,
    // two-digit year order; for fi_FI the time separator becomes a dot as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        app().setDateFormat(DateTimeFormat::fromLocale(QLocale(c.locale)));
        TTKTask task(app());
        task.FilePath = taskPath("Dates");
        task.ElapsedTime = SecondsToTDateTime(5 * 60);
        task.LastRun = ToTDateTime(QDateTime(QDate(2026, 3, 4), QTime(21, 7, 9)));
        ASSERT_TRUE(task.Save());
        EXPECT_EQ(IniFile(task.FilePath).readString("Task", "Elapsed Time"), c.elapsedText);

        TTKTask back(app());
        back.FilePath = task.FilePath;
        back.Load();
        EXPECT_EQ(TimeOfDaySeconds(back.ElapsedTime), 5 * 60);
        // Day and month are not swapped, whatever the user's order.
        EXPECT_EQ(FromTDateTime(back.LastRun), QDateTime(QDate(2026, 3, 4), QTime(21, 7, 9)));
    }
}

TEST_F(TaskTest, MissingOrUnreadableFilesReadAsDefaults) {
    TTKTask task(app());
    task.FilePath = taskPath("Nowhere");
    // Loading a file that does not exist leaves the defaults and takes the task name from the file
    // name.
    task.Load();
    EXPECT_EQ(task.TaskName, "Nowhere");
    EXPECT_EQ(task.Status, tsUnscheduled);
    EXPECT_EQ(task.Profile.PageLocation, 1);
    EXPECT_EQ(task.Profile.Depth, -1);

    // Unreadable dates read as none.
    QDir().mkpath(app().TasksFolder + "General");
    QFile f(taskPath("BadDates"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Unparsable dates and a non-numeric status each read as 0 instead of stopping the load.
    f.write("[Task]\r\nLast Run=yesterday\r\nNext Run=13/45/26 99:00:00\r\nStatus=x\r\n");
    f.close();
    TTKTask bad(app());
    bad.FilePath = taskPath("BadDates");
    bad.Load();
    EXPECT_EQ(bad.LastRun, 0);
    EXPECT_EQ(bad.NextRun, 0);
    EXPECT_EQ(bad.Status, 0);
}

TEST_F(TaskTest, DamagedFileIsKeptBeforeItIsOverwritten) {
    QDir().mkpath(app().TasksFolder + "General");
    const QString path = taskPath("Damaged");
    // The explicit length keeps the embedded zero byte and the bytes after it.
    const QByteArray garbage("[Task]\0\x01\x02 not a task", 21);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    TTKTask task(app());
    task.FilePath = path;
    task.Load();
    EXPECT_EQ(task.TaskName, "Damaged");
    // Saving over a file that failed to parse first copies it byte for byte to the path plus .bak,
    // then writes the new content.
    ASSERT_TRUE(task.Save());
    EXPECT_EQ(ReadAll(path + ".bak"), garbage);
    EXPECT_EQ(IniFile(path).readString("Task", "Task Name"), "Damaged");
}

TEST_F(TaskTest, ActiveTaskListFollowsTheStatus) {
    TTKTask task(app());
    task.FilePath = taskPath("Busy");
    const QString list = app().TasksFolder + "ActiveTasks.lst";
    // Saving twice with an active status must not list the task twice, and Scheduled counts as
    // active like Downloading; the list file holds one encoded path per line, each ending in CRLF.
    for (int status : {tsDownloading, tsDownloading, tsScheduled}) {
        task.Status = status;
        task.Save();
    }
    EXPECT_EQ(ReadAll(list), QFile::encodeName(task.FilePath) + "\r\n");
    ASSERT_EQ(app().ActiveTasks.size(), 1);
    // The in-memory list also records which task object belongs to each entry.
    EXPECT_EQ(app().ActiveTasks.entries()[0].task, &task);

    TTKTask other(app());
    other.FilePath = taskPath("Other");
    other.Status = tsScheduled;
    other.Save();
    EXPECT_EQ(app().ActiveTasks.readFile(), (QStringList{task.FilePath, other.FilePath}));

    // Stopped and Task Complete each take a task off the list, and once both tasks are off, the
    // file is left empty.
    task.Status = tsStopped;
    task.Save();
    EXPECT_EQ(app().ActiveTasks.readFile(), QStringList{other.FilePath});
    other.Status = tsTaskComplete;
    other.Save();
    EXPECT_EQ(ReadAll(list), QByteArray());
}

TEST_F(TaskTest, SaveRaisesOnChange) {
    TTKTask task(app());
    task.FilePath = taskPath("Signals");
    // Each Save emits OnChange once with the task itself, even when nothing changed between saves.
    int changes = 0;
    QObject::connect(&task, &TTKTask::OnChange, [&](TTKTask* t) {
        EXPECT_EQ(t, &task);
        ++changes;
    });
    task.Save();
    task.Save();
    EXPECT_EQ(changes, 2);
}

TEST_F(TaskTest, RenameMovesTheTaskAndItsQueue) {
    TTKTask task(app());
    task.FilePath = taskPath("Old");
    task.TaskName = "Old";
    task.Status = tsScheduled;
    task.Save();
    {
        QFile q(app().TasksFolder + "General/Old.dwn");
        ASSERT_TRUE(q.open(QIODevice::WriteOnly));
        q.write("queue");
        // A page converted but not yet recorded when the program stopped.
        ASSERT_TRUE(QDir().mkpath(app().TasksFolder + "General/Old.parse"));
        QFile kept(app().TasksFolder + "General/Old.parse/entry.htm");
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write("downloaded");
    }
    // Rename moves the .tkt file, the .dwn queue and the .parse folder to the new name, rewrites
    // the stored task name and updates the active list, all without showing a message.
    ASSERT_TRUE(task.Rename("New"));
    EXPECT_EQ(task.TaskName, "New");
    EXPECT_EQ(task.FilePath, taskPath("New"));
    EXPECT_FALSE(QFile::exists(taskPath("Old")));
    EXPECT_EQ(IniFile(taskPath("New")).readString("Task", "Task Name"), "New");
    EXPECT_FALSE(QFile::exists(app().TasksFolder + "General/Old.dwn"));
    EXPECT_EQ(ReadAll(app().TasksFolder + "General/New.dwn"), "queue");
    EXPECT_EQ(ReadAll(app().TasksFolder + "General/New.parse/entry.htm"), "downloaded");
    EXPECT_FALSE(QFileInfo::exists(app().TasksFolder + "General/Old.parse"));
    // The active list names the task by its new file only.
    EXPECT_EQ(app().ActiveTasks.readFile(), QStringList{taskPath("New")});
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(TaskTest, RenameFailuresAreReportedAndChangeNothing) {
    TTKTask other(app());
    other.FilePath = taskPath("Taken");
    other.Save();
    TTKTask task(app());
    task.FilePath = taskPath("Mine");
    task.TaskName = "Mine";
    task.Save();

    const QString folder = app().TasksFolder + "General/";
    const struct {
        QString name;
        QString message;
    } cases[] = {
        {"Taken", "Unable to rename task to: " + folder + "Taken.tkt\nFile already exists."},
        {"a:b", "Unable to rename task to: " + folder +
                    "a:b.tkt\nA file may not contain any of the following characters: \n\\/:*?\"<>|"},
        {"why?", "Unable to rename task to: " + folder +
                     "why?.tkt\nA file may not contain any of the following characters: \n\\/:*?\"<>|"},
        {"sub/dir", "Unable to rename task to: " + folder +
                        "sub/dir.tkt\nA file may not contain any of the following characters: \n\\/:*?\"<>|"},
    };
    // Each refused name shows exactly one error naming the intended path and leaves the task's
    // name, path and file as they were; an existing file is refused, as is any name containing a
    // character from the listed set, a slash included.
    for (const auto& c : cases) {
        messages.clear();
        EXPECT_FALSE(task.Rename(c.name));
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.shown()[0].kind, MessageKind::Error);
        EXPECT_EQ(messages.shown()[0].text, c.message);
        EXPECT_EQ(task.TaskName, "Mine");
        EXPECT_EQ(task.FilePath, taskPath("Mine"));
        EXPECT_TRUE(QFile::exists(taskPath("Mine")));
    }
}

TEST_F(TaskTest, ResetClearsTheRunAndTakesZipLast) {
    TTKTask task(app());
    task.PagesSaved = task.ResourcesSaved = task.PageErrors = task.ResourceErrors = 3;
    task.TotalPages = task.TotalResources = 9;
    task.TotalBytes = 100;
    // The chained assignment sets both fields to 1.5.
    task.ElapsedTime = task.RunStart = 1.5;
    // Zip Last is written to the store just before Reset, which is expected to pick it up.
    engine->store().setDword("\\Software\\Quenby\\Tarvik\\Settings", "Zip Last", 1);
    task.Reset();
    EXPECT_EQ(task.PagesSaved + task.ResourcesSaved + task.PageErrors + task.ResourceErrors, 0);
    EXPECT_EQ(task.TotalPages + task.TotalResources, 0);
    EXPECT_EQ(task.TotalBytes, 0);
    EXPECT_EQ(task.ElapsedTime, 0);
    EXPECT_EQ(task.RunStart, 0);
    EXPECT_TRUE(task.ZipLast);
}

TEST(TaskStatusText, EveryCodeHasItsText) {
    const QStringList texts = {"Unscheduled",      "Scheduled",     "Downloading...",
                               "Download Stopped", "Incomplete",    "Download Complete",
                               "Zipped!",          "Task Complete", "Deleted"};
    // Codes 0 to 8 index the texts in order, and any code outside that range, on either side,
    // gives Unknown.
    for (int code = 0; code < texts.size(); ++code)
        EXPECT_EQ(TTKTask::StatusText(code), texts[code]);
    EXPECT_EQ(TTKTask::StatusText(9), "Unknown");
    EXPECT_EQ(TTKTask::StatusText(-1), "Unknown");
}

TEST_F(TaskTest, SavingBeforeTheTaskListIsLoadedKeepsTheOtherActiveTasks) {
    {
        // Gone with the program it belonged to.
        TTKTask first(app());
        first.FilePath = taskPath("First");
        first.Status = tsScheduled;
        first.Save();
    }
    // After a restart the in-memory list has no task objects attached, yet saving a second task
    // must keep the first task's path that is already in the file.
    StartEngine(); // a new start: nothing has attached task objects to the list yet
    TTKTask second(app());
    second.FilePath = taskPath("Second");
    second.Status = tsScheduled;
    second.Save();
    EXPECT_EQ(app().ActiveTasks.readFile(), (QStringList{taskPath("First"), taskPath("Second")}));
}
