/*
 * Works out which commands the task list offers for the selected task, from its status and from
 * whether a download is running.
 */
#include "schedule/TaskCommands.h"

#include "engine/documents/TTKTask.h"

TaskCommands TaskCommands::For(const TTKTask* selected, bool downloadRunning) {
    TaskCommands c;
    // With no selection, the default-constructed commands are returned unchanged.
    if (!selected)
        return c;
    c.explore = c.browse = true;
    switch (selected->Status) {
    case tsUnscheduled:
    case tsStopped:
    case tsIncomplete:
    case tsZipped:
    case tsTaskComplete:
        // Idle or finished tasks can be run, scheduled, deleted and edited; a scheduled task can
        // only be unscheduled, and a downloading one only stopped.
        c.run = c.schedule = c.del = c.edit = true;
        break;
    case tsScheduled:
        c.unschedule = true;
        break;
    case tsDownloading:
        c.stop = true;
        break;
    default:
        break;
    }
    if (downloadRunning)
        c.explore = false;
    c.startPageURL = true;
    c.localStartPageURL = selected->IntranetMode;
    return c;
}
