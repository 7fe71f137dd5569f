#include "engine/queue/QueueFixture.h"

#include "support/WaitFor.h"

#include "engine/queue/ItemFiles.h"
#include "engine/run/TThreadParse.h"
#include "platform/Endpoints.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

// A running task in Personal Intranet mode whose start page has just been saved.
class PageWorkerTest : public QueueFixture {
protected:
    void SetUp() override {
        QueueFixture::SetUp();
        task->IntranetMode = true;
        task->Destination = home() + "copy/";
        task->Profile.LoadFrom(IniFile()); // the defaults: this site, all levels
        queue().StartFresh();
        start = queue().Item(0);
    }
    void TearDown() override {
        worker.reset();
        QueueFixture::TearDown();
    }

    // Writes `page` as the item's downloaded file and marks it saved.
    void Saved(TTKQItem* item, const QByteArray& page) {
        queue().LoadDetails(item);
        item->LocalFile = ItemLocalFile(app(), *task, *item);
        QDir().mkpath(QFileInfo(item->LocalFile).absolutePath());
        WriteFile(item->LocalFile, page);
        queue().SetState(item, qsSaved);
    }

    void Run() {
        worker = std::make_unique<TThreadParse>(app());
        QObject::connect(worker.get(), &TThreadParse::progress, [this](const QString& text) { progress.append(text); });
        worker->Start(task.get());
    }

    TTKQItem* start = nullptr;
    QStringList progress; // the status line's texts as the worker sent them
    std::unique_ptr<TThreadParse> worker;
};

TEST_F(PageWorkerTest, QueuesAcceptedLinksAndRewritesThePage) {
    Saved(start, "<html><head><title>Home Page</title></head><body>\n"
                 "<a href=\"sub/a.htm\">A</a> <img src=i.gif> <a href=\"#top\">top</a>\n"
                 "<a href=\"mailto:me@site.test\">mail</a> <a href=http://other.test/x.htm>away</a>\n"
                 "<a href=\"sub/a.htm\">again</a>\n"
                 "</body></html>");
    Run();
    ASSERT_TRUE(WaitFor([&] { return start->State == qsParsed; }));

    ASSERT_EQ(queue().Count(), 3); // the start page, sub/a.htm and i.gif, once each
    TTKQItem* page = queue().FindURL("http://site.test/sub/a.htm");
    TTKQItem* image = queue().FindURL("http://site.test/i.gif");
    ASSERT_TRUE(page && image);
    EXPECT_EQ(page->FileType, "HTML");
    EXPECT_EQ(page->Level, 1);
    EXPECT_EQ(page->Mark, qmDownload);
    EXPECT_EQ(page->State, qsNone);
    EXPECT_EQ(image->FileType, "Images");
    EXPECT_FALSE(queue().HasURL("http://other.test/x.htm")); // another site: not followed
    EXPECT_EQ(task->StartPageTitle, "Home Page");

    const QByteArray saved = ReadFile(start->LocalFile);
    EXPECT_TRUE(saved.contains("href=\"sub/a.htm\""));
    EXPECT_TRUE(saved.contains("mailto:me@site.test"));
    EXPECT_TRUE(saved.contains(EndpointURL(Endpoint::PageBanner))); // banners are on by default
    EXPECT_EQ(queue().ArchiveCount(), 0);                           // nothing to pack in intranet mode

    // The status line shows the latest text (texts set faster than it is drawn replace each
    // other): every text it got is one of the worker's, and once no page waits it is cleared.
    static const QRegularExpression shown(
        R"(^(|Loading Page: .*|Saving Changes: .*|Parsing\.\.\. Links: [0-2]  New Links: [0-2])$)");
    ASSERT_TRUE(WaitFor([&] { return !progress.isEmpty() && progress.back().isEmpty(); }));
    for (const QString& text : progress)
        EXPECT_TRUE(shown.match(text).hasMatch()) << qPrintable(text);
    // None of them went through the task's own status event, which the status strip reads as
    // a finished operation.
    for (const StatusReport& s : statuses)
        EXPECT_TRUE(s.text.isEmpty()) << qPrintable(s.text);
}

TEST_F(PageWorkerTest, PagesOfTheQueueAreParsedAsTheyArriveInQueueOrder) {
    Saved(start, "<a href=a.htm>a</a><a href=b.htm>b</a>");
    Run();
    ASSERT_TRUE(WaitFor([&] { return start->State == qsParsed; }));
    TTKQItem* a = queue().FindURL("http://site.test/a.htm");
    TTKQItem* b = queue().FindURL("http://site.test/b.htm");
    ASSERT_TRUE(a && b);
    QList<TTKQItem*> order;
    QObject::connect(worker.get(), &TThreadParse::pageParsed, [&](TTKQItem* item) { order.append(item); });
    worker->Pause();
    worker->WaitUntilIdle();
    Saved(b, "<a href=c.htm>c</a>");
    Saved(a, "<a href=b.htm>b</a>");
    worker->Start(task.get());
    ASSERT_TRUE(WaitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (QList<TTKQItem*>{a, b}));
    ASSERT_TRUE(queue().HasURL("http://site.test/c.htm"));
    EXPECT_EQ(queue().FindURL("http://site.test/c.htm")->Level, 2);
}

TEST_F(PageWorkerTest, ALinkInOtherLetterCaseLeadsToTheFileOfTheSpellingFoundFirst) {
    Saved(start, "<a href=a.htm>a</a><a href=b.htm>b</a>");
    Run();
    ASSERT_TRUE(WaitFor([&] { return start->State == qsParsed; }));
    TTKQItem* a = queue().FindURL("http://site.test/a.htm");
    TTKQItem* b = queue().FindURL("http://site.test/b.htm");
    ASSERT_TRUE(a && b);
    worker->Pause();
    worker->WaitUntilIdle();
    Saved(a, "<a href=dq.htm>dq</a>");
    Saved(b, "<a href=DQ.HTM>DQ</a>");
    const QString bFile = b->LocalFile;
    worker->Start(task.get());
    // Both pages are converted before this thread records the first one's new items: the second
    // must still find dq.htm, which is the one item fetched.
    QDeadlineTimer deadline(10000);
    while (!ReadFile(bFile).endsWith("\r\n") && !deadline.hasExpired()) // written back with CR LF
        QThread::msleep(5);
    EXPECT_TRUE(ReadFile(bFile).contains("href=dq.htm")) << ReadFile(bFile).constData();
    ASSERT_TRUE(WaitFor([&] { return b->State == qsParsed; }));
    ASSERT_EQ(queue().Count(), 4);
    EXPECT_NE(queue().AddressLine(3), "http://site.test/DQ.HTM");
}

TEST_F(PageWorkerTest, MissingEmptyAndUnreadablePagesNeverStopTheWorker) {
    Saved(start, "<a href=a.htm>a</a><a href=b.htm>b</a><a href=c.htm>c</a><a href=e.htm>e</a>");
    Run();
    ASSERT_TRUE(WaitFor([&] { return start->State == qsParsed; }));
    TTKQItem* missing = queue().FindURL("http://site.test/a.htm");
    TTKQItem* empty = queue().FindURL("http://site.test/b.htm");
    TTKQItem* fine = queue().FindURL("http://site.test/c.htm");
    TTKQItem* unreadable = queue().FindURL("http://site.test/e.htm");
    worker->Pause();
    worker->WaitUntilIdle();
    Saved(unreadable, "x");
    QFile::remove(unreadable->LocalFile);
    QDir().mkpath(unreadable->LocalFile); // a folder where the page should be
    Saved(missing, "x");
    QFile::remove(missing->LocalFile);
    Saved(empty, "");
    Saved(fine, "<a href=d.htm>d</a>");
    worker->Start(task.get());
    ASSERT_TRUE(WaitFor([&] { return fine->State == qsParsed; }));
    ASSERT_TRUE(WaitFor([&] { return unreadable->State == qsParsed; }));
    ASSERT_TRUE(WaitFor([&] { return missing->State == qsNone && empty->State == qsParsed; }));
    EXPECT_TRUE(queue().HasURL("http://site.test/d.htm"));
    EXPECT_EQ(queue().PageAwaitingParse(), nullptr);
}

TEST_F(PageWorkerTest, ArchiveModePacksParsedPagesAndBannersCanBeTurnedOff) {
    task->IntranetMode = false;
    app().SetNoAds(true);
    Saved(start, "<body><a href=a.htm>a</a></body>");
    Run();
    ASSERT_TRUE(WaitFor([&] { return start->State == qsParsed; }));
    EXPECT_TRUE(start->LocalFile.startsWith(app().GetTempFolder()));
    EXPECT_FALSE(ReadFile(start->LocalFile).contains(EndpointURL(Endpoint::PageBanner)));
    ASSERT_EQ(queue().ArchiveCount(), 1);
    TaskQueue::ArchiveEntry entry;
    ASSERT_TRUE(queue().TakeArchiveEntry(entry));
    EXPECT_EQ(entry.LocalFile, start->LocalFile);
    EXPECT_EQ(entry.Item, start);
}

TEST_F(PageWorkerTest, ResourcesOfAMappedPageAreListedButNotFetched) {
    queue().ClearQueue();
    task->RunMode = rmMap;
    queue().StartFresh();
    start = queue().Item(0);
    Saved(start, "<a href=a.htm>a</a><img src=i.gif>");
    Run();
    ASSERT_TRUE(WaitFor([&] { return start->State == qsParsed; }));
    EXPECT_EQ(queue().FindURL("http://site.test/a.htm")->Mark, qmMap);
    EXPECT_EQ(queue().FindURL("http://site.test/i.gif")->Mark, qmNone);
}

TEST_F(PageWorkerTest, APausedWorkerLeavesSavedPagesAlone) {
    Run();
    worker->Pause();
    worker->WaitUntilIdle();
    Saved(start, "<a href=a.htm>a</a>");
    worker->Wake();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(start->State, qsSaved);
    worker->Start(task.get());
    EXPECT_TRUE(WaitFor([&] { return start->State == qsParsed; }));
}

TEST_F(PageWorkerTest, APageConvertedBeforeAStopIsNeverConvertedTwice) {
    task->Profile.ConvertUnfollowedLinks = 2;
    Saved(start, "<body><a href=\"http://other.test/x.htm\">x</a> <a href=a.htm>a</a></body>");
    Run();
    ASSERT_TRUE(WaitFor([&] { return start->State == qsParsed; }));
    const QByteArray once = ReadFile(start->LocalFile);
    const qsizetype banners = once.count(EndpointURL(Endpoint::PageBanner));
    ASSERT_GT(banners, 0);
    const QString journal = app().TasksFolder + "General/Site.parse";
    EXPECT_TRUE(QDir(journal).exists());

    // The program stops before the queue file records the page: the next start finds it saved.
    worker.reset();
    queue().SetState(start, qsSaved);
    Run();
    ASSERT_TRUE(WaitFor([&] { return start->State == qsParsed; }));
    EXPECT_EQ(ReadFile(start->LocalFile), once); // one banner block, links converted once

    // Once the queue file records it, the downloaded text is let go.
    ASSERT_TRUE(queue().SaveQueue());
    EXPECT_FALSE(QDir(journal).exists());
}

TEST_F(PageWorkerTest, ANewDownloadOfAPageIsParsedFromItself) {
    Saved(start, "<a href=a.htm>a</a>");
    Run();
    ASSERT_TRUE(WaitFor([&] { return start->State == qsParsed; }));
    // Fetched again with new content before the queue was saved: the journal's copy is stale.
    Saved(start, "<a href=b.htm>b</a>");
    worker->Wake();
    ASSERT_TRUE(WaitFor([&] { return start->State == qsParsed; }));
    EXPECT_TRUE(queue().HasURL("http://site.test/b.htm"));
    EXPECT_TRUE(ReadFile(start->LocalFile).contains("b.htm"));
}

TEST_F(PageWorkerTest, LinksToAnotherAddressOfAQueuedFileAreNotQueued) {
    // A directory and its "index.htm", a server page and its saved name, a detour: one file each.
    Saved(start, "<a href=sub/>s</a><a href=sub/index.htm>i</a><a href=\"sub/x/../index.htm\">d</a>"
                 "<a href=p.asp>p</a><a href=p.html>h</a>");
    Run();
    ASSERT_TRUE(WaitFor([&] { return start->State == qsParsed; }));
    EXPECT_EQ(queue().Count(), 3);
    EXPECT_TRUE(queue().HasURL("http://site.test/sub/"));
    EXPECT_TRUE(queue().HasURL("http://site.test/p.asp"));
    EXPECT_TRUE(ReadFile(start->LocalFile)
                    .startsWith("<a href=sub/index.htm>s</a><a href=sub/index.htm>i</a><a href=\"sub/index.htm\">d</a>"
                                "<a href=p.html>p</a><a href=p.html>h</a>"));
}

// A queue made before detours were taken out of addresses holds two addresses of one file, both
// saved. The first converts the file; the second must not read that conversion as its page (its
// links would be local names, resolved into addresses the site does not have).
TEST_F(PageWorkerTest, APageWhoseFileIsAnotherItemsIsNotScanned) {
    queue().ClearQueue();
    QByteArray lines;
    for (const QByteArray& url : {QByteArray("http://site.test/index.html"), QByteArray("http://site.test/x/../index.html")})
        lines += url + "\r\n" + DataLine({"5", "200 OK", "HTML", "", "0", "", "", "1", "", "0", ""}) + "\r\n";
    WriteQueueFile(lines);
    ASSERT_TRUE(queue().LoadQueueFile());
    ASSERT_TRUE(queue().OpenQueue());
    TTKQItem* first = queue().Item(0);
    TTKQItem* second = queue().Item(1);
    Saved(first, "<a href=\"item.php?id=4\">4</a>");
    Run();
    ASSERT_TRUE(WaitFor([&] { return first->State == qsParsed && second->State == qsParsed; }));
    EXPECT_EQ(queue().Count(), 3);
    EXPECT_TRUE(queue().HasURL("http://site.test/item.php?id=4"));
    const QByteArray saved = ReadFile(first->LocalFile);
    EXPECT_EQ(saved.count("item.php"), 1);
    EXPECT_FALSE(saved.contains("%25"));
}
