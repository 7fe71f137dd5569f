/*
 * Carries out the tasks and schedule commands over a TaskList opened without repair. tasks shows
 * one category, or the active tasks, as a header of column captions followed by tab-separated
 * rows. schedule first reads and checks the schedule in a ScheduleModel and only then opens the
 * list, finds the task by name or file and applies the schedule to it. Times are read as H:mm:ss
 * or H:mm, and weekdays are read by the names TaskSchedule gives them, Monday first.
 */
#include "app/cli/CliCommand.h"

#include "engine/run/EngineContext.h"
#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "schedule/ScheduleModel.h"
#include "schedule/TaskList.h"
#include "engine/documents/TaskSchedule.h"

#include <QDir>
#include <QFileInfo>

namespace tarvik::cli {

namespace {

// The command-line program only looks at the tasks: the windowed program may be running one,
// so nothing is "repaired" here.
std::unique_ptr<TaskList> OpenTaskList(TTKApp& app) {
    // The list is made with no parent.
    auto list = std::make_unique<TaskList>(app, nullptr);
    list->setRepairOnLoad(false);
    // Saving a task rewrites "ActiveTasks.lst" from memory: it must hold the file's paths first.
    list->LoadActiveTasks();
    return list;
}

// "CATEGORY/NAME", "NAME" (in the last category) or the path of a task file.
bool ShowTask(TaskList& list, TTKApp& app, const QString& arg, TTKTask** task, QString* name) {
    // A bare name is looked up in the last category.
    QString category = app.LastCategory;
    *name = arg;
    // An argument counts as a path only if it ends in ".tkt" and exists; otherwise it is read as a
    // name.
    if (arg.endsWith(".tkt", Qt::CaseInsensitive) && QFileInfo::exists(arg)) {
        // The file must sit in a category folder directly under the tasks folder, which is checked
        // by comparing the parent of its folder.
        const QFileInfo file(arg);
        // Only the task files of a category are listed.
        if (QDir::cleanPath(QFileInfo(file.absolutePath()).absolutePath()) !=
            QDir::cleanPath(QFileInfo(app.TasksFolder).absoluteFilePath()))
            return false;
        // E.g. a file news/daily.tkt under the tasks folder gives category "news" and name
        // "daily".
        category = file.dir().dirName();
        *name = file.completeBaseName();
    } else if (const qsizetype slash = arg.indexOf('/'); slash >= 0) {
        // Splits at the first slash, so "A/B/C" gives category "A" and name "B/C".
        category = arg.left(slash);
        *name = arg.mid(slash + 1);
    }
    // FindTask searches only the category just shown.
    list.ShowCategory(category);
    *task = list.FindTask(*name);
    return *task != nullptr;
}

std::optional<QTime> ReadTime(const QString& text) {
    // Seconds are tried first; e.g. "7:05" is read by H:mm, while "25:00" matches neither and
    // gives nothing.
    for (const char* pattern : {"H:mm:ss", "H:mm"}) {
        const QTime t = QTime::fromString(text, QLatin1String(pattern));
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

std::optional<ScheduleModel::DayBoxes> ReadDays(const QString& text) {
    ScheduleModel::DayBoxes days{}; // Monday first
    // E.g. "Mon, wed" sets indexes 0 and 2; one unknown part rejects the whole text, and empty
    // text leaves every day off.
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        int found = -1;
        for (int i = 0; i < 7; ++i)
            if (part.trimmed().compare(QLatin1String(TaskSchedule::WeekDayName(i + 1)),
                                       Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            return std::nullopt;
        days[found] = true;
    }
    return days;
}

} // namespace

int RunTasksCommand(CliCall& call) {
    TTKApp& app = call.engine.app();
    auto list = OpenTaskList(app);
    // More than one argument is refused before anything is shown.
    if (call.args.size() > 1) {
        call.err << "tarvik-cli: tasks takes one category or --active\n";
        return kExitBadInput;
    }
    const QString which = call.args.value(0, app.LastCategory);
    if (which == "--active") {
        list->ShowActiveTasks();
    } else {
        list->ShowCategory(which);
        // A name with no matching folder leaves the category folder empty or not a directory,
        // which is reported as unknown.
        if (list->CategoryFolder().isEmpty() || !QFileInfo(list->CategoryFolder()).isDir()) {
            call.err << "tarvik-cli: no category named " << which << "\n";
            return kExitBadInput;
        }
    }
    QStringList captions;
    // The header comes from the column captions, in the same order as each row's texts.
    for (const TaskListRow::ColumnInfo& c : TaskListRow::Columns())
        captions.append(QLatin1String(c.caption));
    call.out << captions.join('\t') << "\n";
    for (int i = 0; i < list->RowCount(); ++i)
        call.out << list->Row(i).texts.join('\t') << "\n";
    return 0;
}

int RunScheduleCommand(CliCall& call) {
    const QStringList& a = call.args;
    auto usage = [&] {
        call.err << "Usage: tarvik-cli schedule TASK --at YYYY-MM-DD HH:MM[:SS]\n"
                    "       tarvik-cli schedule TASK --every HOURS MINUTES\n"
                    "       tarvik-cli schedule TASK --daily HH:MM[:SS]\n"
                    "       tarvik-cli schedule TASK --weekly Mon,Tue,... HH:MM[:SS]\n"
                    "TASK is NAME (in the last category), CATEGORY/NAME or a task file.\n";
        return kExitBadInput;
    };
    // The shortest form is TASK, a kind and one value.
    if (a.size() < 3)
        return usage();
    TTKApp& app = call.engine.app();
    ScheduleModel model(app.clock(), DateTimeDisplay::fromLocale(QLocale::system()));
    model.FormShow();
    const QString kind = a[1];
    // Each kind checks its own count: --daily takes three arguments, the others four.
    if (kind == "--at" && a.size() == 4) {
        const QDate date = QDate::fromString(a[2], Qt::ISODate);
        const std::optional<QTime> time = ReadTime(a[3]);
        if (!date.isValid() || !time)
            return usage();
        model.AtChange(date, *time);
    } else if (kind == "--every" && a.size() == 4) {
        // The hours and minutes go in as text; problems come back through model.error().
        model.EveryChange(a[2], a[3]);
    } else if (kind == "--daily" && a.size() == 3) {
        const std::optional<QTime> time = ReadTime(a[2]);
        if (!time)
            return usage();
        model.DailyChange(*time);
    } else if (kind == "--weekly" && a.size() == 4) {
        const std::optional<ScheduleModel::DayBoxes> days = ReadDays(a[2]);
        const std::optional<QTime> time = ReadTime(a[3]);
        if (!days || !time)
            return usage();
        model.WeeklyChange(*time, *days);
    } else {
        return usage();
    }
    // Errors from the change calls are checked before OkClick, which can report through the app's
    // message sink.
    if (!model.error().isEmpty()) {
        call.err << "tarvik-cli: " << model.error() << "\n";
        return kExitBadInput;
    }
    if (!model.OkClick(app.messages()))
        return kExitBadInput;

    // The task list is opened only once the schedule is valid, so a bad schedule never touches it.
    auto list = OpenTaskList(app);
    TTKTask* task = nullptr;
    QString name;
    if (!ShowTask(*list, app, a[0], &task, &name)) {
        call.err << "tarvik-cli: no task named " << a[0] << "\n";
        return kExitBadInput;
    }
    // Schedule refuses a task that is running, which is reported as a failure rather than bad
    // input.
    if (!list->Schedule(task, model)) {
        call.err << "tarvik-cli: " << task->TaskName << " is running\n";
        return kExitFailed;
    }
    call.out << "Schedule: " << model.ScheduleText() << "\n"
             << "Next Run: " << list->display().DateTime(task->NextRun) << "\n";
    return 0;
}

} // namespace tarvik::cli
