/*
 * Writes five sample tasks, each with its own status and schedule, as task files, opens the task
 * list window over them, and saves PNG pictures into the folder named by TARVIK_SCREENSHOT_DIR.
 * The pictures are the list, a run-task dialog for the first listed task, a schedule dialog with
 * two weekdays ticked and four editor pages. Save does the grabbing, first sizing each widget to
 * its contents unless told to keep its size.
 */
#include "ui/tasks/TasksWindowFixture.h"

#include "ui/tasks/TdlgEditTask.h"
#include "ui/tasks/TdlgRunTask.h"
#include "ui/tasks/TdlgSchedule.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

// Pictures of the task windows for the documentation: run with TARVIK_SCREENSHOT_DIR set to the
// folder that receives them (docs/screenshots); skipped otherwise.
class TaskScreenshots : public TasksWindowFixture {
protected:
    // With fit false, a size set by resize beforehand is kept; a failed save fails the test and
    // names the file.
    void Save(QWidget& widget, const QString& name, bool fit = true) {
        if (fit)
            widget.adjustSize();
        ASSERT_TRUE(widget.grab().save(QDir(folder).filePath(name))) << name.toStdString();
    }
    QString folder = qEnvironmentVariable("TARVIK_SCREENSHOT_DIR");
};

TEST_F(TaskScreenshots, TaskWindows) {
    if (folder.isEmpty())
        GTEST_SKIP() << "TARVIK_SCREENSHOT_DIR is not set";
    const struct {
        const char* name;
        int status;
        QByteArray schedule;
    } tasks[] = {
        {"Example site", tsTaskComplete, ""},
        {"Handbook", tsDownloading, "Now"},
        {"News pages", tsScheduled, "Daily at 08:00:00"},
        {"Photo album", tsIncomplete, ""},
        {"Weekly report", tsUnscheduled, ""},
    };
    for (const auto& t : tasks) {
        TTKTask task(app());
        task.FilePath = app().TasksFolder + "General/" + t.name + ".tkt";
        task.TaskName = t.name;
        task.URL = "http://127.0.0.1/" + QByteArray(t.name).replace(' ', '-').toLower() + "/";
        task.StartPageTitle = QByteArray(t.name) + " - start page";
        task.Status = t.status;
        task.Schedule = t.schedule;
        // Tasks with a schedule get a next run 0.9 after now, and all but the unscheduled task a
        // last run 1.2 before, in ToTDateTime's units.
        task.NextRun = t.schedule.isEmpty() ? 0 : ToTDateTime(clock.now()) + 0.9;
        task.LastRun = t.status == tsUnscheduled ? 0 : ToTDateTime(clock.now()) - 1.2;
        // Counts stay zero only for the unscheduled task, which never ran; only the complete one
        // reports page errors.
        task.PagesSaved = t.status == tsUnscheduled ? 0 : 42;
        task.TotalPages = t.status == tsUnscheduled ? 0 : 57;
        task.ResourcesSaved = t.status == tsUnscheduled ? 0 : 118;
        task.TotalResources = t.status == tsUnscheduled ? 0 : 130;
        task.PageErrors = t.status == tsTaskComplete ? 2 : 0;
        task.Destination = app().GetDownloadsFolder() + t.name + ".zip";
        task.Profile.ProfileName = "Default";
        task.Save();
    }
    OpenForm();
    list->TaskAt(1)->Status = tsDownloading; // left as it was written, as a run shows it
    list->TaskAt(1)->Save();
    SelectRows({0});
    form->resize(1000, 260);
    Save(*form, "tasks-list.png", false);

    TTKTask* done = list->TaskAt(0);
    TdlgRunTask run{RunTaskSummary(*done)};
    Save(run, "run-task-dialog.png");

    TdlgSchedule schedule(clock, list->display(), messages);
    schedule.findChild<QCheckBox*>("cbMon")->click();
    schedule.findChild<QCheckBox*>("cbThu")->click();
    Save(schedule, "schedule-dialog.png");

    // Editor pages 0, 1, 3 and 7 become files page1, page2, page4 and page8, since the name adds
    // one; each editor is built anew.
    for (int page : {0, 1, 3, 7}) {
        TdlgEditTask editor(app(), *done, TdlgEditTask::kEditTask, list->display());
        editor.findChild<QListWidget*>("ListView1")->setCurrentRow(page);
        // Folders as a user's home would have them, not the test's scratch folder.
        editor.findChild<QLineEdit*>("edFileName")->setText("/home/anna/Downloads/Example site.zip");
        editor.findChild<QLineEdit*>("edIntranetFolder")->setText("/home/anna/My Intranet/");
        editor.resize(720, 480);
        Save(editor, QString("task-editor-page%1.png").arg(page + 1), false);
    }
}
