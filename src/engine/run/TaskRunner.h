#pragma once

#include "engine/run/RunControl.h"

#include <QObject>
#include <QString>

#include <functional>

class ConnectionPool;
class TThreadDownload;
class TThreadParse;
class TTKApp;
class TTKTask;
class ZipArchives;
class ZipPacker;

// Run control: starts, stops and completes the run of a task, one at a time. A run is prepared
// by the task's run mode, fetched by the dispatcher over the pool while the page worker parses
// the saved pages, and in archive mode packed by the zip timer, which completes the run once
// everything is packed. Personal Intranet runs complete as soon as the download is complete.
//
// Runs on the user-interface thread. Windows follow a run through the signals.
class TaskRunner : public QObject, public RunControl {
    Q_OBJECT
public:
    struct Parts {
        ConnectionPool* pool = nullptr;        // required
        TThreadDownload* dispatcher = nullptr; // required
        TThreadParse* parser = nullptr;        // required
        ZipArchives* archives = nullptr;       // archive mode needs both
        ZipPacker* packer = nullptr;
    };

    TaskRunner(TTKApp& app, const Parts& parts, QObject* parent = nullptr);
    ~TaskRunner() override;

    // Sounded at completion when "Beep On Completion" is set.
    std::function<void()> Beep;
    // Moves the task's next run on after a run ended (the schedules' rule when unset); a
    // failure's message is shown.
    std::function<void(TTKTask&)> Reschedule;

    bool StartTask(TTKTask& task) override;
    void StopTask(TTKTask& task) override;
    TTKTask* RunningTask() const override { return running_; }
    void EndRun(TTKTask& task);
    void CompleteRun(TTKTask& task);
    // Ends a run whose archive does not hold everything it should (its message has been shown):
    // status "Incomplete", the files kept for the next run.
    void EndIncomplete(TTKTask& task);

    // "Tarvik Task Completed." and the rest, as shown at completion.
    static QString CompletionMessage(const TTKTask& task);
    // "h Hrs m Min s Sec", or "m Min s Sec" under an hour.
    static QString ElapsedText(double elapsedTime);

signals:
    void runStarted(TTKTask* task);
    void runEnded(TTKTask* task);
    // A due task could not be started (its message has been shown).
    void runRefused(TTKTask* task);
    // A status line text for the status window ("Starting Task...", "Ready", ...).
    void status(const QString& text);
    // The status and explore windows forget the previous task and follow this one.
    void currentTaskChanged(TTKTask* task);

private:
    void OnDownloadComplete(TTKTask* task);
    // The task's item counters from its opened queue's states.
    static void RecountFromQueue(TTKTask& task);

    TTKApp& app_;
    Parts parts_;
    TTKTask* running_ = nullptr;
};
