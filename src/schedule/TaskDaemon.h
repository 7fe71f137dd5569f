#pragma once

#include "schedule/TaskList.h"

#include <QDateTime>
#include <QObject>

class RunControl;
class TTKApp;

// The scheduler without windows: the active tasks are listed and ticked every second, so that
// every scheduled task of every category starts when it is due. Tasks scheduled meanwhile by
// another program are picked up from "ActiveTasks.lst" whenever no task runs.
class TaskDaemon : public QObject {
    Q_OBJECT
public:
    TaskDaemon(TTKApp& app, RunControl& runControl, QObject* parent = nullptr);
    ~TaskDaemon() override;

    TaskList& list() { return list_; }

    // Loads the active tasks (putting right those an earlier run left unfinished) and ticks.
    void Start(int intervalMs = 1000);
    // Stops a running task as the user's Stop does, stops ticking and emits finished().
    void RequestStop();
    // Calls RequestStop on SIGINT and SIGTERM (Ctrl-C) from the event loop.
    void StopOnInterrupt();

    // One tick: reads the active task list again when its file changed, then ticks the list.
    void Tick();

signals:
    void finished();

private:
    TTKApp& app_;
    RunControl& runControl_;
    TaskList list_;
    QTimer ticker_;
    QDateTime seenModified_;
    qint64 seenSize_ = -1;
    bool stopping_ = false;
};
