#pragma once

#include <QHash>
#include <QSet>
#include <QString>

class TTKApp;
class TTKTask;

// What this program keeps in the temporary folder, which every copy of the program and every task
// share:
// - "Tasks/<task name>-<8 hex digits>/": the downloads of one zip-mode task waiting to be packed
//   (the digits come from the task file's path, so tasks of other homes keep apart). The folder
//   outlives the program: after a crash or a failed packing the next run of the task finds its
//   files there.
// - "Programs/<process id>/": what one program extracts from archives for browsing. It lives as
//   long as the program.
//
// A folder is claimed by holding a lock on a file inside it: a program holds its own folder's lock
// for its whole life and a task folder's lock while it runs the task, so that two programs never
// run one task at once. At exit a program removes its own folder and the folders of the tasks it
// completed, unless another program has taken them up since; nothing else.
class TempFiles {
public:
    explicit TempFiles(TTKApp& app);
    ~TempFiles();
    TempFiles(const TempFiles&) = delete;
    TempFiles& operator=(const TempFiles&) = delete;

    // The folder of a zip-mode task's downloads, ending with "/" (not created).
    QString TaskFolder(const TTKTask& task) const;
    // Claims the task's folder (made when missing) for a run. False when another program runs the
    // task now.
    bool LockTask(const TTKTask& task);
    // Lets the task's folder go at the end of a run. `packed`: the archive holds everything the
    // folder holds, so this program's exit may remove it.
    void UnlockTask(const TTKTask& task, bool packed);
    // Empties the task's folder of its downloads (a run from the start); the lock and the marks
    // stay.
    void ClearTask(const TTKTask& task);
    // A task renamed: its folder follows it.
    void MoveTask(const QString& oldFolder, const TTKTask& task);

    // This program's own folder, ending with "/"; made at the first call, when the folders of
    // programs that ended without removing theirs are removed.
    QString ProgramFolder();

    // The clean-up at exit: this program's folder and the folders of the tasks it completed go,
    // unless another program runs the task now or has run it since.
    void CleanUp();

private:
    QString Root() const;
    void RemoveDeadPrograms();

    TTKApp& app_;
    QString programFolder_;
    int programLock_ = -1;
    QHash<QString, int> taskLocks_; // task folder -> descriptor of its lock file
    QSet<QString> completed_;       // task folders this program completed
};
