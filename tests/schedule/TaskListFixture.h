#pragma once

#include "engine/run/RunControl.h"
#include "engine/queue/TTKQItem.h"
#include "engine/documents/TTKTask.h"
#include "engine/queue/TaskQueue.h"
#include "schedule/TaskList.h"

#include "engine/EngineFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Run control as the task list sees it: a run starts by becoming Downloading and ends when the
// test completes or stops it.
class FakeRunControl final : public RunControl {
public:
    bool StartTask(TTKTask& task) override {
        started.append(task.TaskName);
        running = &task;
        task.Status = tsDownloading;
        task.Save();
        return true;
    }
    void StopTask(TTKTask& task) override {
        stopped.append(task.TaskName);
        if (list)
            list->RescheduleTask(task);
        task.Status = tsStopped;
        task.Save();
        running = nullptr;
    }
    TTKTask* RunningTask() const override { return running; }

    // Completion as run control makes it: the final status, then the schedule moves on.
    void Complete(TTKTask& task) {
        task.Status = tsTaskComplete;
        task.Save();
        if (list)
            list->RescheduleTask(task);
        running = nullptr;
    }

    TaskList* list = nullptr;

    QStringList started;
    QStringList stopped;
    TTKTask* running = nullptr;
};

class TaskListFixture : public EngineFixture {
protected:
    void TearDown() override { list.reset(); }

    // Writes a task file; the object is gone afterwards, as after an earlier run of the program.
    QString WriteTask(const QString& name, const QString& category = "General", int status = tsUnscheduled,
                      const QByteArray& schedule = {}, TDateTime nextRun = 0) {
        TTKTask task(app());
        task.FilePath = app().TasksFolder + category + "/" + name + ".tkt";
        task.TaskName = name;
        task.URL = "http://127.0.0.1/" + name.toUtf8() + "/";
        task.Status = status;
        task.Schedule = schedule;
        task.NextRun = nextRun;
        task.Save();
        return task.FilePath;
    }

    // Gives a task file a queue file with its start page, as a run leaves it.
    void WriteQueue(const QString& taskPath) {
        TTKTask task(app());
        task.FilePath = taskPath;
        task.Load();
        auto item = std::make_unique<TTKQItem>();
        item->URL = task.URL;
        item->FileType = "HTML";
        item->State = qsSaved;
        item->Mark = qmDownload;
        ASSERT_NE(task.Queue.AddItem(std::move(item)), nullptr);
        ASSERT_TRUE(task.Queue.SaveQueue());
    }

    TaskList& Open() {
        list = std::make_unique<TaskList>(app(), &runs);
        runs.list = list.get();
        list->setDisplay(DateTimeDisplay("MM/dd/yyyy", "HH:mm:ss"));
        list->setTrash([this](const QString& path, QString* error) {
            if (failTrash) {
                *error = "Unable to move " + path + " to the trash.";
                return false;
            }
            trashed.append(QFileInfo(path).fileName());
            QDir().mkpath(root.path() + "/trash");
            return QFile::rename(path, root.path() + "/trash/" + QFileInfo(path).fileName());
        });
        list->FormShow();
        return *list;
    }

    QStringList Names() const {
        QStringList names;
        for (int i = 0; i < list->RowCount(); ++i)
            names.append(list->Row(i).texts[0]);
        return names;
    }

    QByteArray ActiveFile() const {
        QFile f(app().TasksFolder + "ActiveTasks.lst");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TTKApp& app() const { return engine->app(); }

    FakeRunControl runs;
    std::unique_ptr<TaskList> list;
    QStringList trashed;
    bool failTrash = false;
};
