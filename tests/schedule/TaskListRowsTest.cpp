/*
 * Tests what the task list shows for a task and what it allows. It covers the row texts, the
 * colour and icon for each status, the commands enabled by the first selected task, the hint and
 * copied addresses, and the run-task dialog's figures and choices. Most checks build TTKTask
 * objects in memory and call static functions. OfflineStartPath is the exception: it needs a
 * TaskList object and files on disk.
 */
#include "schedule/TaskListFixture.h"

#include "engine/documents/TempFiles.h"
#include "schedule/RunTaskSummary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>

namespace {

// Builds an unsaved task holding only the status and counts that RunTaskSummary reads.
std::unique_ptr<TTKTask> Counted(TTKApp& app, int status, int pagesSaved, int pageErrors, int resourcesSaved,
                                 int resourceErrors, int totalPages, int totalResources) {
    auto task = std::make_unique<TTKTask>(app);
    task->TaskName = "Site";
    task->Status = status;
    task->PagesSaved = pagesSaved;
    task->PageErrors = pageErrors;
    task->ResourcesSaved = resourcesSaved;
    task->ResourceErrors = resourceErrors;
    task->TotalPages = totalPages;
    task->TotalResources = totalResources;
    return task;
}

// The four cells of a summary row in column order, so that whole rows can be compared at once.
QStringList Cells(const RunTaskSummary::Row& row) {
    return {row.label, row.pages, row.media, row.total};
}

} // namespace

class TaskListRowsTest : public TaskListFixture {};

TEST_F(TaskListRowsTest, RowShowsEveryColumnWithColourAndIcon) {
    TTKTask task(app());
    task.FilePath = app().TasksFolder + "General/Site.tkt";
    task.TaskName = "Site";
    task.StartPageTitle = "Caf\xe9 \x93news\x94";
    task.Status = tsTaskComplete;
    task.Schedule = "Daily at 08:00:00";
    task.LastRun = ToTDateTime(QDateTime(QDate(2026, 12, 11), QTime(8, 0, 5)));
    task.NextRun = ToTDateTime(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    task.PagesSaved = 12;
    task.TotalPages = 20;
    task.ResourcesSaved = 30;
    task.TotalResources = 31;
    task.PageErrors = 2;
    task.ResourceErrors = 1;
    task.URL = "http://127.0.0.1/caf\xe9/";
    task.Destination = "/data/My Intranet/";
    task.Profile.ProfileName = "Whole Site";
    // Counts are shown as saved/total: 12 of 20 pages gives "12/20" and 30 of 31 resources gives
    // "30/31". The errors column adds page and resource errors, 2 + 1 = 3.
    const TaskListRow row = TaskListRow::Of(task, DateTimeDisplay("MM/dd/yyyy", "HH:mm:ss"));
    EXPECT_EQ(row.texts,
              (QStringList{"Site", QString::fromUtf8("Café “news”"), "Task Complete", "Daily at 08:00:00",
                           "12/11/2026 08:00:05", "12/13/2026 08:00:00", "12/20", "30/31", "3",
                           QString::fromUtf8("http://127.0.0.1/café/"), "/data/My Intranet/", "Whole Site"}));
    // Checks that every column defined for the list has a text in the row.
    EXPECT_EQ(row.texts.size(), TaskListRow::Columns().size());

    struct Case {
        int status;
        TColor color;
        int icon;
    };
    const Case cases[] = {
        {tsUnscheduled, TaskListRow::kGrey, TaskListRow::RunIcon},
        {tsScheduled, TaskListRow::kGrey, TaskListRow::ScheduledIcon},
        {tsDownloading, TaskListRow::kOlive, TaskListRow::StopIcon},
        {tsStopped, TaskListRow::kGrey, TaskListRow::RunIcon},
        {tsIncomplete, TaskListRow::kGrey, TaskListRow::RunIcon},
        {tsDownloadComplete, TaskListRow::kNavy, TaskListRow::RunIcon},
        {tsTaskComplete, TaskListRow::kNavy, TaskListRow::RunIcon},
        {tsDeleted, TaskListRow::kNavy, TaskListRow::RunIcon},
    };
    // Colour and icon depend on the status alone, and a zero LastRun or NextRun shows as an empty
    // cell.
    for (const Case& c : cases) {
        task.Status = c.status;
        task.LastRun = task.NextRun = 0;
        const TaskListRow r = TaskListRow::Of(task, DateTimeDisplay("MM/dd/yyyy", "HH:mm:ss"));
        EXPECT_EQ(r.color, c.color) << c.status;
        EXPECT_EQ(r.stateIcon, c.icon) << c.status;
        EXPECT_EQ(r.texts[TaskListRow::LastRunColumn], "");
        EXPECT_EQ(r.texts[TaskListRow::NextRunColumn], "");
    }
    // Olive and navy are the RGB values given here.
    EXPECT_EQ(TaskListRow::kOlive, MakeColor(128, 128, 0));
    EXPECT_EQ(TaskListRow::kNavy, MakeColor(0, 0, 128));
}

// With no task selected, browse and the start page address are off.
TEST_F(TaskListRowsTest, CommandsFollowTheFirstSelectedTask) {
    EXPECT_FALSE(TaskCommands::For(nullptr, false).browse);
    EXPECT_FALSE(TaskCommands::For(nullptr, false).startPageURL);
    TTKTask task(app());
    struct Case {
        int status;
        bool run, unschedule, stop;
    };
    const Case cases[] = {
        {tsUnscheduled, true, false, false}, {tsScheduled, false, true, false},
        {tsDownloading, false, false, true}, {tsStopped, true, false, false},
        {tsIncomplete, true, false, false},  {tsDownloadComplete, false, false, false},
        {tsZipped, true, false, false},      {tsTaskComplete, true, false, false},
        {tsDeleted, false, false, false},
    };
    for (const Case& c : cases) {
        task.Status = c.status;
        const TaskCommands on = TaskCommands::For(&task, false);
        EXPECT_EQ(on.run, c.run) << c.status;
        // The schedule, edit and delete commands are enabled exactly when run is.
        EXPECT_EQ(on.schedule, c.run) << c.status;
        EXPECT_EQ(on.edit, c.run) << c.status;
        EXPECT_EQ(on.del, c.run) << c.status;
        EXPECT_EQ(on.unschedule, c.unschedule) << c.status;
        EXPECT_EQ(on.stop, c.stop) << c.status;
        EXPECT_TRUE(on.explore && on.browse && on.startPageURL);
    }
    // Passing true as the second argument turns explore off.
    EXPECT_FALSE(TaskCommands::For(&task, true).explore);
    EXPECT_FALSE(TaskCommands::For(&task, false).localStartPageURL);
    // The local start page address is offered only in intranet mode.
    task.IntranetMode = true;
    EXPECT_TRUE(TaskCommands::For(&task, false).localStartPageURL);
}

// The hint shows the name, URL and destination, followed by run figures once elapsed time and
// counts are set.
TEST_F(TaskListRowsTest, HintAndCopiedAddresses) {
    TTKTask task(app());
    task.TaskName = "Site";
    task.URL = "http://127.0.0.1/docs/index.htm";
    task.Destination = "/data/My Intranet/";
    task.IntranetMode = true;
    EXPECT_EQ(TaskList::TaskHint(task), "Task Name: Site\nURL: http://127.0.0.1/docs/index.htm\n"
                                        "Destination: /data/My Intranet/");
    // 2 days, 3 h 4 min 5 s shows as "3 Hrs 4 Min 5 Sec".
    task.ElapsedTime = SecondsToTDateTime(2 * 86400 + 3 * 3600 + 4 * 60 + 5); // whole days are not shown
    task.PagesSaved = 10;
    task.PageErrors = 2;
    task.ResourcesSaved = 7;
    task.ResourceErrors = 0;
    // Pages downloaded are pages saved minus page errors, 10 - 2 = 8, and resources work the same
    // way, 7 - 0 = 7.
    EXPECT_EQ(TaskList::TaskHint(task),
              "Task Name: Site\nURL: http://127.0.0.1/docs/index.htm\n"
              "Destination: /data/My Intranet/\n\n\nElapsed Time: 3 Hrs 4 Min 5 Sec\n\n"
              "Pages:\n    8 downloaded\n    2 not found\n\n"
              "Resources:\n    7 downloaded\n    0 not found");
    task.ElapsedTime = SecondsToTDateTime(65);
    // 65 seconds has no hours part, so the Hrs word is left out.
    EXPECT_TRUE(TaskList::TaskHint(task).contains("Elapsed Time: 1 Min 5 Sec\n"));

    EXPECT_EQ(TaskList::CopyStartURL(task), "http://127.0.0.1/docs/index.htm");
    // The local address joins the destination with the URL's host and path.
    EXPECT_EQ(TaskList::CopyLocalStartURL(task), "/data/My Intranet/127.0.0.1/docs/index.htm");
    TaskList list(app(), nullptr);
    EXPECT_EQ(list.OfflineStartPath(task), "/data/My Intranet/127.0.0.1/docs/index.htm");
    task.IntranetMode = false;
    // Outside intranet mode the destination is a zip in the downloads folder, so the start page is
    // looked for among extracted files.
    task.Destination = app().GetDownloadsFolder() + "Site.zip";
    // Extracted into this program's folder, unless the task's own folder holds its files.
    EXPECT_EQ(list.OfflineStartPath(task), app().tempFiles().ProgramFolder() + "127.0.0.1/docs/index.htm");
    const QString own = app().tempFiles().TaskFolder(task) + "127.0.0.1/docs/index.htm";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(own).absolutePath()));
    QFile(own).open(QIODevice::WriteOnly);
    // Once the file exists in the task's own temporary folder, that path is preferred over the
    // program folder.
    EXPECT_EQ(list.OfflineStartPath(task), own);
}

// ---- the run-task dialog's figures ----------------------------------------------------------

TEST_F(TaskListRowsTest, RunTaskSummaryOfARunWithoutErrors) {
    // 10 of 12 pages and 25 of 30 resources saved, with no errors, so smart recovery is not
    // offered.
    const auto task = Counted(app(), tsZipped, 10, 0, 25, 0, 12, 30);
    const RunTaskSummary s(*task);
    EXPECT_EQ(s.Caption(), "Tarvik - Run Task (Site)");
    EXPECT_FALSE(s.SmartRecoveryEnabled());
    EXPECT_FALSE(s.Enabled(RunTaskSummary::Choice::SmartRecovery));
    EXPECT_TRUE(s.Enabled(RunTaskSummary::Choice::Restart));
    EXPECT_EQ(s.Description(), "This task has successfully run to completion.");
    const QList<RunTaskSummary::Row> rows = s.Rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(Cells(rows[0]), (QStringList{"Downloaded", "10", "25", "35"}));
    // Queued is total minus saved: 12 - 10 = 2 pages and 30 - 25 = 5 resources, 7 together.
    // Downloaded above is 10 + 25 = 35.
    EXPECT_EQ(Cells(rows[1]), (QStringList{"Queued", "2", "5", "7"}));
    // The New/Modified row is left blank in every column.
    EXPECT_EQ(Cells(rows[2]), (QStringList{"New/Modified", "", "", ""}));
    EXPECT_EQ(Cells(rows[3]), (QStringList{"Errors", "0", "0", "0"}));
}

// With page errors, smart recovery is offered. Downloaded pages become 10 - 2 = 8, so the
// downloaded total is 8 + 25 = 33.
TEST_F(TaskListRowsTest, RunTaskSummaryOfAZippedTaskWithTwoFailedPages) {
    const auto task = Counted(app(), tsZipped, 10, 2, 25, 0, 10, 25);
    const RunTaskSummary s(*task);
    EXPECT_TRUE(s.SmartRecoveryEnabled());
    EXPECT_EQ(s.Description(),
              "This task has run to completion but contains some URL's. which failed to download.");
    EXPECT_EQ(Cells(s.Rows()[3]), (QStringList{"Errors", "2", "0", "2"}));
    EXPECT_EQ(Cells(s.Rows()[0]), (QStringList{"Downloaded", "8", "25", "33"}));

    // Stopped, incomplete and unscheduled tasks all get the incomplete text, whatever their
    // counts.
    for (int status : {tsStopped, tsIncomplete, tsUnscheduled})
        EXPECT_EQ(RunTaskSummary(*Counted(app(), status, 10, 2, 25, 0, 10, 25)).Description(),
                  "This task was previously run but is incomplete.");
    EXPECT_EQ(RunTaskSummary(*Counted(app(), tsTaskComplete, 1, 0, 0, 0, 1, 0)).Description(),
              "This task has successfully run to completion.");
}

// Each choice maps to one name, one run mode and one description. ChoiceNamed finds a choice by
// its lowercased name and gives nothing for a name it does not know.
TEST(RunTaskChoices, EachChoiceHasItsDescriptionAndRunMode) {
    using C = RunTaskSummary::Choice;
    struct Case {
        C choice;
        const char* name;
        quint8 mode;
        const char* description;
    };
    const Case cases[] = {
        {C::Restart, "Restart", rmRestart, "Reruns the task again from the start."},
        {C::Resume, "Resume", rmResume, "Resumes the task from where it was last stopped."},
        {C::SmartUpdate, "SmartUpdate", rmSmartUpdate,
         "Reruns the task and downloads only items which are new or have changed."},
        {C::SmartRecovery, "SmartRecovery", rmSmartRecovery, "Retry downloading URL's which have failed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunTaskSummary::ChoiceName(c.choice), c.name);
        EXPECT_EQ(RunTaskSummary::RunModeFor(c.choice), c.mode);
        EXPECT_EQ(RunTaskSummary::ChoiceDescription(c.choice), c.description);
        EXPECT_EQ(RunTaskSummary::ChoiceNamed(QString(c.name).toLower()), c.choice);
    }
    EXPECT_EQ(RunTaskSummary::kDefaultChoice, C::Resume);
    EXPECT_FALSE(RunTaskSummary::ChoiceNamed("Map"));
}
