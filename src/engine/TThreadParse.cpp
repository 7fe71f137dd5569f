/*
 * Parses pages on one low-priority worker thread, while all queue access runs on the object's own
 * thread through OnMain's blocking calls. Start sets the task and its settings, and Run loops,
 * taking one page awaiting parse per turn. ParsePage reads the page file, scans it for links and
 * adds the new ones to the queue. It then journals the downloaded text, writes the converted text,
 * and Finish marks the page parsed. The flags task_, paused_, woken_ and terminate_ are set under
 * mutex_, and busy_ tells WaitUntilIdle whether the worker is on a page.
 */
#include "engine/TThreadParse.h"

#include "engine/FileTypes.h"
#include "engine/ItemFiles.h"
#include "engine/TTKApp.h"
#include "engine/TTKQItem.h"
#include "engine/TTKTask.h"
#include "engine/TaskQueue.h"
#include "pages/AdInserts.h"
#include "pages/PageFile.h"
#include "pages/PageScan.h"
#include "pages/UrlUtils.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <chrono>

// What the worker needs of a page, taken on the user-interface thread.
struct TThreadParse::PageJob {
    ScannedPage page;
    QString localFile;
    // The directory of the queue's first address line, given to the scanner as the start
    // directory.
    QByteArray startDirectory;
    bool isFrame = false;
};

TThreadParse::TThreadParse(TTKApp& app, QObject* parent) : QObject(parent), app_(app) {
    // The worker starts at once but sleeps in Run until Start gives it a task.
    worker_ = QThread::create([this] { Run(); });
    worker_->setObjectName("page worker");
    worker_->start(QThread::LowPriority);
}

TThreadParse::~TThreadParse() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // All three flags are set so that whichever wait the worker is in returns: the idle wait
        // checks terminate_, and the timed wait also checks paused_ and woken_.
        terminate_ = true;
        paused_ = true;
        woken_ = true;
    }
    wakeUp_.notify_all();
    // The worker may be waiting for a call on this thread: keep serving them until it ends.
    while (!worker_->wait(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    delete worker_;
}

void TThreadParse::Start(TTKTask* task) {
    // The worker reads profile_, groups_, noAds_ and journal_ without the lock, so they are
    // replaced only once it holds no page.
    WaitUntilIdle();
    profile_ = task->Profile;
    groups_ = LoadFileTypeGroups(app_.store());
    noAds_ = app_.NoAds;
    journal_ = ParseJournal::Of(*task);
    // Once the queue file records a page as parsed, its downloaded text is no longer needed.
    TaskQueue* queue = &task->Queue;
    // After each queue save, an entry is kept only while the queue still holds its page in state
    // qsSaved; a page now qsParsed, or gone from the queue, is released.
    queue->AfterSave = [journal = journal_, queue] {
        journal.Confirm([queue](const QByteArray& url) {
            const TTKQItem* item = queue->FindURL(url);
            return !item || item->State != qsSaved;
        });
    };
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = task;
        paused_ = false;
        woken_ = true;
    }
    wakeUp_.notify_all();
}

void TThreadParse::Pause() {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = true;
}

void TThreadParse::WaitUntilIdle() {
    // Events are pumped so the worker's blocking OnMain calls still run; without that the worker
    // could never clear busy_.
    while (busy_)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void TThreadParse::Wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    wakeUp_.notify_all();
}

template <typename F> void TThreadParse::OnMain(F&& f) {
    // On the object's own thread the call runs directly. From the worker it blocks until that
    // thread has run it, which keeps the by-reference captures of callers valid.
    if (QThread::currentThread() == thread())
        f();
    else
        QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

void TThreadParse::Status(TTKTask& task, const QString& text) {
    // The status line is a display: it is not waited for.
    QMetaObject::invokeMethod(
        &task, [t = &task, text] { emit t->OnStatus(text, 0, 0); }, Qt::QueuedConnection);
}

void TThreadParse::Run() {
    using namespace std::chrono_literals;
    while (!terminate_) {
        TTKTask* task = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // When paused or without a task, busy_ is cleared and the worker sleeps until it is
            // resumed with a task or told to terminate; the loop then checks again.
            if (paused_ || !task_) {
                busy_ = false;
                wakeUp_.wait(lock, [this] { return terminate_ || (!paused_ && task_); });
                continue;
            }
            task = task_;
            busy_ = true;
        }
        // One page per turn, then back to the top, so a pause or terminate request is seen between
        // pages.
        if (TTKQItem* item = task->Queue.PageAwaitingParse()) {
            ParsePage(*task, item);
            continue;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        busy_ = false;
        // With no page waiting, the worker sleeps up to 250 ms unless Wake was called since the
        // last turn, so pages that become ready are found by polling.
        if (!woken_)
            wakeUp_.wait_for(lock, 250ms, [this] { return woken_ || terminate_ || paused_; });
        woken_ = false;
    }
    busy_ = false;
}

void TThreadParse::ParsePage(TTKTask& task, TTKQItem* item) {
    PageJob job;
    OnMain([&] {
        TaskQueue& queue = task.Queue;
        queue.LoadDetails(item);
        // An item without a stored local file gets the name derived from its URL and task.
        if (item->LocalFile.isEmpty())
            item->LocalFile = ItemLocalFile(app_, task, *item);
        job.page = {item->URL, item->Level, item->Mark};
        job.localFile = item->LocalFile;
        job.isFrame = item->IsFrame == "Y";
        job.startDirectory = UrlDirectory(queue.AddressLine(0));
        emit task.OnStatus("Loading Page: " + job.localFile, 0, 0);
    });

    if (!QFileInfo::exists(job.localFile)) {
        // Fetched again.
        OnMain([&] {
            // The page goes back to state qsNone and is written back without being marked parsed.
            task.Queue.SetState(item, qsNone);
            task.Queue.WriteBack(item, true);
        });
        return;
    }
    QString error;
    const std::optional<QByteArray> text = ReadPageFile(job.localFile, &error);
    if (!text) {
        // The page stays as it is on disk; the run goes on without its links.
        Status(task, "Error: " + error);
        Finish(task, item, job.localFile, false);
        return;
    }
    // An empty page file is marked parsed and packed without a scan.
    if (text->isEmpty()) {
        Finish(task, item, job.localFile, true);
        return;
    }
    // A page converted before the program was stopped, but not yet recorded as parsed, is
    // converted again from its downloaded text.
    const QByteArray downloaded = journal_.TextToParse(job.page.URL, *text);

    // {-1,-1} differs from any real counts, so the first progress report is always shown.
    PassCounts shown{-1, -1};
    const PageScan scan(
        profile_, groups_, job.startDirectory,
        [&](const FoundLink& link) {
            // Addresses already queued are refused here, so only new links cost a blocking call to
            // the object's thread.
            if (task.Queue.HasURL(link.URL))
                return false;
            bool added = false;
            OnMain([&] {
                auto fresh = std::make_unique<TTKQItem>();
                fresh->Task = &task;
                fresh->URL = link.URL;
                fresh->BaseURL = link.BaseURL;
                fresh->Referrer = link.Referrer;
                fresh->Title = link.Title;
                fresh->FileType = link.FileType;
                fresh->Level = link.Level;
                fresh->Mark = quint8(link.Mark);
                fresh->IsFrame = link.IsFrame ? "Y" : "";
                fresh->State = qsNone;
                // AddItem returning null counts as not added.
                added = task.Queue.AddItem(std::move(fresh)) != nullptr;
            });
            return added;
        },
        [&](int, const PassCounts& counts, bool ended) {
            if (ended) {
                Status(task, QString());
                // Resetting the shown counts makes the next pass show its first counts again.
                shown = {-1, -1};
            } else if (counts.LinkCount != shown.LinkCount || counts.NewLinkCount != shown.NewLinkCount) {
                Status(task, PageScan::ParsingStatusText(counts));
                shown = counts;
            }
        });
    PageScan::Result result = scan.Scan(downloaded, job.page);
    // The banner goes only into pages that are not frames, and only when NoAds is off.
    if (!job.isFrame && !noAds_)
        InsertBanner(result.Text);

    Status(task, "Saving Changes: " + job.localFile);
    // The downloaded text is journaled first; when that fails the page file is left unwritten, yet
    // Finish still marks the page parsed and packs it.
    if (!journal_.Begin(job.page.URL, downloaded, result.Text))
        Status(task, "Error: cannot keep the downloaded page " + job.localFile);
    else if (!WritePageFile(job.localFile, result.Text, &error))
        Status(task, "Error: " + error);
    OnMain([&] {
        if (!result.Title.isEmpty())
            item->Title = result.Title;
        // The title of the level-0 page becomes the task's start page title.
        if (item->Level == 0)
            task.StartPageTitle = item->Title;
    });
    Finish(task, item, job.localFile, true);
}

void TThreadParse::Finish(TTKTask& task, TTKQItem* item, const QString& localFile, bool packable) {
    OnMain([&] {
        task.Queue.SetState(item, qsParsed);
        task.Queue.WriteBack(item, true);
        // Packable pages go into the archive unless the task runs in intranet mode; pageParsed is
        // emitted after the queue is updated.
        if (packable && !task.IntranetMode)
            task.Queue.AppendToArchive(localFile, item);
        emit task.OnStatus(QString(), 0, 0);
        emit pageParsed(item);
    });
}
