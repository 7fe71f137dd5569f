/*
 * Runs queued items through a slot in the default protocol, where most addresses are asked with a
 * HEAD and then a GET, and checks what each reply leaves behind. Each test queues an item with the
 * fixture's QueueItem, hands it to a slot with Run, then reloads the item and compares its state,
 * result, size and file, the connection's state and the request lines the server recorded. The
 * server's request log and the slot are shared across the cases of a test. So each case counts the
 * log before it runs, and releases the connection thread before the slot takes the next item.
 */
#include "engine/transfer/ConnectionWorkerFixture.h"

#include <optional>

// What one item's transfer leaves behind, for each kind of reply: the item's state, result,
// size and file, the connection's state and the requests sent.
using ConnectionWorkerOutcomeTest = ConnectionWorkerFixture;

namespace {

// One row of the outcome table, filled by aggregate initialization, so every row must list its
// values in this field order.
struct OutcomeCase {
    const char* name;
    QByteArray path;
    std::optional<TestHttpReply> reply; // none: the server answers 404
    int mark = qmDownload;
    QByteArray lastModified;
    QByteArray existing; // content of the item's file before the transfer (empty: none)
    qint64 size = 0;     // the item's size before the transfer
    // True sends the item to a port nothing listens on, so the test server sees no request at all.
    bool refused = false;
    int state;
    QByteArray result;
    qint64 expectedSize;
    std::optional<QByteArray> file; // none: the file keeps `existing` (or stays absent)
    int connection;
    QList<QByteArray> requests; // method and target of each request
};

// Builds a test reply from a status line, a body and extra header lines; every other reply setting
// keeps its default.
TestHttpReply Reply(const QByteArray& status, const QByteArray& body, QList<QByteArray> headers = {}) {
    TestHttpReply r;
    r.status = status;
    r.body = body;
    r.headers = std::move(headers);
    return r;
}

} // namespace

TEST_F(ConnectionWorkerOutcomeTest, EveryReplyLeavesTheItemAsTheOutcomeTableSays) {
    // With the length header turned off, the 1234 bytes must still be saved and the size recorded
    // as 1234.
    TestHttpReply noLength = Reply("HTTP/1.0 200 OK", QByteArray(1234, 'x'));
    noLength.contentLength = false;
    TestHttpReply redirect = Reply("HTTP/1.0 302 Found", "", {"Location: /elsewhere/target.gif"});
    // 2000 bytes sent against a declared 5000: the item takes 5000 as its size, its result reads
    // "Incomplete (2000 bytes)", and a .part file stays.
    TestHttpReply cut = Reply("HTTP/1.0 200 OK", TestHttpServer::PatternBytes(0, 2000));
    cut.declaredLength = 5000;
    const QList<OutcomeCase> cases = {
        {"head and get 200",
         "/a.gif",
         Reply("HTTP/1.0 200 OK", "hello world"),
         qmDownload,
         {},
         {},
         0,
         false,
         qsSaved,
         "200 OK",
         11,
         QByteArray("hello world"),
         hsComplete,
         {"HEAD /a.gif", "GET /a.gif"}},
        {"200 without a length",
         "/b.gif",
         noLength,
         qmDownload,
         {},
         {},
         0,
         false,
         qsSaved,
         "200 OK",
         1234,
         QByteArray(1234, 'x'),
         hsComplete,
         {"HEAD /b.gif", "GET /b.gif"}},
        {"head 304 on an update",
         "/c.gif",
         Reply("HTTP/1.0 304 Not Modified", ""),
         qmUpdate,
         "Tue, 01 Dec 2026 10:00:00 GMT",
         "old copy",
         77,
         false,
         qsUpdated,
         "304 Not Modified",
         77,
         std::nullopt,
         hsComplete,
         {"HEAD /c.gif"}},
        {"head 404",
         "/missing.gif",
         std::nullopt,
         qmDownload,
         {},
         {},
         0,
         false,
         qsError,
         "404 Not Found",
         0,
         std::nullopt,
         hsComplete,
         {"HEAD /missing.gif"}},
        {"head and get 500",
         "/e.gif",
         Reply("HTTP/1.0 500 Internal Server Error", "broken"),
         qmDownload,
         {},
         {},
         0,
         false,
         qsError,
         "500 Internal Server Error",
         6,
         std::nullopt,
         hsComplete,
         {"HEAD /e.gif", "GET /e.gif"}},
        {"head 302 to a page that exists",
         "/f.gif",
         redirect,
         qmDownload,
         {},
         {},
         0,
         false,
         qsSaved,
         "200 OK",
         5,
         QByteArray("moved"),
         hsComplete,
         {"HEAD /f.gif", "HEAD /elsewhere/target.gif", "GET /elsewhere/target.gif"}},
        {"connection refused",
         "/g.gif",
         std::nullopt,
         qmDownload,
         {},
         {},
         0,
         true,
         qsDownloading,
         "earlier",
         0,
         std::nullopt,
         hsError,
         {}},
        {"body cut short",
         "/h.gif",
         cut,
         qmDownload,
         {},
         {},
         0,
         false,
         qsDownloading,
         "Incomplete (2000 bytes)",
         5000,
         std::nullopt,
         hsError,
         {"HEAD /h.gif", "GET /h.gif"}},
    };
    // The target of the 302 case is routed before the loop, since that case asks it with HEAD and
    // then GET.
    server.route("/elsewhere/target.gif", Reply("HTTP/1.0 200 OK", "moved"));
    // A port with no listener, used by the refused case.
    const quint16 closed = TestHttpServer::ClosedPort();
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply)
            server.route(c.path, *c.reply);
        const QByteArray url =
            c.refused ? "http://127.0.0.1:" + QByteArray::number(closed) + c.path : server.url(c.path);
        // The refused case seeds "earlier" as the result so the test can see that a failed
        // connection leaves the result untouched.
        TTKQItem* item = QueueItem(url, c.mark, c.refused ? "earlier" : "", c.lastModified, c.size);
        const QString file = FileOf(url);
        if (!c.existing.isEmpty()) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            WriteFile(file, c.existing);
        }
        // The server log grows across cases; mid(before) keeps only this case's requests.
        const int before = server.requests().size();

        // The same slot serves every case; the release at the end of each pass makes it ready for
        // the next item.
        TTKSocket& slot = Slot();
        ASSERT_TRUE(Run(item, slot));

        Loaded(item);
        EXPECT_EQ(item->State, c.state);
        EXPECT_EQ(item->Result, c.result);
        EXPECT_EQ(item->Size, c.expectedSize);
        EXPECT_EQ(item->LocalFile, file);
        // No expected file means one of two things: a file written beforehand must still hold its
        // old content, and an item with none must have no file at all.
        if (c.file)
            EXPECT_EQ(ReadFile(file), *c.file);
        else if (c.existing.isEmpty())
            EXPECT_FALSE(Exists(file));
        else
            EXPECT_EQ(ReadFile(file), c.existing);
        EXPECT_EQ(slot.Connection().State(), c.connection);
        EXPECT_EQ(Methods(server.requests().mid(before)), c.requests);
        // Nothing but the item's file, and a partial one for a cut body, stays on disk.
        const QStringList left = Companions(file);
        // Only a cut body leaves a companion, the ".part" file. A refused connection never gets as
        // far as a file.
        EXPECT_EQ(left, c.state == qsDownloading && !c.refused
                            ? QStringList{QFileInfo(file).fileName() + ".part"}
                            : QStringList{});
        // Release returns the connection to hsIdle, which StartItem on the next case needs.
        slot.Connection().ReleaseThread();
        EXPECT_EQ(slot.Connection().State(), hsIdle);
    }
    // None of these outcomes may show a message.
    EXPECT_TRUE(shown.texts().isEmpty());
}

// A refused connection writes nothing to the item: result, date, size and the qsDownloading state
// stay, and the refusal appears only as the slot status.
TEST_F(ConnectionWorkerOutcomeTest, ARefusedConnectionShowsTheRefusalAsTheSlotStatus) {
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(TestHttpServer::ClosedPort()) + "/x.gif";
    TTKQItem* item = QueueItem(url, qmDownload, "kept result", "kept date", 12);
    ASSERT_TRUE(Run(item));
    EXPECT_EQ(Slot().Connection().State(), hsError);
    EXPECT_EQ(Slot().Connection().Status(), "[10061] Connection refused");
    Loaded(item);
    EXPECT_EQ(item->Result, "kept result");
    EXPECT_EQ(item->LastModified, "kept date");
    EXPECT_EQ(item->Size, 12);
    EXPECT_EQ(item->State, qsDownloading);
}

// Replies that differ between the "HEAD" and the "GET" of one address.
TEST_F(ConnectionWorkerOutcomeTest, TheGetReplyDecidesAfterAnUnusualHeadReply) {
    // The n-th reply answers the n-th connection, so the first answers the HEAD and the second the
    // GET.
    struct Case {
        const char* name;
        QList<QByteArray> replies;
        int mark;
        int state;
        QByteArray result;
        qint64 size;
        std::optional<QByteArray> file;
    };
    // In "head served, get fails" the size 9 comes from the HEAD's length and stays after the 503.
    // In the update case the GET's 304 leaves the old copy in place.
    const QList<Case> cases = {
        {"head refused by the server, get served",
         {"HTTP/1.0 405 Method Not Allowed\r\n\r\n", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
         qmDownload,
         qsSaved,
         "200 OK",
         5,
         QByteArray("hello")},
        {"head served, get fails",
         {"HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\n",
          "HTTP/1.0 503 Busy\r\nContent-Length: 4\r\n\r\nbusy"},
         qmDownload,
         qsError,
         "503 Busy",
         9,
         std::nullopt},
        // A server that ignores the date on "HEAD" but honours it on "GET": not changed.
        {"update answered 304 by the get",
         {"HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\n", "HTTP/1.0 304 Not Modified\r\n\r\n"},
         qmUpdate,
         qsUpdated,
         "304 Not Modified",
         9,
         QByteArray("old copy")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scripted server per case, so its reply count starts again at the first reply; it
        // is closed at the end of the pass.
        ScriptedReplyServer scripted(c.replies);
        const QByteArray url = scripted.url("/s.gif");
        // Only the update case gets a date to send.
        TTKQItem* item = QueueItem(url, c.mark, {}, c.mark == qmUpdate ? "D" : "");
        const QString file = FileOf(url);
        QDir().mkpath(QFileInfo(file).absolutePath());
        // Every case starts with "old copy" on disk, so a reply that saves nothing can be told
        // apart from one that saves.
        WriteFile(file, "old copy");
        ASSERT_TRUE(Run(item));
        Loaded(item);
        EXPECT_EQ(item->State, c.state);
        EXPECT_EQ(item->Result, c.result);
        EXPECT_EQ(item->Size, c.size);
        EXPECT_EQ(ReadFile(file), c.file.value_or("old copy"));
        EXPECT_TRUE(Companions(file).isEmpty());
        EXPECT_EQ(Methods(scripted.requests()), (QList<QByteArray>{"HEAD /s.gif", "GET /s.gif"}));
        Slot().Connection().ReleaseThread();
        // The file is removed so that the next case starts from its own "old copy".
        QFile::remove(file);
    }
}

// An update with a date sends one request carrying If-Modified-Since and no Range. The 304 ends
// the transfer before any GET.
TEST_F(ConnectionWorkerOutcomeTest, AnUpdateAsksWithItsDateAndA304FetchesNothing) {
    server.route("/u.gif", Reply("HTTP/1.0 304 Not Modified", ""));
    TTKQItem* item = QueueItem(server.url("/u.gif"), qmUpdate, {}, "Sat, 05 Dec 2026 08:00:00 GMT", 5);
    ASSERT_TRUE(Run(item));
    const QList<QByteArray> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(HasLine(requests[0], "If-Modified-Since: Sat, 05 Dec 2026 08:00:00 GMT"));
    EXPECT_FALSE(HasLineStarting(requests[0], "Range"));
    EXPECT_EQ(Loaded(item)->State, qsUpdated);
}

// A download ignores the stored date: both the HEAD and the GET go out with neither a date nor a
// range.
TEST_F(ConnectionWorkerOutcomeTest, ANewItemAsksWithoutRangeOrDate) {
    server.route("/n.gif", Reply("HTTP/1.0 200 OK", "new"));
    TTKQItem* item = QueueItem(server.url("/n.gif"), qmDownload, {}, "Sat, 05 Dec 2026 08:00:00 GMT");
    ASSERT_TRUE(Run(item));
    const QList<QByteArray> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    for (const QByteArray& r : requests) {
        EXPECT_FALSE(HasLineStarting(r, "If-Modified-Since"));
        EXPECT_FALSE(HasLineStarting(r, "Range"));
    }
}

// After a 1 MiB transfer, the same slot must still record a 304 on an update as updated and keep
// the item's size of 40.
TEST_F(ConnectionWorkerOutcomeTest, ASlotThatFetchedALargeFileRecordsALater304AsUpdated) {
    TestHttpReply large;
    large.generatedSize = 1024 * 1024;
    server.route("/large.bin", large);
    server.route("/same.gif", Reply("HTTP/1.0 304 Not Modified", ""));
    TTKQItem* first = QueueItem(server.url("/large.bin"));
    ASSERT_TRUE(Run(first));
    EXPECT_EQ(Loaded(first)->State, qsSaved);
    Slot().Connection().ReleaseThread();

    TTKQItem* second = QueueItem(server.url("/same.gif"), qmUpdate, {}, "D", 40);
    ASSERT_TRUE(Run(second));
    Loaded(second);
    EXPECT_EQ(second->State, qsUpdated);
    EXPECT_EQ(second->Result, "304 Not Modified");
    EXPECT_EQ(second->Size, 40);
    EXPECT_EQ(Slot().Connection().State(), hsComplete);
}

// Basic credentials go out only when both name and password are set. For "user" and "secret" the
// line carries the base64 of "user:secret", on the HEAD and on the GET alike.
TEST_F(ConnectionWorkerOutcomeTest, CredentialsAreSentOnlyWithBothNameAndPassword) {
    struct Case {
        QByteArray user;
        QByteArray password;
        bool sent;
    };
    for (const Case& c : {Case{"user", "secret", true}, Case{"user", "", false}, Case{"", "secret", false}}) {
        SCOPED_TRACE((c.user + ":" + c.password).constData());
        task->UserName = c.user;
        task->Password = c.password;
        const int before = server.requests().size();
        // A distinct path per case, such as "/puser.gif" for an empty password, so that the routes
        // don't collide.
        const QByteArray path = "/p" + c.user + c.password + ".gif";
        server.route(path, Reply("HTTP/1.0 200 OK", "private"));
        TTKQItem* item = QueueItem(server.url(path));
        ASSERT_TRUE(Run(item));
        const QList<QByteArray> requests = server.requests().mid(before);
        ASSERT_EQ(requests.size(), 2);
        for (const QByteArray& r : requests) {
            EXPECT_EQ(HasLine(r, "Authorization: Basic " + (c.user + ':' + c.password).toBase64()), c.sent);
            EXPECT_EQ(HasLineStarting(r, "Authorization:"), c.sent);
        }
        Slot().Connection().ReleaseThread();
    }
}

// With a folder in the file's place, one message is shown on the application thread and one beep
// sounds. The item stays qsDownloading with "200 OK", the connection still ends hsComplete, and no
// companion file remains.
TEST_F(ConnectionWorkerOutcomeTest, AFileThatCannotBeCreatedIsReportedAndTheItemKeepsItsState) {
    server.route("/d.gif", Reply("HTTP/1.0 200 OK", "content"));
    TTKQItem* item = QueueItem(server.url("/d.gif"));
    const QString file = FileOf(server.url("/d.gif"));
    // A folder where the file should be: the body cannot be put in its place.
    ASSERT_TRUE(QDir().mkpath(file));
    ASSERT_TRUE(Run(item));
    EXPECT_EQ(shown.texts(), QStringList{"Error: Failed to create file: " + file});
    EXPECT_EQ(shown.offThread(), 0);
    EXPECT_EQ(beeps, 1);
    Loaded(item);
    EXPECT_EQ(item->State, qsDownloading);
    EXPECT_EQ(item->Result, "200 OK");
    EXPECT_TRUE(QFileInfo(file).isDir());
    EXPECT_TRUE(Companions(file).isEmpty());
    EXPECT_EQ(Slot().Connection().State(), hsComplete);
}

// When the item's folder is blocked by a file, the transfer fails and the connection ends hsError.
// The file in the way keeps its content.
TEST_F(ConnectionWorkerOutcomeTest, AFolderThatCannotBeCreatedFailsTheTransfer) {
    server.route("/sub/d.gif", Reply("HTTP/1.0 200 OK", "content"));
    TTKQItem* item = QueueItem(server.url("/sub/d.gif"));
    const QString file = FileOf(server.url("/sub/d.gif"));
    const QString folder = QFileInfo(file).absolutePath();
    // A file where the item's folder should be: not even the body's temporary file can be made.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    WriteFile(folder, "in the way");
    ASSERT_TRUE(Run(item));
    EXPECT_EQ(shown.texts(), QStringList{"Error: Failed to create file: " + file});
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Slot().Connection().State(), hsError);
    Loaded(item);
    EXPECT_EQ(item->State, qsDownloading);
    EXPECT_EQ(ReadFile(folder), "in the way");
}

// StartItem alone must set the item's state, both in memory and as the first field of its stored
// data line, before any event runs. The route is set to stall so that no reply can arrive first.
TEST_F(ConnectionWorkerOutcomeTest, StartItemMarksTheItemBeforeAnyReplyArrives) {
    TestHttpReply silent;
    silent.stallAfter = 0;
    struct Case {
        int mark;
        int state;
    };
    for (const Case& c :
         {Case{qmDownload, qsDownloading}, Case{qmMap, qsDownloading}, Case{qmUpdate, qsUpdating}}) {
        SCOPED_TRACE(c.mark);
        const QByteArray path = "/slow" + QByteArray::number(c.mark) + ".gif";
        server.route(path, silent);
        TTKQItem* item = QueueItem(server.url(path), c.mark);
        // A fresh slot per mark, since each of these transfers is stopped rather than finished.
        TTKSocket& slot = MakeSlot();
        slot.StartItem(item);
        // The transfer changes the item only through this thread, which has not run events yet.
        EXPECT_EQ(item->State, c.state);
        EXPECT_EQ(queue().DataLine(item->Number()).split('\xB6').value(0), QByteArray::number(c.state));
        EXPECT_EQ(slot.QItem, item);
        EXPECT_EQ(slot.Connection().QItem, item);
        EXPECT_EQ(slot.Connection().URL, server.url(path));
        EXPECT_NE(slot.Connection().State(), hsIdle);
        // Stopping a transfer that has had no reply brings the connection back to hsIdle.
        slot.Connection().Stop();
        EXPECT_EQ(slot.Connection().State(), hsIdle);
    }
}

// The proxy is the test server itself, so the requests arrive with the full address as their
// target and carry Proxy-Authorization.
TEST_F(ConnectionWorkerOutcomeTest, ProxySettingsReachTheRequests) {
    app().UseProxy = true;
    app().ProxyAddress = "127.0.0.1";
    app().ProxyPort = QString::number(server.port());
    app().ProxyAuthorization = "agent:pa:ss";
    server.route("/via.gif", Reply("HTTP/1.0 200 OK", "proxied"));
    TTKQItem* item = QueueItem("http://site.test/via.gif");
    ASSERT_TRUE(Run(item));
    EXPECT_EQ(Loaded(item)->State, qsSaved);
    EXPECT_EQ(ReadFile(FileOf("http://site.test/via.gif")), "proxied");
    const QList<QByteArray> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    for (const QByteArray& r : requests) {
        EXPECT_EQ(Target(r), "http://site.test/via.gif");
        EXPECT_TRUE(HasLine(r, "Proxy-Authorization: Basic " + QByteArray("agent:pa:ss").toBase64()));
    }
    // The authorization text is split at its first colon: "agent:pa:ss" gives the name "agent" and
    // the password "pa:ss".
    EXPECT_EQ(Slot().Connection().Proxy, "127.0.0.1:" + QByteArray::number(server.port()));
    EXPECT_EQ(Slot().Connection().ProxyUsername, "agent");
    EXPECT_EQ(Slot().Connection().ProxyPassword, "pa:ss");
}

// Settings stored while a run goes on (the options dialog's OK) reach the items fetched after
// it: the User-Agent and the proxy are read for every item.
TEST_F(ConnectionWorkerOutcomeTest, SettingsChangedBetweenItemsReachTheLaterItem) {
    // The first item runs with one User-Agent and no proxy. Every request it sends must carry the
    // resolved agent string.
    app().SetUserAgent("Internet Explorer 4.01");
    server.route("/first.gif", Reply("HTTP/1.0 200 OK", "first"));
    ASSERT_TRUE(Run(QueueItem(server.url("/first.gif"))));
    const QByteArray before = app().ResolvedUserAgent();
    ASSERT_FALSE(before.isEmpty());
    for (const QByteArray& r : server.requests())
        EXPECT_TRUE(HasLine(r, "User-Agent: " + before)) << r.constData();

    // Only the requests of the second item are checked from here on.
    const qsizetype seen = server.requests().size();
    // After switching to "Anonymous" and to the proxy, the later requests reach the server through
    // the proxy with the full address and no User-Agent line.
    app().SetUserAgent("Anonymous");
    app().UseProxy = true;
    app().ProxyAddress = "127.0.0.1";
    app().ProxyPort = QString::number(server.port());
    server.route("/second.gif", Reply("HTTP/1.0 200 OK", "second"));
    ASSERT_TRUE(Run(QueueItem("http://site.test/second.gif")));
    const QList<QByteArray> later = server.requests().mid(seen);
    ASSERT_FALSE(later.isEmpty());
    for (const QByteArray& r : later) {
        EXPECT_EQ(Target(r), "http://site.test/second.gif");
        EXPECT_FALSE(r.contains("User-Agent:")) << r.constData();
    }
}

// Two queued addresses of one file (a queue made before detours were taken out of addresses):
// the first in queue order owns the file. The second asks the server nothing while the owner
// may still fetch it, and is fetched when the owner has failed.
TEST_F(ConnectionWorkerOutcomeTest, AnAddressOfAnotherItemsFileIsNotFetchedAgain) {
    // Both addresses are routed, so any request for either is answered.
    server.route("/i.gif", Reply("HTTP/1.0 200 OK", "image"));
    server.route("/x/../i.gif", Reply("HTTP/1.0 200 OK", "image"));
    // With the owner unfetched or saved, the second item asks nothing and is recorded as the same
    // file. With the owner failed, it makes its own two requests.
    for (const int ownerState : {int(qsNone), int(qsSaved), int(qsError)}) {
        SCOPED_TRACE(ownerState);
        queue().ClearQueue();
        const qsizetype before = server.requests().size();
        QByteArray lines;
        for (const QByteArray& url : {server.url("/i.gif"), server.url("/x/../i.gif")}) {
            // Only the plain "/i.gif" address gets the owner's state; the "/x/../" address always
            // starts as qsNone.
            const int state = url.endsWith("/i.gif") && !url.contains("..") ? ownerState : int(qsNone);
            lines += url + "\r\n" +
                     DataLine({QByteArray::number(state), "", "Images", "", "1", "", "", "1", "", "0", ""}) + "\r\n";
        }
        // The queue is written straight to its file and then loaded, so both addresses sit in the
        // queue in this order.
        WriteQueueFile(lines);
        ASSERT_TRUE(queue().LoadQueueFile());
        ASSERT_TRUE(queue().OpenQueue());
        // The second item in queue order, the one that does not own the file.
        TTKQItem* second = queue().Item(1);
        ASSERT_TRUE(Run(second));
        Loaded(second);
        if (ownerState == qsError) {
            EXPECT_EQ(server.requests().size() - before, 2);
            EXPECT_EQ(second->Result, "200 OK");
        } else {
            EXPECT_EQ(server.requests().size(), before);
            EXPECT_EQ(second->Result, "Same file as " + server.url("/i.gif"));
        }
        // The second item ends qsSaved in every case, whether it fetched the file or only pointed
        // to its owner.
        EXPECT_EQ(second->State, qsSaved);
    }
}
