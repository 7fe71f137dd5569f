#pragma once

class TTKTask;

// Which task commands are enabled, by the first selected task. The toolbar buttons and the
// Task menu's items follow the pop-up menu's items.
struct TaskCommands {
    bool edit = false;
    bool del = false;
    bool run = false;
    bool schedule = false;
    bool unschedule = false;
    bool stop = false;
    bool explore = false;
    bool browse = false;
    bool startPageURL = false;
    bool localStartPageURL = false;

    // `selected` is the first selected task (null when none); `downloadRunning` is true while
    // any download runs.
    static TaskCommands For(const TTKTask* selected, bool downloadRunning);
};
