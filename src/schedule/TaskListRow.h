#pragma once

#include "engine/documents/TTKApp.h" // TColor

#include <QList>
#include <QStringList>

class DateTimeDisplay;
class TTKTask;

// What one row of the task list shows for a task: the caption (the task name) and the eleven
// columns after it, the state icon and the text colour.
struct TaskListRow {
    enum StateIcon { RunIcon = 0, StopIcon = 1, ScheduledIcon = 2 };
    enum Column {
        TaskNameColumn,
        StartPageTitleColumn,
        StatusColumn,
        ScheduleColumn,
        LastRunColumn,
        NextRunColumn,
        PagesColumn,
        ResourcesColumn,
        ErrorsColumn,
        StartingURLColumn,
        DestinationColumn,
        DownloadMethodColumn,
        ColumnCount
    };

    QStringList texts; // ColumnCount texts, the caption first
    int stateIcon = RunIcon;
    TColor color = 0;

    static TaskListRow Of(const TTKTask& task, const DateTimeDisplay& display);

    struct ColumnInfo {
        const char* caption;
        int width; // pixels
    };
    static const QList<ColumnInfo>& Columns();
    // The state icon's hint: "Run", "Stop" or "Scheduled".
    static QString IconHint(int icon);

    static constexpr TColor kOlive = MakeColor(128, 128, 0);
    static constexpr TColor kGrey = MakeColor(128, 128, 128);
    static constexpr TColor kNavy = MakeColor(0, 0, 128);
};
