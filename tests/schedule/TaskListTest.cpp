/*
 * Tests TaskList: loading tasks by category and from the active list, the scheduler that starts
 * due tasks one at a time, and the commands that run, schedule, stop, delete, rename and add
 * tasks. Each test writes task files through the fixture, sometimes restarts the engine so the
 * files are read as at program start, then opens the list. The list keeps one TTKTask object per
 * file, shared between the categories and the active list. The fake run control records starts and
 * stops and reschedules through the list as run control does.
 */
#include "schedule/TaskListFixture.h"

#include "schedule/ScheduleModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// TDateTime counts in days: below, + 0.5 is twelve hours, 30.0 / 86400 is thirty seconds and + 1
// is one day.
TDateTime Now(const FixedClock& clock) {
    return ToTDateTime(clock.now());
}

} // namespace

class TaskListTest : public TaskListFixture {};

// Tasks left Downloading by the last exit become Incomplete with an empty schedule and leave the
// active list, whatever their category.
TEST_F(TaskListTest, TasksLeftDownloadingByTheLastExitBecomeIncompleteAtLoad) {
    const QString a = WriteTask("Alpha", "General", tsDownloading, "Now");
    const QString b = WriteTask("Beta", "Work", tsDownloading, "Daily at 08:00:00", Now(clock) + 0.5);
    const QString c = WriteTask("Gamma", "Work", tsScheduled, "Daily at 09:00:00", Now(clock) + 0.5);
    // Saving a Downloading or Scheduled task adds its path to the active list file, one CRLF-ended
    // line each.
    ASSERT_EQ(ActiveFile(), (a + "\r\n" + b + "\r\n" + c + "\r\n").toUtf8());
    StartEngine(); // a new start of the program

    Open();
    // Only Gamma, which is still Scheduled, stays active, and the file is rewritten to match.
    ASSERT_EQ(app().ActiveTasks.size(), 1);
    EXPECT_EQ(app().ActiveTasks.entries()[0].path, c);
    EXPECT_EQ(ActiveFile(), (c + "\r\n").toUtf8());
    for (const QString& path : {a, b}) {
        TTKTask back(app());
        back.FilePath = path;
        back.Load();
        EXPECT_EQ(back.Status, tsIncomplete) << path.toStdString();
        EXPECT_EQ(back.Schedule, "") << path.toStdString();
    }
    // The listed row and the active task list share one object.
    ASSERT_EQ(Names(), QStringList{"Alpha"});
    // Open shows General, where Alpha now reads Incomplete.
    EXPECT_EQ(list->Row(0).texts[TaskListRow::StatusColumn], "Incomplete");
    list->ShowCategory("Work");
    EXPECT_EQ(Names(), (QStringList{"Beta", "Gamma"}));
    // Row 1 of Work is Gamma, and it is the very object held by the active list.
    EXPECT_EQ(list->TaskAt(1), app().ActiveTasks.entries()[0].task);
}

// An entry whose task file has been removed is dropped, and the active list file is rewritten
// without it.
TEST_F(TaskListTest, ActiveListEntriesWithoutATaskFileAreDropped) {
    const QString gone = WriteTask("Gone", "General", tsScheduled, "Now");
    const QString kept = WriteTask("Kept", "General", tsScheduled, "Now");
    QFile::remove(gone);
    StartEngine();
    Open();
    EXPECT_EQ(ActiveFile(), (kept + "\r\n").toUtf8());
    list->SetCategory("Active Tasks");
    EXPECT_EQ(Names(), QStringList{"Kept"});
}

// Listing a category turns Stopped and Download Complete tasks into Incomplete, while Zipped is
// left as it is.
TEST_F(TaskListTest, ListingACategoryMarksStoppedAndUnpackedTasksIncomplete) {
    WriteTask("A", "General", tsStopped);
    WriteTask("B", "General", tsDownloadComplete);
    WriteTask("C", "General", tsZipped);
    Open();
    EXPECT_EQ(Names(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(list->TaskAt(0)->Status, tsIncomplete);
    EXPECT_EQ(list->TaskAt(1)->Status, tsIncomplete);
    EXPECT_EQ(list->TaskAt(2)->Status, tsZipped);
}

// Due tasks are started only while Active Tasks is shown. Switching to it leaves LastCategory at
// General.
TEST_F(TaskListTest, ADueTaskOfAnotherCategoryWaitsUntilActiveTasksIsShown) {
    WriteTask("Home", "General");
    // The next run is thirty seconds after now, so advancing the clock sixty seconds makes it due.
    WriteTask("Report", "Work", tsScheduled, "Once at 12/12/2026  10:00:30", Now(clock) + 30.0 / 86400);
    Open();
    ASSERT_EQ(list->Category(), "General");
    clock.advanceSecs(60);
    list->ScheduleTick();
    EXPECT_TRUE(runs.started.isEmpty());

    list->SetCategory("Active Tasks");
    EXPECT_EQ(app().LastCategory, "General");
    list->ScheduleTick();
    EXPECT_EQ(runs.started, QStringList{"Report"});
}

TEST_F(TaskListTest, DueTasksStartInListOrderOneAfterTheOther) {
    // Written in the other order: the list goes by name.
    WriteTask("Beta", "General", tsScheduled, "Now");
    WriteTask("alpha", "General", tsScheduled, "Now");
    // Gamma's next run is a day away, so it never becomes due in this test.
    WriteTask("Gamma", "General", tsScheduled, "Every 0 hours, 0 mins", Now(clock) + 1);
    Open();
    ASSERT_EQ(Names(), (QStringList{"alpha", "Beta", "Gamma"}));

    list->ScheduleTick();
    EXPECT_EQ(runs.started, QStringList{"alpha"});
    // Only one task runs at a time; the second tick starts nothing while alpha runs.
    EXPECT_TRUE(list->TaskIsRunning());
    list->ScheduleTick();
    EXPECT_EQ(runs.started, QStringList{"alpha"});

    // Finished downloading but still being packed: still running.
    TTKTask* alpha = list->TaskAt(0);
    // Download Complete still counts as running, since packing is not finished.
    alpha->Status = tsDownloadComplete;
    alpha->Save();
    list->ScheduleTick();
    EXPECT_EQ(runs.started, QStringList{"alpha"});

    // Completing a Now task clears its schedule and next run, and its row shows that straight
    // away.
    runs.Complete(*alpha);
    EXPECT_EQ(alpha->Status, tsTaskComplete);
    EXPECT_EQ(alpha->Schedule, "");
    EXPECT_EQ(alpha->NextRun, 0);
    EXPECT_EQ(list->Row(0).texts[TaskListRow::ScheduleColumn], "");
    EXPECT_EQ(list->Row(0).texts[TaskListRow::NextRunColumn], "");
    list->ScheduleTick();
    EXPECT_EQ(runs.started, (QStringList{"alpha", "Beta"}));
    runs.Complete(*list->TaskAt(1));
    list->ScheduleTick();
    EXPECT_EQ(runs.started, (QStringList{"alpha", "Beta"})) << "Gamma is due tomorrow";
}

// A task started from another category still counts as running after the view changes, and it
// holds back the next start until it completes.
TEST_F(TaskListTest, ARunOfATaskThatIsNotListedStillHoldsBackTheNextOne) {
    WriteTask("Away", "Work", tsScheduled, "Now");
    WriteTask("Here", "General", tsScheduled, "Now");
    Open();
    list->SetCategory("Work");
    list->ScheduleTick();
    ASSERT_EQ(runs.started, QStringList{"Away"});
    list->SetCategory("General");
    list->ScheduleTick();
    EXPECT_EQ(runs.started, QStringList{"Away"});
    // The running task's object survives the change of category.
    ASSERT_NE(runs.running, nullptr);
    EXPECT_EQ(runs.running->TaskName, "Away");
    runs.Complete(*runs.running);
    list->ScheduleTick();
    EXPECT_EQ(runs.started, (QStringList{"Away", "Here"}));
}

TEST_F(TaskListTest, TheSchedulerTicksOnTheEventLoop) {
    WriteTask("Soon", "General", tsScheduled, "Now");
    Open();
    int refreshes = 0;
    QObject::connect(list.get(), &TaskList::refreshResources, [&] { ++refreshes; });
    // A 5 ms timer interval; the loop waits up to five seconds for the first start and then stops
    // the timer.
    list->StartScheduler(5);
    QElapsedTimer waited;
    waited.start();
    while (runs.started.isEmpty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    list->StopScheduler();
    EXPECT_EQ(runs.started, QStringList{"Soon"});
    EXPECT_GE(refreshes, 1);
}

// Run starts the task on the next turn of the event loop, not at the scheduler's next tick (a
// minute away here); while the scheduler is stopped it waits as before.
TEST_F(TaskListTest, RunStartsTheTaskWithoutWaitingForTheNextTick) {
    WriteTask("Later", "General", tsTaskComplete);
    Open();
    TTKTask* task = list->TaskAt(0);
    // With the scheduler stopped, RunTask only marks the task, and nothing starts on the next turn
    // of the loop.
    ASSERT_TRUE(list->RunTask(task, {}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(runs.started.isEmpty()) << "the scheduler is stopped";

    list->StartScheduler(60000);
    ASSERT_TRUE(list->RunTask(task, {}));
    // The start is posted to the event loop rather than made inside RunTask.
    EXPECT_TRUE(runs.started.isEmpty()) << "not from within the command";
    QCoreApplication::processEvents();
    list->StopScheduler();
    EXPECT_EQ(runs.started, QStringList{"Later"});
}

// Delete asks first. Answering No deletes nothing and returns 0. Answering Yes moves each task
// file, and any queue file, to the trash, clears CurrentTask if it was deleted and removes the
// task from the active list.
TEST_F(TaskListTest, DeletingSelectedTasksMovesTheirFilesToTheTrash) {
    const QString a = WriteTask("A");
    const QString b = WriteTask("B", "General", tsScheduled, "Now");
    const QString c = WriteTask("C");
    WriteTask("D");
    WriteQueue(b);
    Open();
    TTKTask* first = list->TaskAt(0);
    app().CurrentTask = first;

    messages.answerNext(MessageButton::No);
    EXPECT_EQ(list->Delete({list->TaskAt(0), list->TaskAt(1), list->TaskAt(2)}), 0);
    EXPECT_EQ(list->RowCount(), 4);

    messages.answerNext(MessageButton::Yes);
    EXPECT_EQ(list->Delete({list->TaskAt(0), list->TaskAt(1), list->TaskAt(2)}), 3);
    EXPECT_EQ(messages.shown().last().text, "Are you sure you want to delete the selected Task/s? ");
    EXPECT_EQ(Names(), QStringList{"D"});
    // Trash order: A, then B's queue file before B's task file, then C.
    EXPECT_EQ(trashed, (QStringList{"A.tkt", "B.dwn", "B.tkt", "C.tkt"}));
    for (const QString& path : {a, b, c})
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFile::exists(root.path() + "/trash/B.dwn"));
    EXPECT_EQ(app().CurrentTask, nullptr);
    EXPECT_EQ(ActiveFile(), "");
    EXPECT_EQ(app().ActiveTasks.size(), 0);
}

// A running task is skipped. A task whose files could not be moved to the trash stays listed, and
// the trash error is shown.
TEST_F(TaskListTest, DeleteLeavesARunningTaskAndOneWhoseFilesStayed) {
    WriteTask("Busy", "General", tsScheduled, "Now");
    const QString stuck = WriteTask("Stuck");
    Open();
    list->ScheduleTick();
    ASSERT_EQ(runs.started, QStringList{"Busy"});
    failTrash = true;
    messages.answerNext(MessageButton::Yes);
    EXPECT_EQ(list->Delete({list->TaskAt(0), list->TaskAt(1)}), 0);
    EXPECT_EQ(Names(), (QStringList{"Busy", "Stuck"}));
    EXPECT_EQ(runs.running, list->TaskAt(0));
    EXPECT_TRUE(QFile::exists(stuck));
    EXPECT_TRUE(messages.texts().last().startsWith("Unable to move "));
}

// Rename refuses characters not allowed in file names and a name already taken, keeping the old
// name. On success it renames both the .tkt file and the .dwn file.
TEST_F(TaskListTest, RenamingKeepsTheOldNameWhenTheNewOneIsRefused) {
    WriteTask("Site");
    WriteTask("Other");
    QFile queue(app().TasksFolder + "General/Site.dwn");
    ASSERT_TRUE(queue.open(QIODevice::WriteOnly));
    queue.close();
    Open();
    TTKTask* site = list->TaskAt(1);
    ASSERT_EQ(site->TaskName, "Site");

    EXPECT_FALSE(list->RenameTask(site, "What?"));
    EXPECT_EQ(list->Row(1).texts[TaskListRow::TaskNameColumn], "Site");
    EXPECT_TRUE(messages.texts().last().contains("A file may not contain any of the following characters: "));
    EXPECT_FALSE(list->RenameTask(site, "Other"));
    EXPECT_TRUE(messages.texts().last().endsWith("File already exists."));
    EXPECT_TRUE(QFile::exists(app().TasksFolder + "General/Site.tkt"));

    EXPECT_TRUE(list->RenameTask(site, "Renamed"));
    EXPECT_EQ(list->Row(1).texts[0], "Renamed");
    EXPECT_TRUE(QFile::exists(app().TasksFolder + "General/Renamed.tkt"));
    EXPECT_TRUE(QFile::exists(app().TasksFolder + "General/Renamed.dwn"));
    // Listed again, the renamed file is the same object.
    list->ListCategoryTasks();
    EXPECT_EQ(Names(), (QStringList{"Other", "Renamed"}));
    // Sorted, Other comes first, so the renamed task is row 1 and is the same object.
    EXPECT_EQ(list->TaskAt(1), site);
}

TEST_F(TaskListTest, RunScheduleAndUnscheduleChangeTheTaskAndItsRow) {
    WriteTask("Fresh");
    const QString ran = WriteTask("Ran", "General", tsStopped);
    WriteQueue(ran);
    Open();
    TTKTask* fresh = list->TaskAt(0);
    TTKTask* again = list->TaskAt(1);
    QList<int> changed;
    QObject::connect(list.get(), &TaskList::rowChanged, [&](int row) { changed.append(row); });

    int asked = 0;
    auto cancel = [&](const RunTaskSummary&) {
        ++asked;
        return std::optional<RunTaskSummary::Choice>();
    };
    // Ran was Stopped and became Incomplete when listed. It has a queue, so the dialog is shown,
    // and cancelling returns false and leaves it as it was.
    EXPECT_FALSE(list->RunTask(again, cancel));
    EXPECT_EQ(again->Status, tsIncomplete);
    // Fresh has no queue file, so it is scheduled Now without asking, and asked stays at 1 from
    // the call before.
    EXPECT_TRUE(list->RunTask(fresh, cancel)) << "a task without a queue is not asked about";
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(fresh->Status, tsScheduled);
    EXPECT_EQ(fresh->Schedule, "Now");
    EXPECT_TRUE(changed.contains(0));

    QString caption;
    EXPECT_TRUE(list->RunTask(again, [&](const RunTaskSummary& s) {
        caption = s.Caption();
        return std::optional(RunTaskSummary::Choice::SmartUpdate);
    }));
    EXPECT_EQ(caption, "Tarvik - Run Task (Ran)");
    // The choice returned from the dialog sets the task's run mode.
    EXPECT_EQ(again->RunMode, rmSmartUpdate);
    const TaskListRow row = list->Row(1);
    EXPECT_EQ(row.stateIcon, TaskListRow::ScheduledIcon);
    EXPECT_EQ(row.texts[TaskListRow::ScheduleColumn], "Now");
    EXPECT_EQ(app().ActiveTasks.size(), 2);

    // Unscheduling both tasks empties the active list file.
    list->Unschedule({fresh, again});
    EXPECT_EQ(again->Status, tsUnscheduled);
    EXPECT_EQ(ActiveFile(), "");

    ScheduleModel dialog(clock, list->display());
    dialog.FormShow();
    dialog.DailyChange(QTime(11, 0));
    // Daily at 11:00 from Saturday 10:00 runs today at 11:00.
    ASSERT_TRUE(list->Schedule(again, dialog));
    EXPECT_EQ(list->Row(1).texts[TaskListRow::ScheduleColumn], "Daily at 11:00:00");
    EXPECT_EQ(list->Row(1).texts[TaskListRow::NextRunColumn], "12/12/2026 11:00:00");
    EXPECT_EQ(ActiveFile(), (ran + "\r\n").toUtf8());

    // A running task is neither run again, nor rescheduled, nor unscheduled.
    list->ScheduleTick(); // not due yet
    EXPECT_TRUE(runs.started.isEmpty());
    // An hour later it is 11:00, so the task is due.
    clock.advanceSecs(3600);
    list->ScheduleTick();
    ASSERT_EQ(runs.started, QStringList{"Ran"});
    EXPECT_FALSE(list->RunTask(again));
    EXPECT_FALSE(list->Schedule(again, dialog));
    // A running task stays Downloading when unscheduled.
    list->Unschedule({again});
    EXPECT_EQ(again->Status, tsDownloading);
    clock.advanceSecs(60);
    // Fresh is not running and is passed over. The fake run control reschedules Ran through the
    // list before marking it Stopped, so its next run moves from 11:00 today to 11:00 on the 13th.
    list->Stop({fresh, again});
    EXPECT_EQ(runs.stopped, QStringList{"Ran"});
    // Stopped: the daily schedule has already moved on to tomorrow.
    EXPECT_EQ(again->Status, tsStopped);
    EXPECT_EQ(FromTDateTime(again->NextRun), QDateTime(QDate(2026, 12, 13), QTime(11, 0)));
}

// An empty category falls back to General and is remembered. An unknown name lists nothing, and
// "../General" gives no folder and no rows.
TEST_F(TaskListTest, ClearingTheCategoryShowsGeneralAndRemembersIt) {
    WriteTask("One", "General");
    WriteTask("Two", "Work");
    Open();
    list->SetCategory("Work");
    EXPECT_EQ(app().LastCategory, "Work");
    EXPECT_EQ(Names(), QStringList{"Two"});
    list->SetCategory("");
    EXPECT_EQ(app().LastCategory, "General");
    EXPECT_EQ(Names(), QStringList{"One"});
    // Active Tasks comes first, followed by the category folders by name.
    EXPECT_EQ(list->FillCategories(), (QStringList{"Active Tasks", "General", "Work"}));
    list->SetCategory("Nothing here");
    EXPECT_EQ(list->RowCount(), 0);
    list->SetCategory("../General");
    EXPECT_EQ(list->CategoryFolder(), "");
    EXPECT_EQ(list->RowCount(), 0);
}

// Adding a task for a file that is already listed replaces the older object, both in the row and
// in the active list. A task for a new file is saved and listed.
TEST_F(TaskListTest, AddTaskListsANewTaskAndReplacesAnOlderObjectOfTheSameFile) {
    const QString path = WriteTask("Quick");
    Open();
    ASSERT_EQ(list->RowCount(), 1);
    // Created with new and not freed by the test; the list keeps the pointer.
    auto* task = new TTKTask(app());
    task->FilePath = path;
    task->TaskName = "Quick";
    task->URL = "http://127.0.0.1/new/";
    task->Status = tsScheduled;
    task->Schedule = "Now";
    EXPECT_TRUE(list->AddTask(task));
    EXPECT_EQ(list->RowCount(), 1);
    EXPECT_EQ(list->TaskAt(0), task);
    EXPECT_EQ(app().ActiveTasks.entries()[0].task, task);

    auto* other = new TTKTask(app());
    other->FilePath = app().TasksFolder + "General/Second.tkt";
    other->TaskName = "Second";
    EXPECT_TRUE(list->AddTask(other));
    EXPECT_EQ(Names(), (QStringList{"Quick", "Second"}));
    EXPECT_TRUE(QFile::exists(other->FilePath));
    list->ScheduleTick();
    // Only Quick is Scheduled, so it is the only task started.
    EXPECT_EQ(runs.started, QStringList{"Quick"});
}

TEST_F(TaskListTest, ATaskMovedToAnotherCategoryStaysOneObject) {
    const QString old = WriteTask("Site");
    Open();
    TTKTask* site = list->TaskAt(0);
    // What the task editor does when the category changes.
    QDir().mkpath(app().TasksFolder + "Work");
    ASSERT_TRUE(QFile::rename(old, app().TasksFolder + "Work/Site.tkt"));
    site->FilePath = app().TasksFolder + "Work/Site.tkt";
    site->Status = tsScheduled;
    site->Schedule = "Now";
    site->Save();
    list->SetCategory("Work");
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_EQ(list->TaskAt(0), site);
    list->SetCategory("Active Tasks");
    EXPECT_EQ(list->TaskAt(0), site);

    // An object freed elsewhere leaves its row.
    QList<int> removed;
    QObject::connect(list.get(), &TaskList::rowRemoved, [&](int row) { removed.append(row); });
    // Freeing the object outside the list removes its row with rowRemoved(0), and the scheduler no
    // longer starts it.
    delete site;
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(removed, QList<int>{0});
    list->ScheduleTick();
    EXPECT_TRUE(runs.started.isEmpty());
}
