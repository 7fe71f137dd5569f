#include "engine/run/TaskRunner.h"

#include "engine/transfer/ConnectionPool.h"
#include "engine/run/ParseJournal.h"
#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "engine/run/TThreadDownload.h"
#include "engine/run/TThreadParse.h"
#include "engine/archives/TZipObj.h"
#include "engine/queue/TTKQItem.h"
#include "engine/queue/TaskQueue.h"
#include "engine/archives/ZipArchives.h"
#include "engine/archives/ZipPacker.h"
#include "pages/DisplayText.h"
#include "engine/documents/TempFiles.h"
#include "pages/LocalNames.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "engine/documents/TaskSchedule.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

TaskRunner::TaskRunner(TTKApp& app, const Parts& parts, QObject* parent)
    : QObject(parent), app_(app), parts_(parts) {
    Q_ASSERT(parts_.pool && parts_.dispatcher && parts_.parser);
    // The run's signals carry their task, also through queued connections and signal spies.
    qRegisterMetaType<TTKTask*>("TTKTask*");
    // Taken in after the dispatcher's step has returned, from a timer rather than a posted call:
    // packing and ending a run handle events as they go, and a stop (Ctrl-C) taken in there asks
    // the event loop to quit; only a timer's handler returns to the loop before it may sleep again.
    connect(parts_.dispatcher, &TThreadDownload::downloadComplete, this, [this](TTKTask* task) {
        QTimer::singleShot(0, this, [this, task = QPointer<TTKTask>(task)] { OnDownloadComplete(task); });
    });
    if (parts_.packer) {
        parts_.packer->CurrentTask = [this] { return running_; };
        parts_.packer->CompleteRun = [this](TTKTask& task) { CompleteRun(task); };
        parts_.packer->FailRun = [this](TTKTask& task) { EndIncomplete(task); };
    }
}

TaskRunner::~TaskRunner() {
    if (parts_.packer) {
        parts_.packer->CurrentTask = nullptr;
        parts_.packer->CompleteRun = nullptr;
        parts_.packer->FailRun = nullptr;
    }
}

bool TaskRunner::StartTask(TTKTask& task) {
    if (running_)
        return false;
    // A zip-mode task's downloads wait in a folder of its own, which one program at a time may
    // fill and pack. The task file is left as the other program keeps it.
    if (!task.IntranetMode && !app_.tempFiles().LockTask(task)) {
        task.Status = tsStopped;
        app_.messages().error("The task " + task.TaskName + " is running in another program.");
        emit runRefused(&task);
        return false;
    }
    const bool resuming =
        task.RunMode == rmResume || task.RunMode == rmSmartUpdate || task.RunMode == rmSmartRecovery;
    if (app_.CurrentTask == &task && resuming) {
        emit status("Resuming Task...");
        task.Queue.PrepareResume();
    } else {
        if (app_.CurrentTask && app_.CurrentTask != &task)
            app_.CurrentTask->ClearQueue();
        app_.CurrentTask = &task;
        emit currentTaskChanged(&task);
        emit app_.currentTaskChanged(&task);
        if (resuming) {
            emit status("Resuming Task...");
            if (!task.Queue.OpenQueue()) {
                // The queue file could not be read (it has been reported and is kept as it is):
                // the task is not run again and again.
                task.Status = tsStopped;
                task.Save();
                if (!task.IntranetMode)
                    app_.tempFiles().UnlockTask(task, false);
                emit status("Ready");
                emit runRefused(&task);
                return false;
            }
            if (task.Queue.Count() == 0) {
                // Stopped before its queue was first written: there is nothing to resume.
                task.Reset();
                task.Queue.StartFresh();
            } else {
                RecountFromQueue(task);
                task.Queue.PrepareResume();
            }
        } else {
            emit status("Starting Task...");
            ParseJournal::Of(task).Clear();
            if (!task.IntranetMode)
                app_.tempFiles().ClearTask(task);
            task.Reset();
            task.Queue.StartFresh();
        }
    }
    if (task.RunMode == rmSmartRecovery)
        task.Queue.MarkForRetry();
    else if (task.RunMode == rmSmartUpdate)
        task.Queue.MarkForUpdate();
    if (!task.IntranetMode && parts_.packer)
        parts_.packer->OpenTaskArchive(task);

    running_ = &task;
    task.Status = tsDownloading;
    task.Save();
    emit runStarted(&task);
    if (parts_.packer)
        parts_.packer->SetEnabled(true);
    parts_.parser->Start(&task);
    parts_.dispatcher->Start(&task, parts_.parser);
    return true;
}

void TaskRunner::RecountFromQueue(TTKTask& task) {
    // The task file is saved at the start and the end of a run, the queue file every few
    // seconds: after a kill the queue's states are the later record of what finished.
    int pages = 0, resources = 0, pagesSaved = 0, resourcesSaved = 0, pageErrors = 0, resourceErrors = 0;
    for (int n = 0, count = task.Queue.Count(); n < count; ++n) {
        const TTKQItem* item = task.Queue.Item(n);
        if (!item)
            continue;
        const bool page = item->IsPage();
        ++(page ? pages : resources);
        if (item->State == qsError || item->State >= qsSaved)
            ++(page ? pagesSaved : resourcesSaved);
        if (item->State == qsError)
            ++(page ? pageErrors : resourceErrors);
    }
    task.TotalPages = pages;
    task.TotalResources = resources;
    task.PagesSaved = pagesSaved;
    task.ResourcesSaved = resourcesSaved;
    task.PageErrors = pageErrors;
    task.ResourceErrors = resourceErrors;
}

void TaskRunner::EndRun(TTKTask& task) {
    parts_.dispatcher->Stop();
    parts_.parser->Pause();
    if (parts_.packer)
        parts_.packer->SetEnabled(false);
    // A packing under way stops; its files wait for the next run. An archive the user is opening
    // meanwhile is listed to its end.
    if (!task.IntranetMode && parts_.archives && parts_.archives->Busy() &&
        parts_.archives->ZipActivity != zaOpening)
        parts_.archives->Zip.Abort = true;
    parts_.parser->WaitUntilIdle();
    parts_.pool->Rebuild();
    task.Queue.ReleaseRunning();
    if (task.Queue.Dirty())
        task.Queue.SaveQueue();
    if (!task.IntranetMode)
        app_.tempFiles().UnlockTask(task, task.Status == tsZipped);
    running_ = nullptr;
    emit runEnded(&task);
    if (Reschedule) {
        Reschedule(task);
    } else {
        QString error;
        if (!TaskSchedule::RescheduleTask(task, ToTDateTime(app_.clock().now()), &error))
            app_.messages().error(error);
    }
}

void TaskRunner::StopTask(TTKTask& task) {
    emit status("Stopping Task...");
    EndRun(task);
    task.Status = tsStopped;
    task.Save();
    emit status("Ready");
}

void TaskRunner::EndIncomplete(TTKTask& task) {
    EndRun(task);
    task.Status = tsIncomplete;
    task.Save();
    emit status("Ready");
}

void TaskRunner::OnDownloadComplete(TTKTask* task) {
    if (!task || task != running_ || task->Status != tsDownloadComplete)
        return;
    // An archive-mode run completes once the zip timer has packed everything.
    if (!task->IntranetMode && parts_.packer) {
        parts_.packer->Tick();
        return;
    }
    task->Status = task->IntranetMode ? tsTaskComplete : tsZipped;
    task->Save();
    CompleteRun(*task);
}

void TaskRunner::CompleteRun(TTKTask& task) {
    EndRun(task);
    // Every page is parsed and the queue file says so: nothing kept for a conversion is needed.
    ParseJournal::Of(task).Clear();
    if (!task.IntranetMode && task.Profile.UseStartPageTitle && !task.StartPageTitle.isEmpty() &&
        parts_.archives && parts_.packer && parts_.packer->TaskArchive()) {
        const QString name = ReplaceInvalidFileChars(FromPageText(task.StartPageTitle), QChar(' ')) + ".zip";
        TZipObj* zip = parts_.packer->TaskArchive();
        if (parts_.archives->RenameZip(zip->Root(), name)) {
            task.Destination = zip->ZipPath;
            task.Save();
        }
    }
    if (app_.BeepOnCompletion && Beep)
        Beep();
    app_.messages().information(CompletionMessage(task));
}

QString TaskRunner::ElapsedText(double elapsedTime) {
    const qint64 t = TimeOfDaySeconds(elapsedTime);
    const qint64 h = t / 3600, m = t / 60 % 60, s = t % 60;
    const QString minutes = QString::number(m) + " Min " + QString::number(s) + " Sec";
    return h != 0 ? QString::number(h) + " Hrs " + minutes : minutes;
}

QString TaskRunner::CompletionMessage(const TTKTask& task) {
    const QString four(4, ' ');
    return "Tarvik Task Completed.\n\nTask Name: " + task.TaskName +
           "\nURL: " + QString::fromLatin1(task.URL) + "\nDestination: " + task.Destination +
           "\n\n\nElapsed Time: " + ElapsedText(task.ElapsedTime) + "\n\nPages:\n" + four +
           QString::number(task.PagesSaved - task.PageErrors) + " downloaded\n" + four +
           QString::number(task.PageErrors) + " not found\n\nResources:\n" + four +
           QString::number(task.ResourcesSaved - task.ResourceErrors) + " downloaded\n" + four +
           QString::number(task.ResourceErrors) + " not found";
}
