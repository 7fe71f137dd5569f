#pragma once

#include "engine/run/ParseJournal.h"
#include "profiles/TTKProfile.h"
#include "pages/FileTypeGroups.h"
#include "pages/PageScan.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

class QThread;
class TTKApp;
class TTKQItem;
class TTKTask;

// The page worker: takes each saved page of the running task in queue order, finds its links,
// queues the new ones the profile accepts, rewrites the page for offline browsing and writes it
// back. Scanning runs on the worker's own thread; every change of a queue item or of the task is
// made on the user-interface thread (which owns this object). What a page needs is read from the
// queue under its lock; what a parsed page changes (its new links, title and state) is handed to
// the user-interface thread in page order, many pages a call while more wait, and the worker goes
// on with the next page meanwhile. A page stays awaiting parse until that call has run, so the
// dispatcher never takes the task for complete while a page's links are on their way.
//
// A page is taken up as soon as it is saved: Wake() is called when a transfer ends, and the
// worker also looks again on its own a few times a second.
class TThreadParse : public QObject {
    Q_OBJECT
public:
    explicit TThreadParse(TTKApp& app, QObject* parent = nullptr);
    ~TThreadParse() override;

    // Run control: works for `task` from now on (the profile and the file type groups are taken
    // now; they do not change during a run).
    void Start(TTKTask* task);
    // Run control: the worker finishes the page it is on and then waits.
    void Pause();
    bool Paused() const { return paused_; }
    // True while the worker is not inside a page and every page it finished is recorded.
    bool Idle() const { return !busy_ && pendingFinishes_ == 0; }
    // Waits, handling the user-interface thread's events, until the worker is not inside a page.
    void WaitUntilIdle();
    // A page may be waiting: look now.
    void Wake();
    TTKTask* Task() const { return task_; }

signals:
    // On the user-interface thread, once a page has been parsed and written back.
    void pageParsed(TTKQItem* item);
    // On the user-interface thread: the worker's progress for the status line ("Loading Page: ...",
    // "Parsing... Links: ...", "Saving Changes: ..."); an empty text clears the line. Twenty a
    // second at most: texts set faster replace each other and the latest one is sent.
    void progress(const QString& text);

private:
    struct PageJob;
    void Run();
    void ParsePage(TTKTask& task, TTKQItem* item);
    // The status line shows `text` (empty: cleared), or the parsing counts when given.
    void Status(const QString& text);
    void SetStatus(const QString& text, std::optional<PassCounts> counts);
    // On the user-interface thread: sends the latest text.
    void ShowStatus();
    // Clears the status line unless it is clear already.
    void ClearStatus();
    // What a parsed page adds to the queue and its item.
    struct PageOutcome {
        std::vector<std::unique_ptr<TTKQItem>> fresh; // links new to the queue
        QByteArray title;
    };
    // Marks the page parsed on the user-interface thread, after adding what `outcome` holds.
    void Finish(TTKTask& task, TTKQItem* item, const QString& localFile, bool packable,
                std::shared_ptr<PageOutcome> outcome = nullptr);
    struct FinishedPage {
        TTKTask* task = nullptr;
        TTKQItem* item = nullptr;
        QString localFile;
        bool packable = false;
        std::shared_ptr<PageOutcome> outcome;
    };
    // Hands the finished pages not yet handed over to the user-interface thread.
    void HandOverFinished();
    // On the user-interface thread: what Finish asked for.
    void Record(const FinishedPage& page);
    static constexpr std::size_t kFinishBatch = 64;
    static constexpr std::chrono::milliseconds kFinishDelay{20};
    static constexpr qsizetype kLargePage = 256 * 1024;
    template <typename F> void OnMain(F&& f);

    TTKApp& app_;
    QThread* worker_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool woken_ = false;
    std::atomic<bool> terminate_ = false;
    std::atomic<bool> paused_ = true;
    std::atomic<bool> busy_ = false;
    std::atomic<int> pendingFinishes_ = 0; // finished pages not yet recorded
    // The worker's finished pages not yet handed over, and when the first of them finished.
    std::vector<FinishedPage> finished_;
    std::chrono::steady_clock::time_point batchStart_;
    // Addresses found new on finished pages whose items are not in the queue yet, by their
    // letters folded as the queue compares them, in the spelling found: a later page's link in
    // other letter case is no new item and converts to that spelling's file. An address leaves
    // once its item is in the queue.
    std::mutex newAddressesMutex_;
    std::unordered_map<QByteArray, QByteArray> newAddresses_;
    static QByteArray Folded(const QByteArray& url);
    std::atomic<TTKTask*> task_ = nullptr;

    // Copies taken at Start, read by the worker during the run.
    TTKProfile profile_;
    FileTypeGroups groups_;
    bool noAds_ = false;
    QString rootFolder_;        // where the task's files are saved
    QByteArray startDirectory_; // of the task's first address; read by the worker at its first page
    ParseJournal journal_;

    // The status line shows the latest text: texts set faster than the user-interface thread
    // takes them replace each other instead of queueing up.
    std::mutex statusMutex_;
    QString statusText_;
    std::optional<PassCounts> statusCounts_;
    bool statusPosted_ = false;
    bool statusEmpty_ = true;                           // the latest text clears the line
    std::chrono::steady_clock::time_point statusShown_; // when a text was last sent
    static constexpr std::chrono::milliseconds kStatusInterval{50};
};
