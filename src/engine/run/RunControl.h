#pragma once

class TTKTask;

// Starts and stops the runs of tasks; one task runs at a time. The scheduler tick starts due
// tasks through it and the task list's Stop command stops them.
class RunControl {
public:
    virtual ~RunControl() = default;
    // Starts a run of `task` (it becomes Downloading). False when it could not be started.
    virtual bool StartTask(TTKTask& task) = 0;
    // The user's stop of the running task.
    virtual void StopTask(TTKTask& task) = 0;
    // The task whose run has started and not yet ended (downloading, or still being packed),
    // or null.
    virtual TTKTask* RunningTask() const = 0;
};
