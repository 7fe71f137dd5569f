/*
 * Builds what one task list row shows from a task: the twelve texts in column order, a state icon
 * and a text colour chosen by the task's status. It also gives the fixed column captions and
 * widths and the state icons' hints.
 */
#include "schedule/TaskListRow.h"

#include "engine/documents/TTKTask.h"
#include "pages/DisplayText.h"
#include "pages/Windows1252.h"
#include "schedule/DateTimeDisplay.h"

TaskListRow TaskListRow::Of(const TTKTask& task, const DateTimeDisplay& display) {
    TaskListRow row;
    // This order must match the Column enum and Columns().
    row.texts = QStringList{
        task.TaskName,
        FromPageText(task.StartPageTitle),
        TTKTask::StatusText(task.Status),
        FromWindows1252(task.Schedule),
        display.DateTimeOrEmpty(task.LastRun),
        display.DateTimeOrEmpty(task.NextRun),
        QString::number(task.PagesSaved) + "/" + QString::number(task.TotalPages),
        QString::number(task.ResourcesSaved) + "/" + QString::number(task.TotalResources),
        QString::number(task.PageErrors + task.ResourceErrors),
        FromWindows1252(task.URL),
        // Paths keep the system's own separator.
        task.Destination,
        FromWindows1252(task.Profile.ProfileName),
    };
    // Downloading shows Stop, Scheduled shows Scheduled, and every other status shows Run.
    row.stateIcon = task.Status == tsDownloading ? StopIcon
                    : task.Status == tsScheduled ? ScheduledIcon
                                                 : RunIcon;
    if (task.Status == tsDownloading)
        row.color = kOlive;
    else if (task.Status >= tsDownloadComplete)
        row.color = kNavy;
    else
        row.color = kGrey;
    return row;
}

const QList<TaskListRow::ColumnInfo>& TaskListRow::Columns() {
    static const QList<ColumnInfo> columns = {
        {"Task Name", 100}, {"Start Page Title", 200}, {"Status", 100},      {"Schedule", 80},
        {"Last Run", 85},   {"Next Run", 85},          {"Pages", 50},        {"Resources", 65},
        {"Errors", 50},     {"Starting URL", 200},     {"Destination", 200}, {"Download Method", 200},
    };
    return columns;
}

QString TaskListRow::IconHint(int icon) {
    switch (icon) {
    case RunIcon:
        return QStringLiteral("Run");
    case StopIcon:
        return QStringLiteral("Stop");
    case ScheduledIcon:
        return QStringLiteral("Scheduled");
    // An unknown icon gets no hint.
    default:
        return {};
    }
}
