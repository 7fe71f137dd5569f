#include "engine/run/TThreadParse.h"

#include "engine/documents/FileTypes.h"
#include "engine/queue/ItemFiles.h"
#include "engine/documents/TTKApp.h"
#include "engine/queue/TTKQItem.h"
#include "engine/documents/TTKTask.h"
#include "engine/queue/TaskQueue.h"
#include "engine/queue/UrlIndex.h"
#include "pages/AdInserts.h"
#include "pages/PageFile.h"
#include "pages/PageScan.h"
#include "pages/UrlUtils.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <thread>
#include <unordered_map>

// What the worker needs of a page, taken on the user-interface thread.
struct TThreadParse::PageJob {
    ScannedPage page;
    QString localFile;
    QByteArray startDirectory;
    bool isFrame = false;
};

TThreadParse::TThreadParse(TTKApp& app, QObject* parent) : QObject(parent), app_(app) {
    worker_ = QThread::create([this] { Run(); });
    worker_->setObjectName("page worker");
    worker_->start(QThread::LowPriority);
}

TThreadParse::~TThreadParse() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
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

QByteArray TThreadParse::Folded(const QByteArray& url) {
    // Keyed as the queue's index is: the two web schemes of an address are one document.
    QByteArray key = WithoutWebScheme(url).toByteArray();
    for (char& c : key)
        c = char(UrlIndex::Fold(static_cast<unsigned char>(c)));
    return key;
}

void TThreadParse::Start(TTKTask* task) {
    WaitUntilIdle();
    {
        std::lock_guard<std::mutex> lock(newAddressesMutex_);
        newAddresses_.clear();
    }
    task->Queue.ReleaseTakenPages();
    profile_ = task->Profile;
    groups_ = LoadFileTypeGroups(app_.store());
    noAds_ = app_.NoAds;
    journal_ = ParseJournal::Of(*task);
    rootFolder_ = TaskRootFolder(app_, *task);
    startDirectory_.clear();
    // Once the queue file records a page as parsed, its downloaded text is no longer needed.
    TaskQueue* queue = &task->Queue;
    queue->AfterSave = [journal = journal_, queue] {
        journal.Confirm([queue](int page) {
            const TTKQItem* item = queue->Item(page);
            // A page still awaiting parse waits for the page worker's record.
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
    // The worker's calls to this thread are served meanwhile; between them this thread rests a
    // moment rather than spinning while a page is converted.
    while (!Idle()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!Idle())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TThreadParse::Wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    wakeUp_.notify_all();
}

template <typename F> void TThreadParse::OnMain(F&& f) {
    if (QThread::currentThread() == thread())
        f();
    else
        QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

void TThreadParse::Status(const QString& text) {
    SetStatus(text, std::nullopt);
}

void TThreadParse::SetStatus(const QString& text, std::optional<PassCounts> counts) {
    // The status line is a display: it is not waited for. A status line redrawn more than twenty
    // times a second shows nothing more, so texts set faster replace each other; the latest one
    // is always shown, at most 50 ms after it was set.
    std::lock_guard<std::mutex> lock(statusMutex_);
    statusText_ = text;
    statusCounts_ = counts;
    statusEmpty_ = text.isEmpty() && !counts;
    if (statusPosted_)
        return;
    statusPosted_ = true;
    const auto since = std::chrono::steady_clock::now() - statusShown_;
    const int delay = since >= kStatusInterval
                          ? 0
                          : int(std::chrono::duration_cast<std::chrono::milliseconds>(kStatusInterval - since).count());
    QMetaObject::invokeMethod(
        this, [this, delay] { QTimer::singleShot(delay, this, &TThreadParse::ShowStatus); }, Qt::QueuedConnection);
}

void TThreadParse::ShowStatus() {
    QString latest;
    {
        std::lock_guard<std::mutex> lock(statusMutex_);
        // Counts are written out here, once per text shown rather than once per link.
        latest = statusCounts_ ? PageScan::ParsingStatusText(*statusCounts_) : statusText_;
        statusPosted_ = false;
        statusShown_ = std::chrono::steady_clock::now();
    }
    emit progress(latest);
}

void TThreadParse::Run() {
    using namespace std::chrono_literals;
    while (!terminate_) {
        TTKTask* task = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (paused_ || !task_) {
                lock.unlock();
                HandOverFinished();
                lock.lock();
                busy_ = false;
                wakeUp_.wait(lock, [this] { return terminate_ || (!paused_ && task_); });
                continue;
            }
            task = task_;
            busy_ = true;
        }
        if (TTKQItem* item = task->Queue.TakePageToParse()) {
            ParsePage(*task, item);
            continue;
        }
        // Nothing more to parse for now: what was finished is recorded without waiting longer,
        // and the status line no longer names the last page.
        HandOverFinished();
        ClearStatus();
        std::unique_lock<std::mutex> lock(mutex_);
        busy_ = false;
        if (!woken_)
            wakeUp_.wait_for(lock, 250ms, [this] { return woken_ || terminate_ || paused_; });
        woken_ = false;
    }
    HandOverFinished();
    ClearStatus();
    busy_ = false;
}

void TThreadParse::ClearStatus() {
    {
        std::lock_guard<std::mutex> lock(statusMutex_);
        if (statusEmpty_)
            return;
    }
    Status(QString());
}

void TThreadParse::ParsePage(TTKTask& task, TTKQItem* item) {
    // Read from the queue under its lock: the page is not waited on the user-interface thread for.
    PageJob job;
    TaskQueue::PageFacts facts;
    if (!task.Queue.ReadPageFacts(item, facts))
        return;
    job.page = {facts.URL, facts.Level, facts.Mark};
    job.localFile = ItemLocalFile(rootFolder_, facts.URL);
    job.isFrame = facts.IsFrame;
    // The first address of a queue stays for the whole run.
    if (startDirectory_.isEmpty())
        startDirectory_ = UrlDirectory(task.Queue.AddressLine(0));
    job.startDirectory = startDirectory_;
    Status("Loading Page: " + job.localFile);
    if (task.Queue.LocalFileOwner(item)) {
        // Its file is another item's: it holds that item's text, or that item's conversion,
        // never this item's own text from the server. Its links are the owner's.
        Finish(task, item, job.localFile, false);
        return;
    }

    QString error;
    bool missing = false;
    const std::optional<QByteArray> text = ReadPageFile(job.localFile, &error, &missing);
    if (missing) {
        // Fetched again, after the pages finished before it are recorded.
        HandOverFinished();
        OnMain([&] {
            task.Queue.SetState(item, qsNone);
            task.Queue.WriteBack(item, true);
        });
        return;
    }
    if (!text) {
        // The page stays as it is on disk; the run goes on without its links.
        Status("Error: " + error);
        Finish(task, item, job.localFile, false);
        return;
    }
    if (text->isEmpty()) {
        Finish(task, item, job.localFile, true);
        return;
    }
    // A large page takes a while: the pages finished before it are not held back meanwhile.
    if (text->size() > kLargePage)
        HandOverFinished();
    // A page converted before the program was stopped, but not yet recorded as parsed, is
    // converted again from its downloaded text.
    const QByteArray downloaded = journal_.TextToParse(job.page.URL, item->Number(), job.localFile, *text);

    PassCounts shown{-1, -1};
    auto outcome = std::make_shared<PageOutcome>();
    std::vector<std::unique_ptr<TTKQItem>>& fresh = outcome->fresh;
    PageScan scan(
        profile_, groups_, job.startDirectory,
        [&](const FoundLink& link) {
            // Only this worker adds items, so what the queue and this page's own list do not hold
            // is new. The items are added together once the page is done.
            const QByteArray key = Folded(link.URL);
            {
                // Looked up before the queue: a page's items enter the queue before they leave here.
                std::lock_guard<std::mutex> lock(newAddressesMutex_);
                if (newAddresses_.count(key) || task.Queue.HasURLOrLocalFile(link.URL))
                    return false;
                newAddresses_.emplace(key, link.URL);
            }
            auto item = std::make_unique<TTKQItem>();
            item->Task = &task;
            item->URL = link.URL;
            item->Referrer = link.Referrer;
            item->Title = link.Title;
            item->FileType = link.FileType;
            item->Level = link.Level;
            item->Mark = quint8(link.Mark);
            item->IsFrame = link.IsFrame ? "Y" : "";
            item->State = qsNone;
            fresh.push_back(std::move(item));
            return true;
        },
        [&](int, const PassCounts& counts, bool ended) {
            if (ended) {
                Status(QString());
                shown = {-1, -1};
            } else if (counts.LinkCount != shown.LinkCount || counts.NewLinkCount != shown.NewLinkCount) {
                SetStatus(QString(), counts);
                shown = counts;
            }
        },
        [&](const QByteArray& url) {
            {
                std::lock_guard<std::mutex> lock(newAddressesMutex_);
                const auto earlier = newAddresses_.find(Folded(url));
                if (earlier != newAddresses_.end())
                    return earlier->second;
            }
            return task.Queue.HeldURL(url);
        });
    scan.SetAllowSecure(app_.AllowSecureSites);
    PageScan::Result result = scan.Scan(downloaded, job.page);
    if (!job.isFrame && !noAds_)
        InsertBanner(result.Text);

    Status("Saving Changes: " + job.localFile);
    switch (journal_.Convert(job.page.URL, item->Number(), job.localFile, downloaded, result.Text, &error)) {
    case ParseJournal::Result::Written:
        break;
    case ParseJournal::Result::NotKept:
        Status("Error: cannot keep the downloaded page " + job.localFile);
        break;
    case ParseJournal::Result::NotWritten:
        Status("Error: " + error);
        break;
    }
    outcome->title = result.Title;
    Finish(task, item, job.localFile, true, std::move(outcome));
}

void TThreadParse::Finish(TTKTask& task, TTKQItem* item, const QString& localFile, bool packable,
                          std::shared_ptr<PageOutcome> outcome) {
    // Not waited for: the worker goes on with the next page while this is done on the
    // user-interface thread, in the order the pages were finished. The page stays awaiting
    // parse (and taken by this worker) until it is. While more pages wait, finished ones are
    // handed over a batch at a time: one call on that thread for many pages.
    ++pendingFinishes_;
    const auto now = std::chrono::steady_clock::now();
    if (finished_.empty())
        batchStart_ = now;
    finished_.push_back({&task, item, localFile, packable, std::move(outcome)});
    if (finished_.size() >= kFinishBatch || now - batchStart_ >= kFinishDelay)
        HandOverFinished();
}

void TThreadParse::HandOverFinished() {
    if (finished_.empty())
        return;
    std::vector<FinishedPage> pages;
    pages.swap(finished_);
    QMetaObject::invokeMethod(
        this,
        [this, pages = std::move(pages)] {
            for (const FinishedPage& page : pages)
                Record(page);
        },
        Qt::QueuedConnection);
}

void TThreadParse::Record(const FinishedPage& page) {
    TTKTask& task = *page.task;
    TTKQItem* item = page.item;
    if (page.outcome) {
        // The item's stored title is the one kept when the page has none of its own.
        if (item->URL.isEmpty())
            task.Queue.LoadDetails(item);
        for (auto& link : page.outcome->fresh) {
            const QByteArray key = Folded(link->URL);
            task.Queue.AddItem(std::move(link));
            std::lock_guard<std::mutex> lock(newAddressesMutex_);
            newAddresses_.erase(key);
        }
        if (!page.outcome->title.isEmpty())
            item->Title = page.outcome->title;
        if (item->Level == 0)
            task.StartPageTitle = item->Title;
    }
    task.Queue.SetState(item, qsParsed);
    task.Queue.WriteBack(item, true);
    if (page.packable && !task.IntranetMode)
        task.Queue.AppendToArchive(page.localFile, item);
    --pendingFinishes_;
    emit task.OnStatus(QString(), 0, 0);
    emit pageParsed(item);
}
