/*
 * Drives one connection slot against local test servers to check how downloads resume. An item
 * whose result reads "Incomplete (N bytes)" keeps its bytes in a companion partial file. The next
 * attempt asks from byte N-1 on both its HEAD and GET, so 1500 bytes give "Range:Bytes=1499-", and
 * it joins the reply only to a 206 starting at that offset. A 200, a 206 at another offset or a
 * missing partial file lead to a whole fetch without Range, and a final error drops the partial
 * file. Between two runs of one item the slot's thread is released.
 */
#include "engine/transfer/ConnectionWorkerFixture.h"
#include "platform/CreatedFolders.h"

// Bodies that end early, partial files, and resuming them with a ranged request.
using ConnectionWorkerResumeTest = ConnectionWorkerFixture;

namespace {

// Builds the bytes the test servers serve at a given offset, so a partial file and a ranged reply
// can be compared with the whole body piece by piece.
QByteArray Pattern(qint64 offset, qint64 size) {
    return TestHttpServer::PatternBytes(offset, size);
}

} // namespace

TEST_F(ConnectionWorkerResumeTest, A206ReplyContinuesThePartialFile) {
    TestHttpReply whole = TestHttpReply::Generated(4000, true);
    server.route("/big.bin", whole);
    const QByteArray url = server.url("/big.bin");
    const QString file = FileOf(url);
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The existing complete copy must be replaced by the finished download, not kept or appended
    // to.
    WriteFile(file, "an older complete copy");
    // 1500 bytes came last time; the last one is asked for again.
    WriteFile(TThreadHTTP::PartialFileName(file), Pattern(0, 1499) + "?");
    TTKQItem* item = QueueItem(url, qmDownload, "Incomplete (1500 bytes)", {}, 4000);

    ASSERT_TRUE(Run(item));

    const QList<QByteArray> requests = server.requests();
    ASSERT_EQ(Methods(requests), (QList<QByteArray>{"HEAD /big.bin", "GET /big.bin"}));
    // The HEAD and the GET both carry the same range.
    for (const QByteArray& r : requests)
        EXPECT_TRUE(HasLine(r, "Range:Bytes=1499-"));
    // The wrong last byte "?" of the partial file is overwritten by the resent byte 1499, so the
    // result matches the pattern all the way through.
    EXPECT_TRUE(ReadFile(file) == Pattern(0, 4000));
    Loaded(item);
    EXPECT_EQ(item->State, qsSaved);
    EXPECT_EQ(item->Result, "206 Partial Content");
    EXPECT_EQ(item->Size, 4000);
    EXPECT_TRUE(Companions(file).isEmpty()); // the partial file is used up
    EXPECT_EQ(Slot().Connection().State(), hsComplete);
}

TEST_F(ConnectionWorkerResumeTest, AServerThatIgnoresTheRangeSendsTheWholeBodyAgain) {
    TestHttpReply whole;
    whole.generatedSize = 3000;
    server.route("/plain.bin", whole);
    const QByteArray url = server.url("/plain.bin");
    const QString file = FileOf(url);
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The partial file holds 35 bytes, yet the item claims 20; the range of the first request
    // comes from the claimed count (20 gives 19-), not from the file's size.
    WriteFile(TThreadHTTP::PartialFileName(file), "garbage that must not stay in front");
    TTKQItem* item = QueueItem(url, qmDownload, "Incomplete (20 bytes)");

    ASSERT_TRUE(Run(item));

    const QList<QByteArray> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(HasLine(requests[0], "Range:Bytes=19-"));
    // Once the ranged request got a 200, the follow-up asks for the whole body, and the garbage
    // does not end up in front of it.
    EXPECT_FALSE(HasLineStarting(requests[1], "Range"));
    EXPECT_TRUE(ReadFile(file) == Pattern(0, 3000));
    Loaded(item);
    EXPECT_EQ(item->State, qsSaved);
    EXPECT_EQ(item->Result, "200 OK");
    EXPECT_EQ(item->Size, 3000);
    EXPECT_TRUE(Companions(file).isEmpty());
}

TEST_F(ConnectionWorkerResumeTest, APartialReplyAtAnotherOffsetIsNotJoinedToThePartialFile) {
    // Both the HEAD and the first GET are answered with a 206 starting at byte 1000 while the
    // partial file ends at 1500; joining it would put bytes in the wrong place, so a third request
    // fetches the whole body.
    const QByteArray wrong = "HTTP/1.0 206 Partial Content\r\nContent-Range: bytes 1000-3999/4000\r\n"
                             "Content-Length: 3000\r\n\r\n" +
                             Pattern(1000, 3000);
    const QByteArray full = "HTTP/1.0 200 OK\r\nContent-Length: 4000\r\n\r\n" + Pattern(0, 4000);
    ScriptedReplyServer scripted({wrong, wrong, full});
    const QByteArray url = scripted.url("/r.bin");
    const QString file = FileOf(url);
    QDir().mkpath(QFileInfo(file).absolutePath());
    WriteFile(TThreadHTTP::PartialFileName(file), Pattern(0, 1500));
    TTKQItem* item = QueueItem(url, qmDownload, "Incomplete (1500 bytes)", {}, 4000);

    ASSERT_TRUE(Run(item));

    const QList<QByteArray> requests = scripted.requests();
    ASSERT_EQ(Methods(requests), (QList<QByteArray>{"HEAD /r.bin", "GET /r.bin", "GET /r.bin"}));
    EXPECT_TRUE(HasLine(requests[1], "Range:Bytes=1499-"));
    EXPECT_FALSE(HasLineStarting(requests[2], "Range"));
    EXPECT_TRUE(ReadFile(file) == Pattern(0, 4000));
    Loaded(item);
    EXPECT_EQ(item->State, qsSaved);
    EXPECT_EQ(item->Result, "200 OK");
    EXPECT_EQ(Slot().Connection().State(), hsComplete);
}

TEST_F(ConnectionWorkerResumeTest, WithoutItsPartialFileAnIncompleteItemIsFetchedWhole) {
    TestHttpReply whole = TestHttpReply::Generated(2000, true);
    server.route("/gone.bin", whole);
    const QByteArray url = server.url("/gone.bin");
    // The result claims 1500 bytes but no partial file exists, so no request carries a Range.
    TTKQItem* item = QueueItem(url, qmDownload, "Incomplete (1500 bytes)");

    ASSERT_TRUE(Run(item));

    for (const QByteArray& r : server.requests())
        EXPECT_FALSE(HasLineStarting(r, "Range"));
    EXPECT_TRUE(ReadFile(FileOf(url)) == Pattern(0, 2000));
    EXPECT_EQ(Loaded(item)->State, qsSaved);
}

// However the body ends early, the item is incomplete (never saved), the bytes wait in the
// partial file and the earlier copy of the file stays as it was.
TEST_F(ConnectionWorkerResumeTest, ABodyThatEndsEarlyIsIncompleteAndSparesTheEarlierCopy) {
    // Each case is a raw reply that stops early, the body bytes it delivers before stopping, and
    // the connection status it must leave.
    struct Case {
        const char* name;
        QByteArray raw;
        qint64 received;
        QByteArray status;
    };
    const QByteArray chunkedHead = "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Chunk sizes are hex: "400" is 1024 bytes, so a first chunk plus 100 bytes of a second gives
    // 1124, and "10" is 16 bytes before the unreadable size line "zz".
    const QList<Case> cases = {
        {"shorter than its length", "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n" + Pattern(0, 2000),
         2000, "Connection closed before the whole body arrived"},
        {"chunks cut off", chunkedHead + "400\r\n" + Pattern(0, 1024) + "\r\n400\r\n" + Pattern(1024, 100),
         1124, "Connection closed before the whole body arrived"},
        {"chunks without their last chunk", chunkedHead + "400\r\n" + Pattern(0, 1024) + "\r\n", 1024,
         "Connection closed before the whole body arrived"},
        {"a size line that is not one", chunkedHead + "10\r\n" + Pattern(0, 16) + "\r\nzz\r\n", 16,
         "Malformed chunked body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpReply reply;
        reply.raw = c.raw;
        // Each case gets its own path, built from the hash of its name, so a route of an earlier
        // case cannot answer a later one.
        const QByteArray path = "/cut" + QByteArray::number(qHash(QByteArray(c.name))) + ".bin";
        server.route(path, reply);
        const QByteArray url = server.url(path);
        const QString file = FileOf(url);
        QDir().mkpath(QFileInfo(file).absolutePath());
        WriteFile(file, "the earlier copy");
        // An update carrying the date of the earlier version; the checks below show that this date
        // survives the cut-off.
        TTKQItem* item = QueueItem(url, qmUpdate, {}, "Mon, 30 Nov 2026 12:00:00 GMT");

        ASSERT_TRUE(Run(item));

        Loaded(item);
        EXPECT_EQ(item->State, qsDownloading);
        // The count in the result equals the body bytes stored in the partial file, which is what
        // the next attempt resumes from.
        EXPECT_EQ(item->Result, "Incomplete (" + QByteArray::number(c.received) + " bytes)");
        // The date of the new version is recorded only with its whole body.
        EXPECT_EQ(item->LastModified, "Mon, 30 Nov 2026 12:00:00 GMT");
        EXPECT_EQ(ReadFile(file), "the earlier copy");
        EXPECT_TRUE(ReadFile(TThreadHTTP::PartialFileName(file)) == Pattern(0, c.received));
        // Only the .part companion sits beside the file.
        EXPECT_EQ(Companions(file), QStringList{QFileInfo(file).fileName() + ".part"});
        EXPECT_EQ(Slot().Connection().State(), hsError);
        EXPECT_EQ(Slot().Connection().Status(), c.status);
        // Frees the slot's thread so the next case can run on the same slot.
        Slot().Connection().ReleaseThread();
    }
}

TEST_F(ConnectionWorkerResumeTest, AnUpdateBrokenOffIsCompletedByTheNextAttempt) {
    const QByteArray url = server.url("/doc.bin");
    const QString file = FileOf(url);
    QDir().mkpath(QFileInfo(file).absolutePath());
    WriteFile(file, "version one");
    TestHttpReply broken;
    // The reply announces 4000 bytes and a new date but sends only 1500 before closing.
    broken.raw = "HTTP/1.0 200 OK\r\nContent-Length: 4000\r\nLast-Modified: version two date\r\n\r\n" +
                 Pattern(0, 1500);
    server.route("/doc.bin", broken);
    TTKQItem* item = QueueItem(url, qmUpdate, {}, "version one date");

    ASSERT_TRUE(Run(item));
    Loaded(item);
    ASSERT_EQ(item->Result, "Incomplete (1500 bytes)");
    EXPECT_EQ(item->State, qsDownloading);
    EXPECT_EQ(item->LastModified, "version one date");
    EXPECT_EQ(ReadFile(file), "version one");
    // Both the item's details and the slot's thread are released before the item is run again.
    queue().ReleaseDetails(item);
    Slot().Connection().ReleaseThread();

    // The server works again; the update is offered again in state 1 and continues.
    TestHttpReply whole = TestHttpReply::Generated(4000, true);
    whole.headers = {"Last-Modified: version two date"};
    server.route("/doc.bin", whole);
    // Counts the earlier requests so that only those of the second attempt are checked.
    const int before = server.requests().size();
    ASSERT_TRUE(Run(item));

    const QList<QByteArray> requests = server.requests().mid(before);
    ASSERT_EQ(requests.size(), 2);
    for (const QByteArray& r : requests) {
        EXPECT_TRUE(HasLine(r, "Range:Bytes=1499-"));
        // The partial body must be completed, whatever the date says.
        EXPECT_FALSE(HasLineStarting(r, "If-Modified-Since"));
    }
    EXPECT_TRUE(ReadFile(file) == Pattern(0, 4000));
    Loaded(item);
    EXPECT_EQ(item->State, qsSaved);
    // Only now, with the whole body saved, does the item take the new date.
    EXPECT_EQ(item->LastModified, "version two date");
    EXPECT_TRUE(Companions(file).isEmpty());
}

TEST_F(ConnectionWorkerResumeTest, TheIncompleteCountIsReadFromTheResult) {
    struct Case {
        QByteArray result;
        qint64 count;
    };
    // A count that is missing, not a number or negative reads as 1: "Incomplete (x bytes)" gives
    // 1, "Incomplete (2 bytes)" gives 2.
    for (const Case& c :
         {Case{"Incomplete (1500 bytes)", 1500}, Case{"Incomplete (x bytes)", 1}, Case{"Incomplete", 1},
          Case{"Incomplete (-4 bytes)", 1}, Case{"Incomplete (2 bytes)", 2}}) {
        SCOPED_TRACE(c.result.constData());
        EXPECT_EQ(TThreadHTTP::IncompleteCount(c.result), c.count);
    }
}

TEST_F(ConnectionWorkerResumeTest, AnIncompleteItemThatFailsForGoodDropsItsPartialFile) {
    const QByteArray url = server.url("/removed.bin"); // the server no longer has it: 404
    const QString file = FileOf(url);
    QDir().mkpath(QFileInfo(file).absolutePath());
    WriteFile(TThreadHTTP::PartialFileName(file), Pattern(0, 1500));
    TTKQItem* item = QueueItem(url, qmDownload, "Incomplete (1500 bytes)");
    // The 404 ends the item in error, and the partial file is removed rather than kept for a later
    // attempt.
    ASSERT_TRUE(Run(item));
    Loaded(item);
    EXPECT_EQ(item->State, qsError);
    EXPECT_EQ(item->Result, "404 Not Found");
    EXPECT_TRUE(Companions(file).isEmpty());
}

TEST_F(ConnectionWorkerResumeTest, APartialFileKeptInAFolderThisRunMadeIsResumedByTheNextAttempt) {
    // The run's slots share a record of the folders they made; within those, a partial file is
    // only looked for when the item says it was cut off, which this run's own cut-off does.
    setup.createdFolders = std::make_shared<CreatedFolders>();
    const QByteArray head = "HTTP/1.0 200 OK\r\nContent-Length: 4000\r\n\r\n";
    const QByteArray part = "HTTP/1.0 206 Partial Content\r\nContent-Range: bytes 1499-3999/4000\r\n"
                            "Content-Length: 2501\r\n\r\n";
    // Four scripted replies: a HEAD and a GET that stops after 1500 of 4000 bytes, then a HEAD and
    // a GET answered with a 206 from byte 1499, whose 2501 bytes end exactly at byte 3999.
    ScriptedReplyServer scripted({head, head + Pattern(0, 1500), part, part + Pattern(1499, 2501)});
    const QByteArray url = scripted.url("/new/r.bin");
    const QString file = FileOf(url);
    // The folder must not exist yet, so the first run makes it and records it in the shared set.
    ASSERT_FALSE(Exists(QFileInfo(file).absolutePath()));
    TTKQItem* item = QueueItem(url);

    ASSERT_TRUE(Run(item));
    Loaded(item);
    ASSERT_EQ(item->Result, "Incomplete (1500 bytes)");
    EXPECT_TRUE(setup.createdFolders->Contains(QFileInfo(file).absolutePath()));
    Slot().Connection().ReleaseThread();

    ASSERT_TRUE(Run(item));
    const QList<QByteArray> requests = scripted.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_TRUE(HasLine(requests[2], "Range:Bytes=1499-"));
    EXPECT_TRUE(HasLine(requests[3], "Range:Bytes=1499-"));
    EXPECT_TRUE(ReadFile(file) == Pattern(0, 4000));
    Loaded(item);
    EXPECT_EQ(item->State, qsSaved);
    EXPECT_TRUE(Companions(file).isEmpty());
}
