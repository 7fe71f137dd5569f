/*
 * Tests for the queue's items in memory: how adding, opening, clearing and preparing a run change
 * the items and the task's counters. They cover item states and marks, the task's counters and the
 * explore view. Items hold their numbers, while their texts live in the stored data line.
 * LoadDetails reads the texts in, and ReleaseDetails or WriteBack drops them again. QueueRunTest
 * builds a finished run for the retry, update, release and fresh-start cases. DetailView acts as
 * an explore view that loads texts while the queue shows its rows.
 */
#include "engine/queue/QueueFixture.h"

#include "engine/documents/FileTypes.h"
#include "engine/queue/QueueFile.h"

using QueueItemTest = QueueFixture;
using namespace QueueFile;

TEST_F(QueueItemTest, AddressesDifferingOnlyInLetterCaseGiveOneItem) {
    // The first add succeeds. The second differs only in letter case, the accented letter
    // included, so it returns null and adds nothing.
    ASSERT_NE(Add("http://Site.test/Caf\xc9/Index.HTML"), nullptr);
    EXPECT_EQ(Add("http://site.TEST/caf\xe9/index.html"), nullptr);
    EXPECT_EQ(queue().Count(), 1);
    EXPECT_EQ(task->TotalPages, 1);
    EXPECT_TRUE(queue().HasURL("HTTP://SITE.TEST/CAF\xc9/INDEX.HTML"));
    EXPECT_EQ(queue().FindURL("http://site.test/caf\xe9/index.html"), queue().Item(0));
    // Without the accent the address is a different one, not a case variant.
    EXPECT_FALSE(queue().HasURL("http://site.test/cafe/index.html"));
    // Addresses read from a queue file are known as well.
    ASSERT_TRUE(queue().SaveQueue());
    // ClearQueue forgets the addresses, so the check below fails until the file is opened again.
    task->ClearQueue();
    EXPECT_FALSE(queue().HasURL("http://site.test/caf\xe9/index.html"));
    ASSERT_TRUE(queue().OpenQueue());
    EXPECT_TRUE(queue().HasURL("http://SITE.test/caf\xe9/index.html"));
    EXPECT_EQ(Add("http://site.test/CAF\xc9/index.html"), nullptr);
}

TEST_F(QueueItemTest, AddingCountsPagesAndResourcesAndReleasesTheTexts) {
    RecordingView view;
    task->ExploreList = &view;
    TTKQItem* page = Add("http://site.test/a.html");
    TTKQItem* image = Add("http://site.test/b.gif", "Images");
    // An empty file type counts as a resource, like the Images group; only the HTML item counts as
    // a page.
    TTKQItem* other = Add("http://site.test/c.zz", "");
    EXPECT_EQ(task->TotalPages, 1);
    EXPECT_EQ(task->TotalResources, 2);
    // Index counts lines at two per item, so the three items sit at 0, 2 and 4, and the view is
    // shown those values.
    EXPECT_EQ(page->Index, 0);
    EXPECT_EQ(image->Index, 2);
    EXPECT_EQ(other->Index, 4);
    EXPECT_EQ(page->Task, task.get());
    EXPECT_EQ(view.shown, (QList<int>{0, 2, 4}));
    // Adding stores URL and Referrer and releases them from the item; LoadDetails reads them back.
    EXPECT_TRUE(page->URL.isEmpty());
    EXPECT_TRUE(page->Referrer.isEmpty());
    EXPECT_TRUE(queue().Dirty());
    queue().LoadDetails(image);
    EXPECT_EQ(image->URL, "http://site.test/b.gif");
    EXPECT_EQ(image->Referrer, "http://site.test/index.html");
    task->ExploreList = nullptr;
}

TEST_F(QueueItemTest, StoringKeepsStoredTextsThatAreNotLoaded) {
    TTKQItem* item = Add("http://site.test/a.html", "HTML", qsNone, qmDownload, 0, "200 OK");
    queue().LoadDetails(item);
    item->Title = "Front page";
    item->LastModified = "Sat, 12 Dec 2026 10:00:00 GMT";
    // WriteBack with true stores the loaded texts and then releases them, which leaves Title
    // empty.
    queue().WriteBack(item, true);
    EXPECT_TRUE(item->Title.isEmpty());

    // Nothing loaded: numbers come from the item, texts stay as stored.
    item->Size = 4096;
    item->Level = 2;
    // StoreItem on a released item takes state, level, mark and size from the item. It keeps the
    // stored result, referrer, date and title, so the empty texts in memory do not overwrite them.
    ASSERT_TRUE(queue().StoreItem(item));
    EXPECT_EQ(queue().DataLine(0),
              DataLine({"0", "200 OK", "HTML", "", "2", "http://site.test/index.html",
                        "Sat, 12 Dec 2026 10:00:00 GMT", "1", "Front page", "4096", ""}));

    // Clearing the result is the one way to empty a stored text.
    queue().ClearResult(item);
    EXPECT_EQ(Field(queue().DataLine(0), colResult), "");
    // The title is still stored; only the result was emptied.
    queue().LoadDetails(item);
    EXPECT_EQ(item->Title, "Front page");
    EXPECT_TRUE(item->Result.isEmpty());
}

TEST_F(QueueItemTest, ResettingAFinishedItemTakesItBackFromTheCounters) {
    struct Case {
        const char* name;
        const char* type;
        int from;
        QByteArray result;
        qint64 size;
        bool loaded; // details loaded before the reset
        int pagesSaved, pageErrors, resourcesSaved, resourceErrors;
        qint64 bytes;
    };
    // Counters start at 10 each and the bytes at 100000.
    const Case cases[] = {
        {"failed page", "HTML", qsError, "404 Not Found", 0, true, 9, 9, 10, 10, 100000},
        {"failed resource", "Images", qsError, "404 Not Found", 0, true, 10, 10, 9, 9, 100000},
        {"saved page", "HTML", qsSaved, "200 OK", 5000, true, 9, 10, 10, 10, 95000},
        {"parsed page", "HTML", qsParsed, "200 OK", 700, true, 9, 10, 10, 10, 99300},
        {"updated resource", "Images", qsUpdated, "304 Not Modified", 300, true, 10, 10, 9, 10, 99700},
        {"incomplete saved item", "Images", qsSaved, "Incomplete (1200 bytes)", 5000, true, 10, 10, 9, 10,
         98800},
        {"incomplete, details not loaded", "HTML", qsSaved, "Incomplete (1200 bytes)", 5000, false, 9, 10, 10,
         10, 98800},
        {"cut-off transfer", "HTML", qsDownloading, "Incomplete (1200 bytes)", 5000, true, 10, 10, 10, 10,
         100000},
        {"updating", "HTML", qsUpdating, "", 5000, true, 10, 10, 10, 10, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        task->ClearQueue();
        // Add stores the item as if the worker had already reached state c.from, with the given
        // size and result.
        TTKQItem* item = Add("http://site.test/x", c.type, c.from, qmDownload, c.size, c.result);
        task->PagesSaved = task->PageErrors = task->ResourcesSaved = task->ResourceErrors = 10;
        task->TotalBytes = 100000;
        // Without loaded details the result is read from the stored line, and it still gives 1200
        // bytes.
        if (c.loaded)
            queue().LoadDetails(item);
        statuses.clear();
        // Each reset raises one status report, with empty text.
        queue().SetState(item, qsNone);
        EXPECT_EQ(item->State, qsNone);
        EXPECT_EQ(task->PagesSaved, c.pagesSaved);
        EXPECT_EQ(task->PageErrors, c.pageErrors);
        EXPECT_EQ(task->ResourcesSaved, c.resourcesSaved);
        EXPECT_EQ(task->ResourceErrors, c.resourceErrors);
        EXPECT_EQ(task->TotalBytes.load(), c.bytes);
        ASSERT_EQ(statuses.size(), 1);
        EXPECT_EQ(statuses[0].text, "");
    }
}

TEST_F(QueueItemTest, OtherStateChangesLeaveTheCountersAlone) {
    TTKQItem* item = Add("http://site.test/x.html", "HTML", qsNone, qmDownload, 5000);
    task->PagesSaved = 3;
    task->TotalBytes = 100;
    // Moving forward through download, save, parse and error changes no counter; only a reset to
    // qsNone takes anything back.
    for (int state : {qsDownloading, qsSaved, qsParsed, qsError})
        queue().SetState(item, state);
    EXPECT_EQ(task->PagesSaved, 3);
    EXPECT_EQ(task->TotalBytes.load(), 100);
    EXPECT_EQ(TTKQItem::StateText(item->State), "Error");
    // StateText also names state 11, and 12 gives Unknown.
    EXPECT_EQ(TTKQItem::StateText(11), "Zipped");
    EXPECT_EQ(TTKQItem::StateText(12), "Unknown");
}

TEST_F(QueueItemTest, OpeningReadsMarksGroupsAndStatesAndReleasesCutOffTransfers) {
    QByteArray bytes;
    const auto add = [&](const QByteArray& url, const QList<QByteArray>& fields) {
        bytes += url + "\r\n" + DataLine(fields) + "\r\n";
    };
    // This item has an empty mark column, state 10 and size 10.
    add("http://site.test/", {"10", "200 OK", "HTML", "", "0", "", "", "", "Home", "10", ""});
    // States 1 and 2, here and on the next item, read back as qsNone; these are the released
    // transfers.
    add("http://site.test/a.gif",
        {"1", "Incomplete (10 bytes)", "Images", "", "1", "", "", "1", "", "99", ""});
    add("http://site.test/b.html", {"2", "", "HTML", "", "1", "", "", "3", "", "7", ""});
    add("http://site.test/c.html", {"0", "", "HTML", "", "4", "", "", "2", "", "", ""});
    WriteQueueFile(bytes);
    RecordingView view;
    task->ExploreList = &view;

    ASSERT_TRUE(queue().OpenQueue());
    ASSERT_EQ(queue().Count(), 4);
    TTKQItem* home = queue().Item(0);
    EXPECT_EQ(home->Mark, qmDownload); // an empty mark column reads as 1
    EXPECT_EQ(home->FileType, "HTML");
    EXPECT_EQ(home->State, qsParsed);
    EXPECT_EQ(home->Size, 10);
    EXPECT_TRUE(home->URL.isEmpty()); // texts wait for LoadDetails
    EXPECT_EQ(queue().Item(1)->State, qsNone);
    EXPECT_EQ(queue().Item(2)->State, qsNone);
    EXPECT_EQ(queue().Item(2)->Mark, qmUpdate);
    EXPECT_EQ(queue().Item(3)->Mark, qmMap);
    EXPECT_EQ(queue().Item(3)->Level, 4);
    EXPECT_EQ(queue().Item(3)->Size, 0);
    // The released transfers wait on disk as well, keeping what they had received.
    EXPECT_TRUE(queue().Dirty());
    EXPECT_EQ(queue().DataLine(1),
              DataLine({"0", "Incomplete (10 bytes)", "Images", "", "1", "", "", "1", "", "99", ""}));
    // Each item is shown once, by line index, inside a single BeginUpdate and EndUpdate pair.
    EXPECT_EQ(view.shown, (QList<int>{0, 2, 4, 6}));
    EXPECT_EQ(view.begins, 1);
    EXPECT_EQ(view.ends, 1);
    // Opening an open queue changes nothing.
    ASSERT_TRUE(queue().OpenQueue());
    EXPECT_EQ(queue().Count(), 4);
    EXPECT_EQ(queue().Item(0), home);
    task->ExploreList = nullptr;
}

// "Opening task...." is raised for the first item, every fiftieth after it (data lines 1, 101,
// 201, ...) and the last, with the data line's position and the number of lines minus one.
TEST_F(QueueItemTest, OpeningReportsProgressForTheFirstEveryFiftiethAndTheLastItem) {
    struct Case {
        int items;
        QList<int> positions;
    };
    // Item k's data line is at 2k+1, and the maximum is 2n-1. For 60 items, item 0 reports at 1,
    // item 50 at 101 and item 59 at 119, with a maximum of 119. With 51 items, item 50 is both the
    // fiftieth after the first and the last, so it is reported only once.
    const Case cases[] = {
        {1, {1}},
        {2, {1, 3}},
        {51, {1, 101}},
        {60, {1, 101, 119}}, // 120 lines: the first, the fifty-first and the last item
        {120, {1, 101, 201, 239}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        task->ClearQueue();
        WriteQueueFile(GeneratedQueue(c.items));
        statuses.clear();
        ASSERT_TRUE(queue().OpenQueue());
        const QList<StatusReport> reports = StatusesWithText("Opening task....");
        QList<int> positions;
        for (const StatusReport& r : reports) {
            positions.append(r.position);
            EXPECT_EQ(r.maximum, 2 * c.items - 1);
        }
        EXPECT_EQ(positions, c.positions);
    }
}

TEST_F(QueueItemTest, ClearingReleasesEverything) {
    RecordingView view;
    task->ExploreList = &view;
    Add("http://site.test/a.html");
    // An archive entry is added so the clear can be seen emptying the archive too.
    queue().AppendToArchive("/tmp/a.gif", queue().Item(0));
    const quint64 generation = queue().Generation();
    statuses.clear();
    task->ClearQueue();
    EXPECT_EQ(queue().Count(), 0);
    EXPECT_EQ(queue().ArchiveCount(), 0);
    EXPECT_FALSE(queue().HasURL("http://site.test/a.html"));
    EXPECT_EQ(queue().NextPage(), nullptr);
    EXPECT_FALSE(queue().Dirty());
    // Clearing changes the generation, so a value saved before the clear no longer matches.
    EXPECT_NE(queue().Generation(), generation);
    EXPECT_EQ(view.clears, 1);
    ASSERT_EQ(StatusesWithText("Clearing previous task...").size(), 1);
    task->ExploreList = nullptr;
}

TEST_F(QueueItemTest, ArchiveEntriesLeaveInTheOrderTheyCame) {
    TTKQItem* a = Add("http://site.test/a.gif", "Images");
    TTKQItem* b = Add("http://site.test/b.gif", "Images");
    queue().AppendToArchive("/x/a.gif", a);
    queue().AppendToArchive("/x/b.gif", b);
    TaskQueue::ArchiveEntry entry;
    // Entries come out first in, first out, and TakeArchiveEntry returns false once none are left.
    ASSERT_TRUE(queue().TakeArchiveEntry(entry));
    EXPECT_EQ(entry.LocalFile, "/x/a.gif");
    EXPECT_EQ(entry.Item, a);
    ASSERT_TRUE(queue().TakeArchiveEntry(entry));
    EXPECT_EQ(entry.Item, b);
    EXPECT_FALSE(queue().TakeArchiveEntry(entry));
}

class QueueRunTest : public QueueFixture {
protected:
    // A queue after a run: saved, parsed, failed, cut-off and unmarked items of both kinds.
    void MakeFinishedRun() {
        Add("http://site.test/", "HTML", qsParsed, qmDownload, 1000, "200 OK");
        Add("http://site.test/gone.html", "HTML", qsError, qmDownload, 0, "404 Not Found");
        Add("http://site.test/a.gif", "Images", qsSaved, qmDownload, 300, "200 OK");
        Add("http://site.test/b.gif", "Images", qsError, qmDownload, 0, "500 Server Error");
        Add("http://site.test/c.gif", "Images", qsDownloading, qmDownload, 900, "Incomplete (400 bytes)");
        Add("http://site.test/d.html", "HTML", qsUpdating, qmUpdate, 50, "200 OK");
        Add("http://site.test/e.zip", "", qsNone, qmNone);
        // PagesSaved and ResourcesSaved each include one failed item, as retrying a failure takes
        // one away from both the saved and the error counter.
        task->PagesSaved = 2;
        task->PageErrors = 1;
        task->ResourcesSaved = 2;
        task->ResourceErrors = 1;
        task->TotalBytes = 1700;
    }
};

TEST_F(QueueRunTest, SmartRecoveryRetriesTheFailedItemsWithoutTheirOldResults) {
    MakeFinishedRun();
    // MarkForRetry resets only items in qsError. It clears their state, size and stored result and
    // takes each one back from its counters.
    queue().MarkForRetry();
    for (int n : {1, 3}) {
        TTKQItem* item = queue().Item(n);
        EXPECT_EQ(item->State, qsNone) << n;
        EXPECT_EQ(item->Size, 0);
        EXPECT_EQ(Field(queue().DataLine(n), colResult), "") << n;
        EXPECT_TRUE(item->Result.isEmpty());
    }
    EXPECT_EQ(queue().Item(0)->State, qsParsed);
    EXPECT_EQ(Field(queue().DataLine(0), colResult), "200 OK");
    // The cut-off image is left downloading; ReleaseRunning is the call that returns it to
    // waiting.
    EXPECT_EQ(queue().Item(4)->State, qsDownloading);
    EXPECT_EQ(task->PagesSaved, 1);
    EXPECT_EQ(task->PageErrors, 0);
    EXPECT_EQ(task->ResourcesSaved, 1);
    EXPECT_EQ(task->ResourceErrors, 0);
    // The retried page and resource are the next ones handed out.
    EXPECT_EQ(queue().NextPage(), queue().Item(1));
    EXPECT_EQ(queue().NextResource(), queue().Item(3));
}

TEST_F(QueueRunTest, SmartUpdateAsksAgainForEveryFinishedItem) {
    MakeFinishedRun();
    // MarkForUpdate resets the parsed page and the saved image to qsNone with the update mark.
    // Their stored result is emptied, but the size stays in the line.
    queue().MarkForUpdate();
    for (int n : {0, 2}) {
        TTKQItem* item = queue().Item(n);
        EXPECT_EQ(item->State, qsNone) << n;
        EXPECT_EQ(item->Mark, qmUpdate) << n;
        EXPECT_EQ(Field(queue().DataLine(n), colResult), "") << n;
        EXPECT_EQ(Field(queue().DataLine(n), colMark), "3") << n;
        EXPECT_EQ(Field(queue().DataLine(n), colSize), n == 0 ? "1000" : "300");
    }
    // Failed items keep their state and mark.
    EXPECT_EQ(queue().Item(1)->State, qsError);
    EXPECT_EQ(queue().Item(1)->Mark, qmDownload);
    EXPECT_EQ(task->PagesSaved, 1);
    EXPECT_EQ(task->ResourcesSaved, 1);
    // 1700 - 1000 - 300 = 400: the sizes of both finished items are taken back.
    EXPECT_EQ(task->TotalBytes.load(), 400);
}

TEST_F(QueueRunTest, EndingARunReturnsCutOffTransfersToWaiting) {
    MakeFinishedRun();
    statuses.clear();
    // ReleaseRunning returns both the downloading item and the updating item to qsNone.
    queue().ReleaseRunning();
    EXPECT_EQ(queue().Item(4)->State, qsNone);
    EXPECT_EQ(queue().Item(5)->State, qsNone);
    EXPECT_EQ(Field(queue().DataLine(4), colState), "0");
    EXPECT_EQ(Field(queue().DataLine(4), colResult), "Incomplete (400 bytes)"); // resumed later
    EXPECT_EQ(queue().Item(0)->State, qsParsed);
    EXPECT_EQ(task->TotalBytes.load(), 1700);
    // Released items are left with their texts unloaded.
    EXPECT_TRUE(queue().Item(4)->URL.isEmpty());
    EXPECT_EQ(statuses.size(), 1); // one refresh of the counters
}

TEST_F(QueueRunTest, AFreshRunStartsFromTheStartPage) {
    clock.set(QDateTime(QDate(2026, 12, 12), QTime(11, 30, 0)));
    task->ElapsedTime = SecondsToTDateTime(600);
    task->PagesTaken = 4;
    task->ResourcesTaken = 5;
    task->URL = "http://site.test/docs/index.html";
    // StartFresh replaces the queue with one item for the task's start address, at level 0 and
    // marked for download.
    queue().StartFresh();
    ASSERT_EQ(queue().Count(), 1);
    TTKQItem* start = queue().Item(0);
    EXPECT_EQ(start->FileType, "HTML");
    EXPECT_EQ(start->Mark, qmDownload);
    EXPECT_EQ(start->Level, 0);
    EXPECT_EQ(queue().AddressLine(0), "http://site.test/docs/index.html");
    EXPECT_EQ(task->TotalPages, 1);
    // The run's counters and elapsed time start from zero, and LastRun and RunStart are both set
    // to the clock's now.
    EXPECT_EQ(task->ElapsedTime, 0);
    EXPECT_EQ(task->PagesTaken, 0);
    EXPECT_EQ(task->ResourcesTaken, 0);
    EXPECT_EQ(FromTDateTime(task->LastRun), clock.now());
    EXPECT_EQ(task->RunStart, task->LastRun);
    EXPECT_EQ(queue().NextPage(), start);

    // A Map run marks its start page for mapping, and the next run restarts.
    task->Reset();
    // In Map mode the start page gets the map mark, and StartFresh switches the mode to rmRestart
    // for the next run.
    task->RunMode = rmMap;
    queue().StartFresh();
    EXPECT_EQ(queue().Item(0)->Mark, qmMap);
    EXPECT_EQ(task->RunMode, rmRestart);

    // With no file type groups the start page is a resource.
    DeleteGroup(engine->store(), "HTML");
    task->Reset();
    queue().StartFresh();
    EXPECT_EQ(queue().Item(0)->FileType, "");
    EXPECT_EQ(task->TotalResources, 1);
    EXPECT_EQ(queue().NextResource(), queue().Item(0));
}

TEST_F(QueueRunTest, ResumingCountsTheElapsedTimeOnFromNow) {
    clock.set(QDateTime(QDate(2026, 12, 12), QTime(11, 30, 0)));
    task->ElapsedTime = SecondsToTDateTime(600);
    task->PagesTaken = 4;
    // PrepareResume sets RunStart back by the elapsed time, so timing continues from 600 seconds:
    // 11:30 minus ten minutes is 11:20.
    queue().PrepareResume();
    EXPECT_EQ(FromTDateTime(task->LastRun), clock.now());
    const QDateTime runStart = FromTDateTime(task->RunStart);
    // One millisecond of difference is accepted after the round trip through TDateTime.
    EXPECT_LE(std::abs(runStart.msecsTo(QDateTime(QDate(2026, 12, 12), QTime(11, 20, 0)))), 1);
    EXPECT_EQ(task->PagesTaken, 0);
}

// The explore view fills its rows from the items' details while the queue shows them.
class DetailView : public QueueView {
public:
    explicit DetailView(TaskQueue& queue) : queue_(queue) {}
    void ShowItem(TTKQItem& item) override {
        // An empty URL means the details are released. The view then loads them only to make the
        // row and releases them again, so the queue finds the item as it left it.
        const bool loaded = !item.URL.isEmpty();
        if (!loaded)
            queue_.LoadDetails(&item);
        rows.append(item.URL + " " + item.Title);
        if (!loaded)
            TaskQueue::ReleaseDetails(&item);
    }
    void Clear() override { rows.clear(); }
    QList<QByteArray> rows;

private:
    TaskQueue& queue_;
};

TEST_F(QueueItemTest, TheExploreViewMayLoadDetailsWhileRowsAreMade) {
    WriteQueueFile(GeneratedQueue(3));
    DetailView view(queue());
    task->ExploreList = &view;
    ASSERT_TRUE(queue().OpenQueue());
    // An item added after the open is shown with an empty title.
    Add("http://site.test/new.html");
    EXPECT_EQ(view.rows, (QList<QByteArray>{"http://site.test/p0.html Title", "http://site.test/p1.gif Title",
                                            "http://site.test/p2.gif Title", "http://site.test/new.html "}));
    // Making rows during the open did not leave the first item loaded.
    EXPECT_TRUE(queue().Item(0)->URL.isEmpty());
    task->ClearQueue();
    // Clearing the queue also clears the view's rows.
    EXPECT_TRUE(view.rows.isEmpty());
    task->ExploreList = nullptr;
}

// Opening serves pending events as it goes; one of them may release the queue.
TEST_F(QueueItemTest, ClearingWhileOpeningAbandonsTheOpen) {
    WriteQueueFile(GeneratedQueue(500));
    // The queued call to ClearQueue runs when the open serves pending events partway through the
    // 500 items.
    QMetaObject::invokeMethod(
        task.get(), [this] { task->ClearQueue(); }, Qt::QueuedConnection);
    // The open notices the clear, returns false and leaves the queue empty.
    EXPECT_FALSE(queue().OpenQueue());
    EXPECT_EQ(queue().Count(), 0);
    EXPECT_EQ(queue().NextPage(), nullptr);
    // The next open starts afresh.
    ASSERT_TRUE(queue().OpenQueue());
    EXPECT_EQ(queue().Count(), 500);
}
