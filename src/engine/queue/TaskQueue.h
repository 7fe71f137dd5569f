#pragma once

#include "engine/queue/ItemNumberSet.h"
#include "engine/queue/ItemStore.h"
#include "engine/queue/QueueFile.h"
#include "engine/queue/TTKQItem.h"
#include "engine/queue/UrlIndex.h"

#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TTKTask;

// The download queue of a task: every address the task has met, in the order it was added,
// mirrored line for line by the task's ".dwn" file (see QueueFile).
//
// Threads: the queue is changed on the user-interface thread only, while the dispatcher and the
// page worker select work (NextPage, NextResource, PageAwaitingParse) and look addresses up
// (HasURL) from their own threads. One lock guards the lines, the items list, the address index
// and the selection sets, so every selection sees a consistent queue. Selection never reads item
// fields: it answers from sets that each change keeps up to date. An item returned by a selection
// stays valid until ClearQueue, which runs on the user-interface thread when no worker runs;
// Generation() changes with every ClearQueue for callers that want to check.
//
// Selection is "the first item in queue order that qualifies", answered in a few steps
// whatever the queue's size; the address index finds an address ignoring case in constant time.
class TaskQueue {
public:
    struct ArchiveEntry {
        QString LocalFile;
        TTKQItem* Item = nullptr;
    };

    explicit TaskQueue(TTKTask& task);
    ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    // -- items --
    // Reads the item's address and stored texts (result, referrer, last modified, title, frame
    // mark). State, mark, file type group, level and size are held by the item at all times and
    // are not read back, so a change made in memory is never undone by a load.
    void LoadDetails(TTKQItem* item) const;
    // Empties the loaded texts in memory.
    static void ReleaseDetails(TTKQItem* item);
    // Writes the item into its data line; an empty text in memory keeps the stored text.
    bool StoreItem(TTKQItem* item);
    // StoreItem, ShowItem, then ReleaseDetails when `release` is set.
    void WriteBack(TTKQItem* item, bool release);
    // The one way to change a state: keeps the task's counters right, then asks the status window
    // to refresh them (OnStatus with an empty text).
    void SetState(TTKQItem* item, int state);
    // Empties the item's result in memory and in its stored line.
    void ClearResult(TTKQItem* item);
    // Creates or refreshes the item's row in the task's explore view, when there is one.
    void ShowItem(TTKQItem* item);

    // -- the queue --
    // The task file's folder + the task name + ".dwn", computed once and kept until the task is
    // renamed (ForgetQueueFileName).
    QString GetQueueFileName();
    void ForgetQueueFileName();
    // Loads the queue file's lines when the queue holds none (no items are made). A missing file
    // leaves the queue empty. A malformed file is reported (file and line) and left untouched:
    // the queue stays empty and will not be saved over that file until ClearQueue.
    bool LoadQueueFile();
    // Makes the items of the loaded queue, reporting "Opening task...." as it goes. Items found
    // cut off in a transfer (states 1 and 2) return to 0. False when the file is malformed.
    bool OpenQueue();
    // Writes the queue file (a temporary file renamed over it, so a crash leaves the old or the
    // new queue); clears Dirty and the save counter. False when it could not be written.
    bool SaveQueue();
    // Called on this thread after every successful SaveQueue, without the queue's lock held:
    // what waited for the queue file to record a change may be let go then.
    std::function<void()> AfterSave;
    // Counts one dispatcher cycle; saves every (QueueSaveInterval + 1)-th call.
    bool SaveQueueIfDue();
    // Releases every item, the lines, the address index and the archive list.
    void ClearQueue();
    // Appends an item and takes it over; its address must be new (ignoring case). Returns the
    // queued item, or null (the item is dropped) when the address is already queued.
    TTKQItem* AddItem(std::unique_ptr<TTKQItem> item);

    // -- selection (safe from any thread) --
    // The first page with mark 1 or 2 in state 0, or with mark 3 in state 0 or 1.
    TTKQItem* NextPage() const;
    // The first resource with mark 1 in state 0, or with mark 3 in state 0 or 1.
    TTKQItem* NextResource() const;
    // The first page in state 5 (saved, waiting for the page worker).
    TTKQItem* PageAwaitingParse() const;
    // For the page worker: the first page in state 5 it has not taken yet, which it takes. A
    // taken page is still awaiting parse (above) until its state changes, which also ends the
    // taking; ReleaseTakenPages gives them all back.
    TTKQItem* TakePageToParse();
    void ReleaseTakenPages();
    // What the page worker needs of a page, read without changing the item: its address, level,
    // mark and whether it is a frame. False when the item is not in this queue.
    struct PageFacts {
        QByteArray URL;
        int Level = 0;
        int Mark = 0;
        bool IsFrame = false;
    };
    bool ReadPageFacts(const TTKQItem* item, PageFacts& facts) const;
    // Whether an address is queued, ignoring case.
    bool HasURL(const QByteArray& url) const;
    // The queued address that equals `url` ignoring case, as the queue holds it; empty when none.
    QByteArray HeldURL(const QByteArray& url) const;
    // Two addresses can name one file of the copy (a directory and its "index.htm", "p.asp" and
    // "p.html", addresses queued before detours were taken out of them). The first item in queue
    // order whose address names a file owns it: only the owner fetches, saves and converts it,
    // and a link to another address of that file is a link to the owner.
    //
    // Whether `url` is queued (ignoring case) or names the file of a queued item.
    bool HasURLOrLocalFile(const QByteArray& url) const;
    // The item that owns the file of `item`, when that is another item and it has not failed.
    TTKQItem* LocalFileOwner(const TTKQItem* item) const;
    TTKQItem* FindURL(const QByteArray& url) const;
    int Count() const;
    // The n-th item in queue order (null past the end, or while the queue is loaded but not open).
    TTKQItem* Item(int number) const;
    // The address and data lines of the n-th item, as stored.
    QByteArray AddressLine(int number) const;
    QByteArray DataLine(int number) const;

    bool Dirty() const { return dirty_; }
    int SaveCounter() const { return saveCounter_; }
    quint64 Generation() const { return generation_; }
    // The reason of the last failed load or save.
    QString LastError() const;

    // -- run preparations --
    // A new run from the start: the start page becomes the first item (mark 2 for a Map run,
    // after which the run mode becomes Restart, else mark 1).
    void StartFresh();
    void PrepareResume();
    // Items cut off in a transfer (states 1 and 2) return to 0.
    void ReleaseRunning();
    // SmartUpdate: every finished item (state above 4) waits again, marked 3, without result.
    void MarkForUpdate();
    // SmartRecovery: every failed item waits again, with size 0 and without result.
    void MarkForRetry();

    // -- files waiting to be packed (archive mode) --
    void AppendToArchive(const QString& localFile, TTKQItem* item);
    // Removes and returns the first entry; false when none waits.
    bool TakeArchiveEntry(ArchiveEntry& entry);
    int ArchiveCount() const;

private:
    using Lock = std::lock_guard<std::mutex>;

    // The item's number when it belongs to this queue, else -1. Caller holds the lock.
    int NumberOfLocked(const TTKQItem* item) const;
    // Puts item n into the selection sets its state, mark and group call for. Caller holds the lock.
    void ReindexLocked(int number);
    // With `referrerApart`, the referrer column is left empty: referrerOf_ names it.
    QByteArray BuildDataLine(const TTKQItem& item, QByteArrayView stored, bool referrerApart = false) const;
    // The number of the item whose address is `url`, ignoring case, or -1. Caller holds the lock.
    int FindLocked(const QByteArray& url) const;
    // Where the file of an address lies below the copy's folder, as index text.
    static QByteArray LocalFileKey(QByteArrayView url);
    // The number of the item that owns the file with `key`, or -1. Caller holds the lock.
    int FindFileLocked(const QByteArray& key, int known = -1) const;
    // The file index is made at its first use in a run (most runs never need it before). Caller
    // holds the lock.
    void EnsureFileIndexLocked() const;
    // Item n's referrer when its data line leaves it out (the address of the item referrerOf_
    // names), else a null view. Caller holds the lock, or is the only thread changing lines.
    QByteArrayView ReferrerApart(std::size_t n) const;
    // Item n's referrer, from its data line or from referrerOf_. Caller holds the lock.
    QByteArray ReferrerLocked(std::size_t n) const;
    void EmitStatus(const QString& text, int position, int maximum);
    void Report(const QString& error);
    // Item state changes of a run preparation, with one status refresh at the end.
    template <typename Change> void ChangeItems(bool (*qualifies)(const TTKQItem&), Change change);

    TTKTask& task_;
    mutable std::mutex mutex_;
    QueueFile::Lines lines_;
    // Parallel to lines_: the number of the item whose address is the item's referrer, which its
    // data line in memory then leaves out (the file and DataLine have it in full); -1 when the
    // data line holds the referrer itself.
    std::deque<int> referrerOf_;
    // Parallel to lines_; an item not yet made has no task. A queue's items never move.
    // Selection hands them out for change, hence mutable.
    mutable ItemStore items_;
    UrlIndex urlIndex_;
    // The owners of the local files, by LocalFileKey ignoring case as file names on the system
    // the copy is browsed on do; made on demand.
    mutable UrlIndex fileIndex_;
    mutable bool fileIndexMade_ = false;
    ItemNumberSet pages_;     // NextPage candidates
    ItemNumberSet resources_; // NextResource candidates
    ItemNumberSet saved_;     // PageAwaitingParse candidates
    ItemNumberSet taken_;     // of those, the ones the page worker is on
    std::deque<ArchiveEntry> archive_;

    std::atomic<bool> dirty_ = false;
    std::atomic<int> saveCounter_ = 0;
    std::atomic<quint64> generation_ = 0;
    QString queueFileName_;
    QString lastError_;
    bool loadFailed_ = false;
    bool opening_ = false;
    bool quietStatus_ = false;
};
