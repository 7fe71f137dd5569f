#include "engine/run/TThreadDownload.h"

#include "engine/transfer/ConnectionPool.h"
#include "engine/documents/TTKApp.h"
#include "engine/queue/TTKQItem.h"
#include "engine/documents/TTKTask.h"
#include "engine/transfer/TThreadHTTP.h"
#include "engine/run/TThreadParse.h"
#include "engine/queue/TaskQueue.h"
#include "platform/Clock.h"

TThreadDownload::TThreadDownload(TTKApp& app, ConnectionPool& pool, QObject* parent)
    : QObject(parent), app_(app), pool_(pool) {
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &TThreadDownload::Cycle);
    // Slots added while a task runs can be used at once.
    connect(&pool_, &ConnectionPool::slotAdded, this, [this] {
        if (!stopped_)
            Dispatch();
    });
    // The moment a transfer ends, its slot is taken in and refilled.
    connect(&pool_, &ConnectionPool::transferEnded, this, &TThreadDownload::OnSlotChanged);
}

void TThreadDownload::Start(TTKTask* task, TThreadParse* parser) {
    if (parser_)
        disconnect(parser_, nullptr, this, nullptr);
    task_ = task;
    parser_ = parser;
    stopped_ = false;
    samples_.clear();
    pool_.SetRunning(true);
    // A parsed page may have queued new items.
    if (parser_)
        connect(parser_, &TThreadParse::pageParsed, this, [this] {
            if (!stopped_)
                Dispatch();
        });
    timer_.start();
    Dispatch();
}

void TThreadDownload::Stop() {
    stopped_ = true;
    timer_.stop();
    if (parser_)
        disconnect(parser_, nullptr, this, nullptr);
    pool_.SetRunning(false);
    if (task_ && task_->Queue.Dirty())
        task_->Queue.SaveQueue();
}

void TThreadDownload::Cycle() {
    if (stopped_)
        return;
    removedThisCycle_ = false;
    RefreshSlots();
    Dispatch();
    if (!stopped_ && task_ && task_->Queue.Dirty())
        task_->Queue.SaveQueueIfDue();
}

void TThreadDownload::RefreshSlots() {
    const TSocketPool current = pool_.Slots();
    for (TTKSocket* slot : current) {
        TakeIn(slot);
        slot->RefreshRow();
    }
    if (!task_)
        return;
    const TDateTime now = ToTDateTime(app_.clock().now());
    task_->ElapsedTime = now - task_->RunStart;
    const qint64 t = TimeOfDaySeconds(task_->ElapsedTime);
    // A point per second of the run, none for a time that lands on a whole minute.
    if (t % 60 != 0 && (samples_.isEmpty() || t > samples_.back().Seconds)) {
        ChartSample sample;
        sample.Seconds = t;
        sample.Kilobytes = double(task_->TotalBytes) / 1024.0;
        sample.Rate = sample.Kilobytes / double(t);
        sample.Connections = pool_.Wanted();
        samples_.append(sample);
        emit sampleAdded(sample);
    }
    emit refreshed();
}

void TThreadDownload::FinishTransfer(TTKSocket* slot) {
    TTKQItem* item = slot->QItem;
    TTKTask* task = item->Task ? item->Task : task_;
    if (!task)
        return;
    TaskQueue& queue = task->Queue;
    const bool failed = slot->Connection().State() == hsError;
    if (failed) {
        queue.LoadDetails(item);
        queue.SetState(item, qsError);
        queue.WriteBack(item, true);
        emit transferFailed(item, slot->Connection().Status());
    }
    const bool page = item->IsPage();
    (page ? task->PagesSaved : task->ResourcesSaved) += 1;
    if (item->State == qsError)
        (page ? task->PageErrors : task->ResourceErrors) += 1;
    else if (!failed && !page && !task->IntranetMode && !item->LocalFile.isEmpty())
        queue.AppendToArchive(item->LocalFile, item);
    // The path is made again whenever it is needed: kept for every item of a large queue, it
    // would cost more memory than the rest of the item.
    item->LocalFile = QString();
}

void TThreadDownload::Watch(TTKSocket* slot) {
    // A transfer that ran tells the pool when it ends; one that could not start is over already.
    if (!slot->Connection().ThreadHTTP())
        QMetaObject::invokeMethod(
            this, [this, slot] { OnSlotChanged(slot); }, Qt::QueuedConnection);
}

void TThreadDownload::OnSlotChanged(TTKSocket* slot) {
    if (stopped_ || !pool_.Slots().contains(slot))
        return;
    if (TakeIn(slot))
        slot->RefreshRow();
    Dispatch();
}

bool TThreadDownload::TakeIn(TTKSocket* slot) {
    TTKQItem* item = slot->QItem;
    if (!item || !slot->Connection().TransferDone())
        return false;
    FinishTransfer(slot);
    slot->Connection().ReleaseThread();
    emit countersChanged();
    // A saved page waits for the page worker; nothing else does.
    if (parser_ && item->State == qsSaved && item->IsPage())
        parser_->Wake();
    return true;
}

void TThreadDownload::Dispatch() {
    // A hand-out can end a run, whose ending may come back here: one dispatch at a time.
    if (dispatching_)
        return;
    dispatching_ = true;
    while (!stopped_ && DispatchStep()) {
    }
    dispatching_ = false;
}

bool TThreadDownload::DispatchStep() {
    TTKSocket* idle = nullptr;
    for (TTKSocket* slot : pool_.Slots()) {
        if (slot->Connection().State() == hsIdle) {
            idle = slot;
            break;
        }
    }
    if (!idle)
        return false;
    if (pool_.Count() > pool_.Wanted()) {
        // One extra idle slot leaves the pool per cycle.
        if (!removedThisCycle_) {
            removedThisCycle_ = true;
            pool_.RemoveSlot(idle);
        }
        return false;
    }
    if (!task_)
        return false;
    if (TTKQItem* item = ChooseItem()) {
        idle->StartItem(item);
        Watch(idle);
        return true;
    }
    if (TTKSocket::BusyCount(pool_.Slots()) != 0 || task_->Queue.PageAwaitingParse())
        return false;
    // Nothing left to choose, nothing running, nothing to parse: the task is complete.
    task_->Status = tsDownloadComplete;
    task_->Queue.SaveQueue();
    task_->Save();
    stopped_ = true;
    timer_.stop();
    emit downloadComplete(task_);
    return false;
}

TTKQItem* TThreadDownload::ChooseItem() {
    TTKTask& task = *task_;
    const int a = task.PagesTaken;
    const int b = task.ResourcesTaken;
    const double w = std::abs(app_.Priority - 10) / 10.0;
    const bool pagesFirst = a + b == 0 || w >= double(a) / double(a + b);
    TaskQueue& queue = task.Queue;
    auto page = [&]() -> TTKQItem* {
        TTKQItem* item = queue.NextPage();
        if (item)
            ++task.PagesTaken;
        return item;
    };
    auto resource = [&]() -> TTKQItem* {
        TTKQItem* item = queue.NextResource();
        if (item)
            ++task.ResourcesTaken;
        return item;
    };
    if (pagesFirst) {
        TTKQItem* item = page();
        return item ? item : resource();
    }
    TTKQItem* item = resource();
    return item ? item : page();
}
