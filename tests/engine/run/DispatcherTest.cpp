/*
 * Drives TThreadDownload over a ConnectionPool, either against a local test HTTP server or against
 * items queued without any transfer. SetUp loads the default profile, turns on intranet mode, sets
 * a destination under home and builds the pool before the dispatcher that uses it. The tests crawl
 * a small site to the end, show that a saved but unparsed page keeps a run open, check how
 * Priority orders pages and resources in ChooseItem, and check that a smaller slot count takes
 * effect one slot per Cycle.
 */
#include "engine/queue/QueueFixture.h"

#include "support/WaitFor.h"

#include "engine/transfer/ConnectionPool.h"
#include "engine/run/TThreadDownload.h"
#include "engine/run/TThreadParse.h"
#include "platform/IniFile.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

class DispatcherTest : public QueueFixture {
protected:
    void SetUp() override {
        QueueFixture::SetUp();
        task->Profile.LoadFrom(IniFile()); // this site, all levels
        task->IntranetMode = true;
        task->Destination = home() + "copy/";
        pool = std::make_unique<ConnectionPool>(app());
        dispatcher = std::make_unique<TThreadDownload>(app(), *pool);
    }
    void TearDown() override {
        // The dispatcher and parser go before the pool, because the dispatcher was built with a
        // reference to *pool.
        dispatcher.reset();
        parser.reset();
        pool.reset();
        QueueFixture::TearDown();
    }

    // Queues an item in the given state without a transfer, for the choice rules.
    TTKQItem* Waiting(const QByteArray& name, bool page) {
        TTKQItem* item = Add("http://site.test/" + name, page ? "HTML" : "Images");
        item->Task = task.get();
        return item;
    }

    std::unique_ptr<ConnectionPool> pool;
    std::unique_ptr<TThreadDownload> dispatcher;
    std::unique_ptr<TThreadParse> parser;
};

TEST_F(DispatcherTest, CrawlsASiteToTheEndOverAllSlots) {
    TestHttpServer server;
    // Distinct addresses: index, a, b, gone, i.gif and c.gif, six in all, matching Count below;
    // gone.htm has no route, so it fails.
    server.route("/index.html",
                 TestHttpReply::Html("<title>Home</title><a href=a.htm>a</a> <a href=b.htm>b</a>"
                                     "<img src=i.gif> <a href=gone.htm>gone</a>"));
    server.route("/a.htm", TestHttpReply::Html("<img src=c.gif><a href=index.html>home</a>"));
    server.route("/b.htm", TestHttpReply::Html("<a href=a.htm>a</a><img src=i.gif>"));
    server.route("/i.gif", TestHttpReply::Generated(3000));
    server.route("/c.gif", TestHttpReply::Generated(70000));
    task->URL = server.url("/index.html");
    queue().StartFresh();
    pool->SetConnections(3);
    parser = std::make_unique<TThreadParse>(app());
    int completions = 0;
    QObject::connect(dispatcher.get(), &TThreadDownload::downloadComplete, [&] { ++completions; });
    parser->Start(task.get());
    dispatcher->Start(task.get(), parser.get());
    ASSERT_TRUE(WaitFor([&] { return completions == 1; }));

    EXPECT_EQ(task->Status, tsDownloadComplete);
    EXPECT_EQ(queue().Count(), 6);
    // All four pages are counted, the failed gone.htm included, just as the failed start page
    // below counts 1 saved with 1 error.
    EXPECT_EQ(task->PagesSaved, 4);
    EXPECT_EQ(task->PageErrors, 1); // gone.htm
    EXPECT_EQ(task->ResourcesSaved, 2);
    EXPECT_EQ(task->ResourceErrors, 0);
    // The two images alone are 3000 + 70000 = 73000 bytes, a floor for TotalBytes.
    EXPECT_EQ(task->TotalBytes.load() >= 73000, true);
    // The copy sits in a folder named from the host and port joined by "+".
    const QString site = home() + "copy/127.0.0.1+" + QString::number(server.port()) + "/";
    EXPECT_EQ(ReadFile(site + "c.gif"), TestHttpServer::PatternBytes(0, 70000));
    EXPECT_TRUE(ReadFile(site + "a.htm").contains("href=\"index.html\"") ||
                ReadFile(site + "a.htm").contains("href=index.html"));
    EXPECT_EQ(task->StartPageTitle, "Home");
    // Each address was asked for once, with HEAD and GET.
    int gets = 0;
    for (const QByteArray& request : server.requests())
        gets += request.startsWith("GET ") ? 1 : 0;
    // The five GETs are index, a, b, i.gif and c.gif, each once even though several pages link to
    // them.
    EXPECT_EQ(gets, 5); // the 404 page gets no GET
    EXPECT_TRUE(QFile::exists(queuePath()));
}

TEST_F(DispatcherTest, AFailedStartPageCompletesAfterThatOneTransfer) {
    TestHttpServer server; // knows no path: every answer is 404
    task->URL = server.url("/index.html");
    queue().StartFresh();
    pool->SetConnections(4);
    int completions = 0;
    QObject::connect(dispatcher.get(), &TThreadDownload::downloadComplete, [&] { ++completions; });
    dispatcher->Start(task.get());
    ASSERT_TRUE(WaitFor([&] { return completions == 1; }));
    EXPECT_EQ(queue().Count(), 1);
    EXPECT_EQ(queue().Item(0)->State, qsError);
    EXPECT_EQ(task->PagesSaved, 1);
    EXPECT_EQ(task->PageErrors, 1);
    EXPECT_EQ(server.requests().size(), 1); // the HEAD: a 404 gets no GET
}

TEST_F(DispatcherTest, APageWaitingForItsParseKeepsTheRunOpen) {
    TTKQItem* page = Waiting("p.htm", true);
    queue().SetState(page, qsSaved);
    pool->SetConnections(2);
    int completions = 0;
    QObject::connect(dispatcher.get(), &TThreadDownload::downloadComplete, [&] { ++completions; });
    dispatcher->Start(task.get());
    // Cycle runs one dispatch step by hand: with only a saved page and no transfers nothing
    // completes, and after the page turns qsParsed the next Cycle completes the run.
    dispatcher->Cycle();
    EXPECT_EQ(completions, 0);
    queue().SetState(page, qsParsed);
    dispatcher->Cycle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(task->Status, tsDownloadComplete);
}

TEST_F(DispatcherTest, PriorityWeighsPagesAgainstResources) {
    const struct {
        int priority;
        QList<bool> pages; // what the first four choices are: true for a page
    } cases[] = {
        {0, {true, true, true, false}},
        {10, {true, false, false, false}},
        {5, {true, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priority);
        queue().ClearQueue();
        // The taken counters are reset so that each case starts weighing from zero.
        task->PagesTaken = task->ResourcesTaken = 0;
        app().Priority = c.priority;
        for (int i = 0; i < 3; ++i) {
            Waiting("p" + QByteArray::number(i) + ".htm", true);
            Waiting("r" + QByteArray::number(i) + ".gif", false);
        }
        dispatcher->Start(task.get());
        dispatcher->Stop();
        QList<bool> chosen;
        for (int i = 0; i < 4; ++i) {
            TTKQItem* item = dispatcher->ChooseItem();
            ASSERT_TRUE(item);
            chosen.append(item->IsPage());
            // Moving each chosen item to qsDownloading takes it out of the lists, so the next call
            // has to pick afresh.
            queue().SetState(item, qsDownloading);
        }
        EXPECT_EQ(chosen, c.pages);
    }
}

TEST_F(DispatcherTest, ExtraSlotsLeaveOnePerCycleWhileARunGoesOn) {
    TTKQItem* page = Waiting("p.htm", true);
    queue().SetState(page, qsSaved); // keeps the run open without transfers
    pool->SetConnections(8);
    dispatcher->Start(task.get());
    // Lowering the count during a run leaves the pool at 8; after that each Cycle removes one
    // slot, 8 to 7, 6, 5, 4, and a fifth Cycle stays at 4.
    pool->SetConnections(4);
    EXPECT_EQ(pool->Count(), 8); // not while running
    for (int expected : {7, 6, 5, 4, 4}) {
        dispatcher->Cycle();
        EXPECT_EQ(pool->Count(), expected);
    }
    dispatcher->Stop();
    // After Stop, Rebuild applies the setting at once, and app().Connections records 4.
    pool->Rebuild();
    EXPECT_EQ(pool->Count(), 4);
    EXPECT_EQ(app().Connections, 4);
}

TEST(ConnectionRowTexts, ProgressAndSize) {
    // -1 is an unknown progress shown as "?", 0 gets no leading filler, and 47 gets four filler
    // characters before "47%".
    EXPECT_EQ(ConnectionPool::ProgressText(-1), "  ?");
    EXPECT_EQ(ConnectionPool::ProgressText(47), QString(4, QChar(30)) + "  47%");
    EXPECT_EQ(ConnectionPool::ProgressText(0), "  0%");
    EXPECT_EQ(ConnectionPool::SizeText(0), "?");
    EXPECT_EQ(ConnectionPool::SizeText(1234), "1234");
    // Row index 4 gets the caption number 5, one above the index.
    EXPECT_EQ(ConnectionPool::NewRowCaption(4), "HTTP Socket: 5");
}
