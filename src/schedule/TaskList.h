#pragma once

#include "schedule/DateTimeDisplay.h"
#include "schedule/RunTaskSummary.h"
#include "schedule/TaskCommands.h"
#include "schedule/TaskListRow.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class RunControl;
class ScheduleModel;
class TTKApp;
class TTKTask;

// The user's download tasks as the task list shows them: the categories (sub-folders of the
// tasks folder) and the pseudo-category "Active Tasks", the rows of the shown one, the
// scheduler tick that starts due tasks, and the task commands. The task list window and the
// command-line program both work through it.
//
// There is one task object per task file: the active task list and the rows share it. This
// list owns every task object it made or was given, and frees one when it is neither listed,
// nor on the active task list, nor the current task, nor running. The settings object must
// outlive it.
class TaskList : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kActiveTasks = "Active Tasks";
    static constexpr const char* kDeleteQuestion = "Are you sure you want to delete the selected Task/s? ";

    // Moves one file to the trash; false (with a message in `error`) when it could not.
    using TrashFunction = std::function<bool(const QString& path, QString* error)>;
    // True when the task's download queue holds items (the task ran before); may load it. By
    // default the queue is loaded from its file when it is empty in memory.
    using QueueProbe = std::function<bool(TTKTask& task)>;
    // Asks how to run a task that ran before; nullopt is Cancel.
    using RunModeChooser = std::function<std::optional<RunTaskSummary::Choice>(const RunTaskSummary&)>;

    TaskList(TTKApp& app, RunControl* runControl, QObject* parent = nullptr);
    ~TaskList() override;

    void setRunControl(RunControl* runControl) { runControl_ = runControl; }
    void setDisplay(const DateTimeDisplay& display) { display_ = display; }
    const DateTimeDisplay& display() const { return display_; }
    void setTrash(TrashFunction trash) { trash_ = std::move(trash); }
    void setQueueProbe(QueueProbe probe) { queueProbe_ = std::move(probe); }
    // Whether loading puts right the tasks an earlier run of the program left unfinished. A
    // program that only looks at the tasks while another may be running them turns it off.
    void setRepairOnLoad(bool repair) { repair_ = repair; }

    // -- categories and rows --

    // Showing the window: the categories, the last category, the active tasks, its rows.
    void FormShow();
    // The sub-folders of the tasks folder, sorted, after "Active Tasks".
    QStringList FillCategories() const;
    // Choosing a category (or typing in the box): shows it; a category other than "Active
    // Tasks" becomes the last category ("General" when the text is empty).
    void SetCategory(const QString& text);
    // Shows a category without remembering it.
    void ShowCategory(const QString& text);
    const QString& Category() const { return category_; }
    bool ShowingActiveTasks() const { return category_ == QLatin1String(kActiveTasks); }
    // The folder of the shown category, with a trailing "/"; empty for a name that is not a
    // single folder name.
    QString CategoryFolder() const;

    // Reads "ActiveTasks.lst": one task object per path, in order; tasks found unfinished become
    // Incomplete and leave the list; paths whose file is gone leave it too.
    void LoadActiveTasks();
    // Reads "ActiveTasks.lst" again, as another program may have changed it: the list in memory
    // becomes the file's, and every task on it that is not running is read from its file again.
    void ReloadActiveTasks();
    // Rows for the task files of CategoryFolder(), in name order.
    void ListCategoryTasks();
    // Rows for the tasks on the active task list.
    void ShowActiveTasks();

    int RowCount() const { return int(rows_.size()); }
    TTKTask* TaskAt(int row) const { return rows_.value(row); }
    int RowOf(const TTKTask* task) const { return int(rows_.indexOf(const_cast<TTKTask*>(task))); }
    const QList<TTKTask*>& Tasks() const { return rows_; }
    TaskListRow Row(int row) const;
    // The listed task of that name (ignoring case), or null.
    TTKTask* FindTask(const QString& name) const;

    // -- the scheduler --

    // Ticks every `intervalMs` on this thread until stopped.
    void StartScheduler(int intervalMs = 1000);
    void StopScheduler();
    // Once a second: starts the first due listed task unless a task is running.
    void ScheduleTick();
    // A task made due now (Go, Run) starts as soon as the caller returns to the event loop rather
    // than at the next tick; nothing happens while the scheduler is stopped.
    void TickSoon();
    // A program made to run one task (tarvik-cli get and run) starts that task alone, and only
    // its own run holds it back: the other listed tasks belong to whichever program runs them.
    void RunOnly(TTKTask* task) { only_ = task; }
    // True when a listed task is Downloading or Download Complete, or a run is going on.
    bool TaskIsRunning() const;
    // The first listed task, in list order, that is due.
    TTKTask* FindDueTask() const;
    // The first listed task after `after` (from the top when null) that is Downloading or
    // Download Complete.
    TTKTask* FindRunningTask(const TTKTask* after) const;
    // After a run: moves the task's schedule on; a message when its interval cannot be read.
    void RescheduleTask(TTKTask& task);

    // -- commands --

    TaskCommands UpdateCommands(const TTKTask* firstSelected, bool downloadRunning) const {
        return TaskCommands::For(firstSelected, downloadRunning);
    }
    // Takes the task over, saves it and lists it. False (the task not taken) when the task
    // file is the running task's.
    bool AddTask(TTKTask* task);
    // Makes the task due now; a task that ran before asks `chooser` how (none: Resume). False
    // on Cancel, and for a task that is running.
    bool RunTask(TTKTask* task, const RunModeChooser& chooser = {});
    void Run(const QList<TTKTask*>& tasks, const RunModeChooser& chooser = {});
    void Stop(const QList<TTKTask*>& tasks);
    // The schedule dialog's OK. False for a running task.
    bool Schedule(TTKTask* task, const ScheduleModel& schedule);
    void Unschedule(const QList<TTKTask*>& tasks);
    // Asks, then moves each task's queue and task file to the trash and forgets the task. A
    // running task is left alone. Returns how many tasks were deleted.
    int Delete(const QList<TTKTask*>& tasks);
    // Editing a row's caption. False (the old name kept) when the rename failed.
    bool RenameTask(TTKTask* task, const QString& newName);

    static QString TaskHint(const TTKTask& task);
    // The texts the Copy commands put on the clipboard.
    static QString CopyStartURL(const TTKTask& task);
    static QString CopyLocalStartURL(const TTKTask& task);

    // Where Browse finds the saved start page: below the intranet folder for a Personal
    // Intranet task, below the temporary folder (where the archive is extracted) for a zip task.
    QString OfflineStartPath(const TTKTask& task) const;

signals:
    void rowsReset();
    void rowInserted(int row);
    void rowChanged(int row);
    void rowRemoved(int row);
    // The tick's first step: the status window refreshes its resources gauge.
    void refreshResources();

private:
    static QString Key(const QString& path);
    TTKTask* Obtain(const QString& path);
    void Adopt(TTKTask* task);
    void TaskChanged(TTKTask* task);
    bool IsRunning(const TTKTask* task) const;
    bool Keeps(const TTKTask* task) const;
    void ClearRows();
    void FreeUnused();
    void Forget(TTKTask* task);
    void Pool(TTKTask* task);
    void Unpool(TTKTask* task);

    TTKApp& app_;
    RunControl* runControl_;
    DateTimeDisplay display_;
    TrashFunction trash_;
    QueueProbe queueProbe_;
    bool repair_ = true;
    TTKTask* only_ = nullptr;
    QString category_;
    QList<TTKTask*> rows_;
    QHash<QString, TTKTask*> tasks_; // every task object owned, by file path
    QHash<TTKTask*, QString> keys_;  // and the path each is filed under
    QTimer ticker_;
};
