#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TTKTask;

// The tasks that are scheduled or downloading: one task-file path per entry, each with its loaded
// task object, mirrored in the file "ActiveTasks.lst" of the tasks folder (CR LF lines). Paths
// compare without regard to letter case.
class ActiveTaskList {
public:
    struct Entry {
        QString path;
        TTKTask* task = nullptr; // not owned
    };

    void setFilePath(const QString& path) { filePath_ = path; }
    const QString& filePath() const { return filePath_; }

    const QList<Entry>& entries() const { return entries_; }
    qsizetype size() const { return entries_.size(); }
    qsizetype indexOf(const QString& taskPath) const;
    bool contains(const QString& taskPath) const { return indexOf(taskPath) >= 0; }

    void append(const QString& taskPath, TTKTask* task);
    void removeAt(qsizetype index);
    void setTask(qsizetype index, TTKTask* task) { entries_[index].task = task; }
    // Forgets a task object that is being destroyed, keeping its path.
    void forgetTask(const TTKTask* task);
    void clear() { entries_.clear(); }

    // Writes the file (atomically).
    bool save() const;
    // The paths listed in the file, in order; empty lines skipped.
    QStringList readFile() const;

private:
    QString filePath_;
    QList<Entry> entries_;
};
