#pragma once

#include "profiles/TTKProfile.h"
#include "engine/queue/TaskQueue.h"
#include "platform/DateTimeText.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>

class QueueView;
class TTKApp;

// Status codes of a task.
enum TaskStatus : int {
    tsUnscheduled = 0,
    tsScheduled = 1,
    tsDownloading = 2,
    tsStopped = 3,
    tsIncomplete = 4,
    tsDownloadComplete = 5,
    tsZipped = 6,
    tsTaskComplete = 7,
    tsDeleted = 8,
};

// How the next run of a task starts.
enum TaskRunMode : quint8 { rmRestart = 0, rmResume = 1, rmSmartUpdate = 2, rmSmartRecovery = 3, rmMap = 4 };

// One site to fetch, kept in a ".tkt" file: section "Task" followed by the task's own copy of its
// profile in section "Profile". The category is the sub-folder of the tasks folder the file lies in.
class TTKTask : public QObject {
    Q_OBJECT
public:
    explicit TTKTask(TTKApp& app, QObject* parent = nullptr);
    ~TTKTask() override;

    TTKApp& App() const { return app_; }

    TTKProfile Profile;
    QString TaskName;
    QString FilePath;
    QString Category;
    QByteArray URL;
    QByteArray StartPageTitle;
    QByteArray Server;
    bool CanUpdate = false;
    QString Destination; // archive file, or the intranet folder with a trailing "/"
    bool IntranetMode = false;
    int Status = tsUnscheduled;
    QByteArray Schedule;
    QByteArray UserAgent;
    QByteArray UserName;
    QByteArray Password;
    QByteArray Comment;
    quint8 RunMode = rmRestart;
    bool ZipLast = false;

    int PagesTaken = 0;
    int ResourcesTaken = 0;
    int PagesSaved = 0;
    int ResourcesSaved = 0;
    int PageErrors = 0;
    int ResourceErrors = 0;
    int TotalPages = 0;
    int TotalResources = 0;
    std::atomic<qint64> TotalBytes = 0; // transfer threads add to it while it runs
    TDateTime LastRun = 0;
    TDateTime NextRun = 0;
    TDateTime RunStart = 0;
    TDateTime ElapsedTime = 0;

    // Reads the task file named by FilePath; a missing file reads as all defaults.
    void Load();
    // Writes the task file, keeps "ActiveTasks.lst" current and raises OnChange.
    bool Save();
    // Prepares the task for a fresh run.
    void Reset();
    // Renames the task file (and its queue file); shows a message and returns false on failure.
    bool Rename(const QString& newName);
    QByteArray GetUserAgent();

    // The download queue; holds items while the task is current.
    TaskQueue Queue{*this};
    // Where the queue's items are shown while the task is loaded; not owned.
    QueueView* ExploreList = nullptr;

    // Releases the task's queue (items, index and archive list).
    void ClearQueue();

    static QString StatusText(int code);
    // The characters a task name may not contain.
    static QString ForbiddenNameChars();

signals:
    void OnChange(TTKTask* task);
    // Progress and status line; an empty text asks for a refresh of the counters.
    void OnStatus(const QString& text, int position, int maximum);

private:
    void UpdateActiveList();

    TTKApp& app_;
};
