/*
 * Keeps one task object per task file, filed in two hashes under the file's cleaned absolute path
 * (path to task and task to path), and lists either a category folder's task files or the active
 * task list as rows. Obtain loads and files objects on demand. Adopt and Unpool keep the hashes
 * and rows in step when an object dies, and FreeUnused deletes objects nothing refers to any more.
 * The timer or TickSoon drives ScheduleTick, which starts the first due row through the run
 * control while nothing runs. The commands change a task's status or schedule and save it, and
 * TaskChanged re-files a task whose file path changed.
 */
#include "schedule/TaskList.h"

#include "engine/run/RunControl.h"
#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "engine/documents/TempFiles.h"
#include "pages/LocalLocation.h"
#include "pages/Windows1252.h"
#include "platform/Clock.h"
#include "platform/FolderListing.h"
#include "platform/MessageSink.h"
#include "schedule/ScheduleModel.h"
#include "engine/documents/TaskSchedule.h"
#include "platform/TrashCan.h"

#include <QDir>
#include <QFileInfo>

TaskList::TaskList(TTKApp& app, RunControl* runControl, QObject* parent)
    : QObject(parent), app_(app), runControl_(runControl),
      display_(DateTimeDisplay::fromLocale(QLocale::system())), trash_(&TrashCan::MoveToTrash),
      category_(app.LastCategory) {
    // An empty queue in memory is read from the queue file first: a task that ran before has
    // items there.
    queueProbe_ = [](TTKTask& task) {
        if (task.Queue.Count() == 0)
            task.Queue.LoadQueueFile();
        return task.Queue.Count() > 0;
    };
    connect(&ticker_, &QTimer::timeout, this, &TaskList::ScheduleTick);
}

// The keys are collected before the hashes and rows are cleared, so each task's destroyed signal
// reaches Unpool with nothing left to remove and no rowRemoved is emitted during teardown.
TaskList::~TaskList() {
    ticker_.stop();
    const QList<TTKTask*> all = keys_.keys();
    tasks_.clear();
    keys_.clear();
    rows_.clear();
    qDeleteAll(all);
}

// ---- task objects ---------------------------------------------------------------------------

QString TaskList::Key(const QString& path) {
    // Two spellings of one file, such as "Tasks/News/../News/a.tkt" and the absolute
    // "…/Tasks/News/a.tkt", give the same key and so share one object.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

TTKTask* TaskList::Obtain(const QString& path) {
    const QString key = Key(path);
    if (TTKTask* task = tasks_.value(key))
        return task;
    auto* task = new TTKTask(app_, this);
    task->FilePath = path;
    task->Load();
    // The category is the parent folder's name, for example "News" for "…/Tasks/News/a.tkt".
    task->Category = QFileInfo(path).dir().dirName();
    Adopt(task);
    Pool(task);
    return task;
}

void TaskList::Adopt(TTKTask* task) {
    // The guard keeps a task that is adopted again from being connected twice and so handled twice
    // per change.
    if (keys_.contains(task))
        return;
    task->setParent(this);
    connect(task, &TTKTask::OnChange, this, &TaskList::TaskChanged);
    // An object freed elsewhere must not be left behind in the rows or the pool.
    // The pointer is only a key by then: the object is no longer a task when `destroyed` comes.
    connect(task, &QObject::destroyed, this, [this, task] { Unpool(task); });
}

void TaskList::Pool(TTKTask* task) {
    const QString key = Key(task->FilePath);
    tasks_.insert(key, task);
    keys_.insert(task, key);
}

void TaskList::Unpool(TTKTask* task) {
    const auto it = keys_.constFind(task);
    if (it == keys_.cend())
        return;
    // Another object may now be filed under the same path, so the entry is removed only while it
    // still points to this task.
    if (tasks_.value(*it) == task)
        tasks_.remove(*it);
    keys_.erase(it);
    const int row = RowOf(task);
    if (row >= 0) {
        rows_.removeAt(row);
        emit rowRemoved(row);
    }
}

void TaskList::TaskChanged(TTKTask* task) {
    // A task that was moved (renamed, or put in another category) is found under its new file.
    if (const QString key = Key(task->FilePath); keys_.value(task) != key) {
        if (tasks_.value(keys_.value(task)) == task)
            tasks_.remove(keys_.value(task));
        tasks_.insert(key, task);
        keys_.insert(task, key);
    }
    const int row = RowOf(task);
    if (row >= 0)
        emit rowChanged(row);
}

bool TaskList::IsRunning(const TTKTask* task) const {
    if (runControl_ && runControl_->RunningTask() == task)
        return true;
    // Besides the run control's own task, a status of Downloading or Download Complete counts,
    // which also covers a run by another program.
    return task->Status == tsDownloading || task->Status == tsDownloadComplete;
}

bool TaskList::Keeps(const TTKTask* task) const {
    // Any one reason is enough to keep the object alive.
    if (rows_.contains(task) || app_.CurrentTask == task)
        return true;
    if (runControl_ && runControl_->RunningTask() == task)
        return true;
    for (const ActiveTaskList::Entry& e : app_.ActiveTasks.entries())
        if (e.task == task)
            return true;
    return false;
}

void TaskList::FreeUnused() {
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        if (Keeps(it.value())) {
            ++it;
            continue;
        }
        TTKTask* task = it.value();
        // The task leaves keys_ before delete, so its destroyed signal finds nothing in Unpool and
        // does not change tasks_ while this loop walks it.
        it = tasks_.erase(it);
        keys_.remove(task);
        delete task;
    }
}

void TaskList::Forget(TTKTask* task) {
    const int row = RowOf(task);
    if (row >= 0) {
        rows_.removeAt(row);
        emit rowRemoved(row);
    }
    // A deleted task must not stay on the active task list, or it would be looked for at every
    // start.
    const qsizetype active = app_.ActiveTasks.indexOf(task->FilePath);
    if (active >= 0) {
        app_.ActiveTasks.removeAt(active);
        app_.ActiveTasks.save();
    }
    // This is read before the delete so the signal can still be chosen afterwards. Unpool runs
    // first, so the destroyed signal finds nothing left to do.
    const bool wasCurrent = app_.CurrentTask == task;
    Unpool(task);
    delete task;
    if (wasCurrent)
        emit app_.currentTaskChanged(nullptr);
}

// ---- categories and rows --------------------------------------------------------------------

void TaskList::FormShow() {
    category_ = app_.LastCategory;
    LoadActiveTasks();
    ListCategoryTasks();
}

QStringList TaskList::FillCategories() const {
    QStringList names =
        QDir(app_.TasksFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // With no tasks folder, or an empty one, only "Active Tasks" is returned.
    names.prepend(QString::fromLatin1(kActiveTasks));
    return names;
}

void TaskList::SetCategory(const QString& text) {
    // "Active Tasks" is never stored as the last category.
    if (text != QLatin1String(kActiveTasks))
        app_.SetLastCategory(text.isEmpty() ? QStringLiteral("General") : text);
    ShowCategory(text);
}

void TaskList::ShowCategory(const QString& text) {
    category_ = text;
    if (ShowingActiveTasks())
        ShowActiveTasks();
    else
        ListCategoryTasks();
}

QString TaskList::CategoryFolder() const {
    const QString name = category_.isEmpty() ? QStringLiteral("General") : category_;
    // A category is one folder of the tasks folder, never a way out of it.
    if (name.contains('/') || name.contains('\\') || name == "." || name == "..")
        return {};
    // TasksFolder is joined directly, so it must end with a separator. "News" gives TasksFolder +
    // "News/". A name like "../x" gives an empty folder, and ListCategoryTasks then shows no rows.
    return app_.TasksFolder + name + "/";
}

void TaskList::LoadActiveTasks() {
    ActiveTaskList& list = app_.ActiveTasks;
    // With no file, the list in memory is left as it was.
    if (!QFileInfo::exists(list.filePath()))
        return;
    const QStringList paths = list.readFile();
    list.clear();
    bool dropped = false;
    for (const QString& path : paths) {
        if (list.contains(path))
            continue;
        if (!QFileInfo::exists(path)) {
            dropped = true;
            continue;
        }
        list.append(path, Obtain(path));
    }
    // The file is rewritten without the vanished paths only when repairing, so a program that only
    // looks at the tasks never writes it.
    if (dropped && repair_)
        list.save();
    if (!repair_)
        return;
    // Tasks an earlier run of the program left unfinished; saving takes them off the list.
    const QList<ActiveTaskList::Entry> entries = list.entries();
    for (const ActiveTaskList::Entry& e : entries) {
        TTKTask* task = e.task;
        if (!task || task->Status < tsDownloading || task->Status > tsDownloadComplete)
            continue;
        // The task this process is running is really running, so it is not marked Incomplete.
        if (runControl_ && runControl_->RunningTask() == task)
            continue;
        task->Status = tsIncomplete;
        task->Schedule.clear();
        task->Save();
    }
}

void TaskList::ReloadActiveTasks() {
    ActiveTaskList& list = app_.ActiveTasks;
    // The list in memory is rebuilt in the file's order, with duplicates and paths whose file is
    // gone skipped.
    const QStringList paths = list.readFile();
    list.clear();
    for (const QString& path : paths) {
        if (list.contains(path) || !QFileInfo::exists(path))
            continue;
        const bool known = tasks_.contains(Key(path));
        TTKTask* task = Obtain(path);
        // An object just made by Obtain was loaded already, and the running task's state in memory
        // must not be overwritten by its file.
        if (known && !(runControl_ && runControl_->RunningTask() == task))
            task->Load();
        list.append(path, task);
    }
    // When the active tasks are not shown, objects that dropped off the list are freed here.
    if (ShowingActiveTasks())
        ShowActiveTasks();
    else
        FreeUnused();
}

void TaskList::ListCategoryTasks() {
    rows_.clear();
    const QString folder = CategoryFolder();
    const QStringList names =
        folder.isEmpty() ? QStringList()
                         : NamesEndingWith(QDir(folder), u".tkt", QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        TTKTask* task = Obtain(folder + name);
        const bool running = runControl_ && runControl_->RunningTask() == task;
        // A task left Stopped or Download Complete in a shown category becomes Incomplete, unless
        // this process is running it.
        if (repair_ && !running && (task->Status == tsStopped || task->Status == tsDownloadComplete)) {
            task->Status = tsIncomplete;
            task->Save();
        }
        rows_.append(task);
    }
    // Called after the rows are rebuilt, so objects of the previously shown category that nothing
    // else holds are freed.
    FreeUnused();
    emit rowsReset();
}

void TaskList::ShowActiveTasks() {
    rows_.clear();
    for (const ActiveTaskList::Entry& e : app_.ActiveTasks.entries())
        if (e.task && !rows_.contains(e.task))
            rows_.append(e.task);
    FreeUnused();
    emit rowsReset();
}

TaskListRow TaskList::Row(int row) const {
    const TTKTask* task = TaskAt(row);
    // An out-of-range row gives a null task from QList::value and so an empty row.
    return task ? TaskListRow::Of(*task, display_) : TaskListRow();
}

TTKTask* TaskList::FindTask(const QString& name) const {
    for (TTKTask* task : rows_)
        if (task->TaskName.compare(name, Qt::CaseInsensitive) == 0)
            return task;
    return nullptr;
}

// ---- the scheduler --------------------------------------------------------------------------

void TaskList::StartScheduler(int intervalMs) {
    ticker_.start(intervalMs);
}

void TaskList::StopScheduler() {
    ticker_.stop();
}

void TaskList::TickSoon() {
    if (ticker_.isActive())
        QTimer::singleShot(0, this, [this] {
            if (ticker_.isActive())
                ScheduleTick();
        });
}

void TaskList::ScheduleTick() {
    // The resources gauge refreshes on every tick, even while a task runs.
    emit refreshResources();
    // Only one run at a time: a due task waits for a later tick. Without a run control, nothing is
    // started.
    if (TaskIsRunning())
        return;
    if (TTKTask* task = FindDueTask(); task && runControl_)
        runControl_->StartTask(*task);
}

bool TaskList::TaskIsRunning() const {
    // A run of a task that is not listed (its category is not shown) counts too: starting a
    // second run would take the queue from under the first.
    if (runControl_ && runControl_->RunningTask())
        return true;
    // With a single task set by RunOnly, the statuses of the other rows do not hold it back.
    return !only_ && FindRunningTask(nullptr) != nullptr;
}

TTKTask* TaskList::FindDueTask() const {
    const TDateTime now = ToTDateTime(app_.clock().now());
    if (only_)
        return TaskSchedule::IsDue(*only_, now) ? only_ : nullptr;
    // The first due row wins, so rows higher in the list start first and the rest wait for later
    // ticks.
    for (TTKTask* task : rows_)
        if (TaskSchedule::IsDue(*task, now))
            return task;
    return nullptr;
}

TTKTask* TaskList::FindRunningTask(const TTKTask* after) const {
    // When `after` is not listed, RowOf gives -1 and the scan starts at row 0. For rows A, B, C
    // with `after` = B, only C is checked.
    const int from = after ? RowOf(after) + 1 : 0;
    for (int i = from; i < rows_.size(); ++i)
        if (rows_[i]->Status == tsDownloading || rows_[i]->Status == tsDownloadComplete)
            return rows_[i];
    return nullptr;
}

void TaskList::RescheduleTask(TTKTask& task) {
    QString error;
    if (!TaskSchedule::RescheduleTask(task, ToTDateTime(app_.clock().now()), &error))
        app_.messages().error(error);
}

// ---- commands -------------------------------------------------------------------------------

bool TaskList::AddTask(TTKTask* task) {
    const QString key = Key(task->FilePath);
    TTKTask* existing = tasks_.value(key);
    // The same file was loaded into a different object. It may be replaced unless that object is
    // running.
    if (existing && existing != task) {
        if (IsRunning(existing))
            return false;
        // The new object takes the old one's place everywhere.
        const int row = RowOf(existing);
        if (row >= 0)
            rows_[row] = task;
        const qsizetype active = app_.ActiveTasks.indexOf(existing->FilePath);
        if (active >= 0)
            app_.ActiveTasks.setTask(active, task);
        // The old object leaves both hashes before the delete, so its destroyed signal cannot
        // remove the row that now holds the new task.
        tasks_.remove(key);
        keys_.remove(existing);
        delete existing;
    }
    Adopt(task);
    Pool(task);
    task->Category = QFileInfo(task->FilePath).dir().dirName();
    task->Save();
    const int row = RowOf(task);
    if (row < 0) {
        rows_.append(task);
        emit rowInserted(int(rows_.size()) - 1);
    } else {
        emit rowChanged(row);
    }
    return true;
}

bool TaskList::RunTask(TTKTask* task, const RunModeChooser& chooser) {
    if (!task || IsRunning(task))
        return false;
    // The probe may load the queue file. With no chooser the default choice is taken, and a
    // cancelled choice leaves the task untouched.
    if (queueProbe_ && queueProbe_(*task)) {
        const RunTaskSummary summary(*task);
        const std::optional<RunTaskSummary::Choice> choice =
            chooser ? chooser(summary) : std::optional(RunTaskSummary::kDefaultChoice);
        if (!choice)
            return false;
        task->RunMode = RunTaskSummary::RunModeFor(*choice);
    }
    task->Status = tsScheduled;
    task->Schedule = "Now";
    task->Save();
    // The task then starts on a tick right after the caller returns to the event loop rather than
    // up to a second later.
    TickSoon();
    return true;
}

void TaskList::Run(const QList<TTKTask*>& tasks, const RunModeChooser& chooser) {
    // Each task asks the chooser on its own, and a task that fails or is cancelled does not stop
    // the rest.
    for (TTKTask* task : tasks)
        RunTask(task, chooser);
}

void TaskList::Stop(const QList<TTKTask*>& tasks) {
    for (TTKTask* task : tasks)
        if (task->Status == tsDownloading && runControl_)
            runControl_->StopTask(*task);
}

bool TaskList::Schedule(TTKTask* task, const ScheduleModel& schedule) {
    if (!task || IsRunning(task))
        return false;
    task->Status = tsScheduled;
    task->Schedule = schedule.ScheduleText();
    task->NextRun = schedule.NextRunTime();
    task->Save();
    return true;
}

void TaskList::Unschedule(const QList<TTKTask*>& tasks) {
    for (TTKTask* task : tasks) {
        if (IsRunning(task))
            continue;
        task->Status = tsUnscheduled;
        task->Schedule.clear();
        // Running tasks are skipped without a message, and the next run time is reset to 0.
        task->NextRun = 0;
        task->Save();
    }
}

int TaskList::Delete(const QList<TTKTask*>& tasks) {
    // One confirmation covers the whole selection. An empty selection asks nothing and returns 0.
    if (tasks.isEmpty() || !app_.messages().confirm(QString::fromLatin1(kDeleteQuestion)))
        return 0;
    int deleted = 0;
    for (TTKTask* task : tasks) {
        // Objects this list does not hold, such as ones already forgotten, are skipped.
        if (!keys_.contains(task) || IsRunning(task))
            continue;
        bool done = true;
        QString error;
        // The queue file goes first. After a failure the task file is not touched, so the task
        // stays whole on disk.
        for (const QString& path : {task->Queue.GetQueueFileName(), task->FilePath}) {
            if (done && QFileInfo::exists(path) && !trash_(path, &error)) {
                done = false;
                app_.messages().error(error);
            }
        }
        // A task whose files could not be moved keeps its row.
        if (!done)
            continue;
        Forget(task);
        ++deleted;
    }
    return deleted;
}

bool TaskList::RenameTask(TTKTask* task, const QString& newName) {
    // An unchanged name succeeds at once, without touching any file.
    if (newName == task->TaskName)
        return true;
    // Saving the renamed task moves it in the pool (TaskChanged).
    return task->Rename(newName);
}

QString TaskList::TaskHint(const TTKTask& task) {
    QString hint = "Task Name: " + task.TaskName + "\n" + "URL: " + FromWindows1252(task.URL) + "\n" +
                   "Destination: " + task.Destination;
    if (task.ElapsedTime == 0)
        return hint;
    // For example, 3725 seconds gives "1 Hrs 2 Min 5 Sec", and 125 gives "2 Min 5 Sec" because
    // zero hours are left out.
    const qint64 seconds = TimeOfDaySeconds(task.ElapsedTime);
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    const QString elapsed = (h ? QString::number(h) + " Hrs " : QString()) + QString::number(m) + " Min " +
                            QString::number(s) + " Sec";
    hint += "\n\n\nElapsed Time: " + elapsed + "\n\n" + "Pages:\n" + "    " +
            QString::number(task.PagesSaved - task.PageErrors) + " downloaded\n" + "    " +
            QString::number(task.PageErrors) + " not found\n\n" + "Resources:\n" + "    " +
            QString::number(task.ResourcesSaved - task.ResourceErrors) + " downloaded\n" + "    " +
            QString::number(task.ResourceErrors) + " not found";
    return hint;
}

QString TaskList::CopyStartURL(const TTKTask& task) {
    return FromWindows1252(task.URL);
}

QString TaskList::CopyLocalStartURL(const TTKTask& task) {
    // This is the destination with a trailing slash, followed by the path the start URL is saved
    // under.
    return WithTrailingSlash(task.Destination) + LocalLocation::OfURL(task.URL).RelativePath();
}

QString TaskList::OfflineStartPath(const TTKTask& task) const {
    if (task.IntranetMode)
        return CopyLocalStartURL(task);
    // A zip task's files lie in its own folder while it runs or waits to be packed; otherwise
    // its archive is extracted into this program's folder for browsing.
    const QString relative = LocalLocation::OfURL(task.URL).RelativePath();
    const QString own = app_.tempFiles().TaskFolder(task) + relative;
    // The task's own folder is preferred when the page exists there. Otherwise the path below the
    // program's folder is returned whether or not it exists.
    return QFileInfo::exists(own) ? own : app_.tempFiles().ProgramFolder() + relative;
}
